/*
 * Shows a list of page image files one at a time, with arrows that wrap round at both ends.
 * Paging, showing and resizing all end in show_page, which loads the file afresh, scales it to the
 * scroll area and updates the page label. Since nothing is cached, the files have to stay on disk
 * as long as the dialog lives; the destructor removes them.
 */
#include "printout/cwjprintpreview.h"

#include "core/scopedoverridecursor.h"
#include "core/wjhelpers.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {
QPushButton *arrowButton(const QString &resource, QStyle::StandardPixmap fallback, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    QIcon icon(resource);
    // An icon whose file could not be loaded offers no sizes, so the style's own arrow takes its
    // place.
    if (icon.availableSizes().isEmpty())
        icon = parent->style()->standardIcon(fallback);
    button->setIcon(icon);
    button->setFlat(true);
    button->setFixedSize(button->iconSize() + QSize(4, 4));
    return button;
}
} // namespace

CWjPrintPreview::CWjPrintPreview(QWidget *parent, const QStringList &pageFiles)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
    , files(pageFiles)
{
    setWindowTitle(tr("Druck-Ansicht"));

    m_previousButton
        = arrowButton(QStringLiteral(":/KVXMainWindow/Resources/icon-navigation-vor.png"),
                      QStyle::SP_ArrowLeft, this);
    m_nextButton
        = arrowButton(QStringLiteral(":/KVXMainWindow/Resources/icon-navigation-zurueck.png"),
                      QStyle::SP_ArrowRight, this);
    // Reads 0/0 until show_page first runs, and keeps doing so when the list is empty.
    m_pageLabel = new QLabel(tr("Seite %1/%2").arg(0).arg(0), this);
    QFont bold = m_pageLabel->font();
    bold.setBold(true);
    m_pageLabel->setFont(bold);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    top->addWidget(m_previousButton);
    top->addWidget(m_pageLabel);
    top->addWidget(m_nextButton);
    top->addStretch();

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setBackgroundRole(QPalette::Dark);
    m_scrollArea->setAlignment(Qt::AlignCenter);

    m_okButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png")), tr("OK"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_okButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_scrollArea);
    layout->addLayout(bottom);

    connect(m_nextButton, &QPushButton::clicked, this, &CWjPrintPreview::next);
    connect(m_previousButton, &QPushButton::clicked, this, &CWjPrintPreview::previous);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
}

CWjPrintPreview::~CWjPrintPreview()
{
    for (const QString &file : qAsConst(files))
        QFile::remove(file);
}

QString CWjPrintPreview::pageLabelText() const
{
    return m_pageLabel->text();
}

QPixmap CWjPrintPreview::shownPage() const
{
    // The scroll area has no widget before the first show_page; the cast then yields null and the
    // caller gets a null pixmap.
    const auto *label = qobject_cast<const QLabel *>(m_scrollArea->widget());
    return label ? label->pixmap(Qt::ReturnByValue) : QPixmap();
}

void CWjPrintPreview::next()
{
    if (files.isEmpty())
        return;
    // With three files, index 2 is followed by 0.
    current_page = current_page + 1 >= files.size() ? 0 : current_page + 1;
    show_page(current_page);
}

void CWjPrintPreview::previous()
{
    if (files.isEmpty())
        return;
    current_page = current_page <= 0 ? files.size() - 1 : current_page - 1;
    show_page(current_page);
}

void CWjPrintPreview::show_page(int index)
{
    // Show and resize events pass index 0 even for an empty list, and this check stops them.
    if (index < 0 || index >= files.size())
        return;
    const KVXScopedBusyRedraw busy(this);
    // An area 600 wide gives a page 568 wide; the lower bound of 1 keeps the width valid while the
    // window is tiny.
    const int width = qMax(1, m_scrollArea->width() - 32);
    QPixmap page(files.at(index));
    if (!page.isNull())
        page = page.scaledToWidth(width, Qt::SmoothTransformation);
    auto *label = new QLabel;
    label->setPixmap(page);
    // The scroll area deletes the previous label and sizes the new one by its hint, which is why
    // the pixmap is set first.
    m_scrollArea->setWidget(label);
    m_pageLabel->setText(tr("Seite %1/%2").arg(index + 1).arg(files.size()));
}

void CWjPrintPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    resizeToDesktop(this, 70, 70, true);
    show_page(current_page);
}

void CWjPrintPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Scaling starts from the file again, so repeated resizing does not blur the page.
    show_page(current_page);
}
