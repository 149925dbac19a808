#include "script/kvxprintpreviewa4pagewidget.h"

#include <QPainter>

namespace {
// A4 in the 0.01 mm of the page pictures.
const int pageWidth = 21000;
const int pageHeight = 29700;
} // namespace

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
    painter.setWindow(0, 0, pageWidth, pageHeight);
    painter.fillRect(0, 0, pageWidth, pageHeight, Qt::white);
    if (!m_picture.isNull())
        painter.drawPicture(0, 0, m_picture);
}
