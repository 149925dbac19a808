#include "script/print/printqtbackend.h"

#include "script/print/color.h"
#include "script/print/fixedimageitem.h"
#include "script/print/fixedlineitem.h"
#include "script/print/fixedtextitem.h"
#include "script/print/font.h"
#include "script/print/imageitem.h"
#include "script/print/printmanager.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPicture>
#include <QPixmap>

#include <algorithm>

namespace print {
namespace backend {

namespace {

const int pageWidth = 21000;
const int pageHeight = 29700;

} // namespace

PrintQTBackend::PrintQTBackend(QPaintDevice *device)
    : m_device(device)
{
}

PrintQTBackend::~PrintQTBackend()
{
    // endPrint normally released both already; this only guards a run that
    // never built a manager.
    qDeleteAll(m_fonts);
    delete m_painter;
}

void PrintQTBackend::setDevice(QPaintDevice *device)
{
    delete m_painter;
    m_painter = nullptr;
    m_device = device;
    if (!m_device)
        return;
    m_painter = new QPainter(m_device);
    if (m_device->devType() != QInternal::Picture)
        m_painter->setWindow(0, 0, pageWidth, pageHeight);
}

bool PrintQTBackend::beginPrint(PrintManager &)
{
    setDevice(m_device);
    return true;
}

bool PrintQTBackend::endPrint(PrintManager &)
{
    qDeleteAll(m_fonts);
    m_fonts.clear();
    delete m_painter;
    m_painter = nullptr;
    return true;
}

bool PrintQTBackend::beginPass(PrintManager &)
{
    return true;
}

bool PrintQTBackend::endPass(PrintManager &)
{
    return true;
}

int PrintQTBackend::nativeUnit(PrintManager &)
{
    return UNIT_HIMETRIC;
}

bool PrintQTBackend::pageSize(PrintManager &, helper::Scale &width, helper::Scale &height)
{
    width = helper::Scale(UNIT_HIMETRIC, pageWidth);
    height = helper::Scale(UNIT_HIMETRIC, pageHeight);
    return true;
}

bool PrintQTBackend::buildFont(PrintManager &manager, const helper::Font &font)
{
    delete m_fonts.take(font.name());
    auto *qfont = new QFont(font.family(), -1, -1, false);
    // The pixel size is in page units (0.01 mm): the painter's window maps the
    // page onto the device.
    const int pixelSize = static_cast<int>(manager.toUnit(font.size()) * 0.88);
    if (pixelSize > 0)
        qfont->setPixelSize(pixelSize);
    qfont->setBold(font.bold());
    qfont->setItalic(font.italic());
    qfont->setStyleHint(QFont::AnyStyle, QFont::PreferAntialias);
    m_fonts.insert(font.name(), qfont);
    return true;
}

int PrintQTBackend::fontLineHeight(const QFont &font) const
{
    return QFontMetrics(font, m_device).height();
}

int PrintQTBackend::measure(const QString &text, int lineHeight) const
{
    return m_painter
        ->boundingRect(QRect(0, 0, 0, lineHeight),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text)
        .width();
}

bool PrintQTBackend::fitText(PrintManager &manager, const QString &font, const QString &text,
                             const helper::Scale &width, int &count)
{
    const int lineFeed = text.indexOf(QLatin1Char('\n'));
    QString candidate = lineFeed >= 0 ? text.left(lineFeed + 1) : text;
    if (candidate.isEmpty()) {
        count = 0;
        return true;
    }
    const QFont *qfont = m_fonts.value(font, nullptr);
    if (!qfont || !m_painter)
        return false;
    const int boxWidth = manager.toUnit(width);
    const int lineHeight = fontLineHeight(*qfont);
    m_painter->setFont(*qfont);
    const auto fits = [&](const QString &s) { return measure(s, lineHeight) <= boxWidth; };

    // The loop below drops one word at a time from the end, which measures a
    // long paragraph again and again for every line. Since a longer prefix is
    // never narrower, it gives the same result when it starts from the
    // shortest prefix ending before a space that does not fit; that prefix is
    // found by galloping and bisection over the spaces. Prefixes shorter than
    // two characters stop the loop on their own, so they are left to it.
    QVector<int> spaces;
    for (int i = 2; i < candidate.size(); ++i) {
        if (candidate.at(i) == QLatin1Char(' '))
            spaces.append(i);
    }
    if (!spaces.isEmpty()) {
        int lastFit = -1;
        int firstMiss = spaces.size();
        for (int step = 1, i = 0; i < spaces.size(); i += step, step *= 2) {
            if (fits(candidate.left(spaces.at(i)))) {
                lastFit = i;
            } else {
                firstMiss = i;
                break;
            }
        }
        while (firstMiss - lastFit > 1) {
            const int mid = (lastFit + firstMiss) / 2;
            if (fits(candidate.left(spaces.at(mid))))
                lastFit = mid;
            else
                firstMiss = mid;
        }
        if (firstMiss < spaces.size())
            candidate.truncate(spaces.at(firstMiss));
    }

    // One long word is shortened a character at a time; the same bisection
    // finds where that loop would stop.
    if (candidate.size() >= 2 && !candidate.contains(QLatin1Char(' ')) && !fits(candidate)) {
        int good = 1;
        int bad = candidate.size();
        while (bad - good > 1) {
            const int mid = (good + bad) / 2;
            if (fits(candidate.left(mid)))
                good = mid;
            else
                bad = mid;
        }
        candidate.truncate(good);
    }

    while (candidate.size() >= 2) {
        if (fits(candidate))
            break;
        const int space = candidate.lastIndexOf(QLatin1Char(' '));
        if (space >= 0)
            candidate.truncate(space);
        else
            candidate.chop(1);
    }
    count = candidate.size();
    while (count < text.size() && text.at(count) == QLatin1Char(' '))
        ++count;
    return true;
}

bool PrintQTBackend::textWidth(PrintManager &, const QString &font, const QString &text,
                               helper::Scale &width)
{
    const QFont *qfont = m_fonts.value(font, nullptr);
    if (!qfont || !m_painter)
        return false;
    m_painter->setFont(*qfont);
    width = helper::Scale(UNIT_HIMETRIC, measure(text, fontLineHeight(*qfont)));
    return true;
}

bool PrintQTBackend::lineHeight(PrintManager &, const QString &font, helper::Scale &height)
{
    const QFont *qfont = m_fonts.value(font, nullptr);
    if (!qfont || !m_device)
        return false;
    height = helper::Scale(UNIT_HIMETRIC, fontLineHeight(*qfont));
    return true;
}

QRect PrintQTBackend::itemRect(PrintManager &manager, const helper::Position &position) const
{
    helper::Position p;
    manager.toUnit(position, p);
    helper::Scale offsetX, offsetY;
    manager.drawingOffset(offsetX, offsetY);
    const int dx = manager.toUnit(offsetX);
    const int dy = manager.toUnit(offsetY);
    return QRect(p.left() + dx, p.top() + dy, p.width(), p.height());
}

bool PrintQTBackend::drawText(PrintManager &manager, const output::fixed::FixedTextItem &item)
{
    QString content = item.content();
    if (item.useVars())
        manager.substituteVariables(content);
    if (content.isEmpty())
        return true;
    const QFont *qfont = m_fonts.value(item.font(), nullptr);
    if (!qfont || !m_painter)
        return false;
    // An unregistered colour name is skipped like an unknown font.
    const helper::Color *color = manager.color(item.color());
    if (!color)
        return false;
    m_painter->setFont(*qfont);
    const QColor qcolor = color->color();

    int flags = item.singleLine() ? Qt::TextSingleLine : Qt::TextWordWrap;
    switch (item.align()) {
    case ALIGN_CENTER:
        flags |= Qt::AlignHCenter;
        break;
    case ALIGN_RIGHT:
        flags |= Qt::AlignRight;
        break;
    default:
        flags |= Qt::AlignLeft;
        break;
    }
    switch (item.valign()) {
    case VALIGN_MIDDLE:
        flags |= Qt::AlignVCenter;
        break;
    case VALIGN_BOTTOM:
        flags |= Qt::AlignBottom;
        break;
    default:
        flags |= Qt::AlignTop;
        break;
    }
    const QRect rect = itemRect(manager, item.position());

    const QPen pen = m_painter->pen();
    if (qcolor.black() != 0) {
        m_painter->setPen(QPen(qcolor));
        m_painter->drawText(rect, flags, content);
    } else {
        // A colour without black (one channel at 255) marks highlighted text:
        // a box of that colour behind black text.
        const QBrush brush = m_painter->brush();
        m_painter->setBrush(QBrush(qcolor));
        m_painter->setPen(QPen(qcolor));
        m_painter->drawRect(rect);
        m_painter->setBrush(brush);
        m_painter->setPen(QPen(QColor(0, 0, 0, 255)));
        m_painter->drawText(rect, flags, content);
    }
    m_painter->setPen(pen);
    return true;
}

bool PrintQTBackend::imageSize(PrintManager &, const output::common::ImageItem &item,
                               helper::Scale &width, helper::Scale &height)
{
    const QImage image(item.path());
    if (image.isNull())
        return false;
    width = helper::Scale(UNIT_PIXEL, image.width());
    height = helper::Scale(UNIT_PIXEL, image.height());
    return true;
}

bool PrintQTBackend::drawImage(PrintManager &manager, const output::fixed::FixedImageItem &item)
{
    const QImage image(item.path());
    if (image.isNull() || !m_painter)
        return false;
    const QPixmap pixmap = QPixmap::fromImage(image);

    helper::Position box;
    manager.toUnit(item.position(), box);
    int targetWidth;
    int targetHeight;
    if (item.fitting() == FITTING_AUTO) {
        const double factor = std::min(double(box.width()) / pixmap.width(),
                                       double(box.height()) / pixmap.height());
        targetWidth = static_cast<int>(pixmap.width() * factor);
        targetHeight = static_cast<int>(pixmap.height() * factor);
    } else {
        const helper::Position &pos = item.position();
        const int w = item.width().unit() == UNIT_PERCENT ? item.width().valueFor(pos.width())
                                                          : item.width().value();
        const int h = item.height().unit() == UNIT_PERCENT ? item.height().valueFor(pos.height())
                                                           : item.height().value();
        targetWidth = manager.convert(w, pos.unit());
        targetHeight = manager.convert(h, pos.unit());
    }

    int left;
    switch (item.align()) {
    case ALIGN_CENTER:
        left = (box.left() + box.right()) / 2 - targetWidth / 2;
        break;
    case ALIGN_RIGHT:
        left = box.right() - targetWidth;
        break;
    default:
        left = box.left();
        break;
    }
    int top;
    switch (item.valign()) {
    case VALIGN_MIDDLE:
        top = (box.top() + box.bottom()) / 2 - targetHeight / 2;
        break;
    case VALIGN_BOTTOM:
        top = box.bottom() - targetHeight;
        break;
    default:
        top = box.top();
        break;
    }
    helper::Scale offsetX, offsetY;
    manager.drawingOffset(offsetX, offsetY);
    m_painter->drawPixmap(QRect(left + manager.toUnit(offsetX), top + manager.toUnit(offsetY),
                                targetWidth, targetHeight),
                          pixmap);
    return true;
}

bool PrintQTBackend::drawLine(PrintManager &manager, const output::fixed::FixedLineItem &item)
{
    const helper::Color *color = manager.color(item.color());
    if (!color || !m_painter)
        return false;
    QPen pen(color->color());
    pen.setCapStyle(Qt::RoundCap);
    // Width 0 is Qt's cosmetic pen: one device pixel whatever the scale.
    pen.setWidth(0);
    m_painter->setPen(pen);
    const QRect rect = itemRect(manager, item.position());
    m_painter->drawLine(rect.left(), rect.top(), rect.left() + rect.width(),
                        rect.top() + rect.height());
    return true;
}

} // namespace backend
} // namespace print
