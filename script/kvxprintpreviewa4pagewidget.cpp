#include "script/kvxprintpreviewa4pagewidget.h"

#include "script/print/printqtbackend.h"

#include <QPainter>

KVXPrintPreviewA4PageWidget::KVXPrintPreviewA4PageWidget(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setMinimumSize(630, 891);
    resize(minimumSize());
}

QSize KVXPrintPreviewA4PageWidget::sizeHint() const
{
    return minimumSize();
}

void KVXPrintPreviewA4PageWidget::setPicture(const QString &fileName)
{
    m_picture = QPicture();
    // A file that does not load must not leave a half-read picture behind.
    if (!fileName.isNull() && !m_picture.load(fileName))
        m_picture = QPicture();
    update();
}

void KVXPrintPreviewA4PageWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setWindow(0, 0, print::backend::pageWidth, print::backend::pageHeight);
    painter.fillRect(0, 0, print::backend::pageWidth, print::backend::pageHeight, Qt::white);
    if (m_picture.isNull())
        return;
    // A picture replays scaled by the ratio of the screen's resolution to the
    // one it was recorded at; undone here, the page's units fill the widget
    // on every screen.
    painter.scale(qreal(m_picture.logicalDpiX()) / logicalDpiX(),
                  qreal(m_picture.logicalDpiY()) / logicalDpiY());
    painter.drawPicture(0, 0, m_picture);
}
