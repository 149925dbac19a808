/*
 * Steps through a list of recorded page pictures in a scroll area and searches the text they draw.
 * The file list and the current index are the shared state: setting new files resets the index and
 * goes through showPage, as do the two buttons. The search leaves that state alone and loads page
 * after page from disk, replaying each on a paint device that draws nothing and collects strings.
 */
#include "script/kvxprintpreviewwidget.h"

#include "script/kvxprintpreviewa4pagewidget.h"
#include "ui_kvxprintpreviewwidget.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QScrollBar>

#include <climits>

namespace {

// Replays a page and keeps only what it writes: the texts of its text items.
class TextRecorder : public QPaintDevice
{
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(QStringList *texts)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , m_texts(texts)
        {
        }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        // The base class's float and integer forms call each other: one of
        // them must stop the round.
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        void drawPath(const QPainterPath &) override { }
        void drawImage(const QRectF &, const QImage &, const QRectF &,
                       Qt::ImageConversionFlags) override
        {
        }
        void drawTextItem(const QPointF &, const QTextItem &textItem) override
        {
            m_texts->append(textItem.text());
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        QStringList *m_texts;
    };

public:
    TextRecorder()
        : m_engine(&m_texts)
    {
    }
    ~TextRecorder() override = default;
    QPaintEngine *paintEngine() const override { return const_cast<Engine *>(&m_engine); }
    const QStringList &texts() const { return m_texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // The sizes must agree with the resolution: 10000 dots at 100 dpi are 100 inches, which is
        // 2540 mm.
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 10000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 2540;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 100;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // Declared before the engine, which holds a pointer to this list, so the list is built first
    // and destroyed last.
    QStringList m_texts;
    Engine m_engine;
};

} // namespace

KVXPrintPreviewWidget::KVXPrintPreviewWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::KVXPrintPreviewWidgetClass)
{
    ui->setupUi(this);
    // Made without a parent because the scroll area takes ownership in setWidget; the destructor
    // therefore deletes just the ui struct.
    m_pageWidget = new KVXPrintPreviewA4PageWidget;
    ui->scrollArea->setWidget(m_pageWidget);
}

KVXPrintPreviewWidget::~KVXPrintPreviewWidget()
{
    delete ui;
}

void KVXPrintPreviewWidget::setPageFiles(const QStringList &files)
{
    // With an empty list showPage returns early, so the index and the picture of the former run
    // are cleared here first.
    m_current = -1;
    m_files = files;
    m_pageWidget->setPicture(QString());
    showPage(0);
}

void KVXPrintPreviewWidget::showPage(int index)
{
    if (index < 0 || index >= m_files.size())
        return;
    m_current = index;
    m_pageWidget->setPicture(m_files.at(index));
    ui->labelPage->setText(tr("<b>Seite %1/%2</b>").arg(index + 1).arg(m_files.size()));
    ui->scrollArea->verticalScrollBar()->setValue(0);
    ui->scrollArea->horizontalScrollBar()->setValue(0);
}

QStringList KVXPrintPreviewWidget::pageTexts(const QString &file)
{
    QPicture picture;
    if (!picture.load(file))
        return QStringList();
    TextRecorder recorder;
    QPainter painter(&recorder);
    picture.play(&painter);
    // The painter has to let go of the recorder before the recorder is destroyed.
    painter.end();
    return recorder.texts();
}

int KVXPrintPreviewWidget::firstPageWithText(const QString &text,
                                             Qt::CaseSensitivity sensitivity) const
{
    // Every string contains the empty one, so without this the first page would count as a hit.
    if (text.isEmpty())
        return -1;
    for (int page = 0; page < m_files.size(); ++page) {
        // A hit drawn in pieces (a highlight between plain text) is found in
        // the pieces joined as well.
        const QStringList texts = pageTexts(m_files.at(page));
        // The pieces "Rohr" and "bruch" match "Rohrbruch" in the first join, "Tor" and "offen"
        // match "Tor offen" in the second.
        if (texts.join(QString()).contains(text, sensitivity)
            || texts.join(QLatin1Char(' ')).contains(text, sensitivity))
            return page;
    }
    return -1;
}

// setupUi connects this slot by its name, so renaming it or the button breaks the link without a
// compile error.
void KVXPrintPreviewWidget::on_pushButtonPrev_clicked()
{
    if (m_current > 0)
        showPage(m_current - 1);
}

void KVXPrintPreviewWidget::on_pushButtonNext_clicked()
{
    // With no files this compares -1 with -1, so nothing happens.
    if (m_current < m_files.size() - 1)
        showPage(m_current + 1);
}
