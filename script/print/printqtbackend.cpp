#include "script/print/printqtbackend.h"

#include "script/print/boxedtext.h"
#include "script/print/color.h"
#include "script/print/fixedimageitem.h"
#include "script/print/fixedlineitem.h"
#include "script/print/fixedtextbanditem.h"
#include "script/print/fixedtextitem.h"
#include "script/print/font.h"
#include "script/print/imageitem.h"
#include "script/print/printmanager.h"
#include "script/print/textband.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPicture>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace print {
namespace backend {

namespace {

// Larger images are refused, as the image store refuses them: decoding one
// would take gigabytes.
const long long maxImagePixels = 100LL * 1000 * 1000;

// 5 pt in page units (0.01 mm), rounded up: smaller print is no longer read
// on paper without effort.
const int MinimumReadablePixels = 177;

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
    if (m_painter->isActive() && m_device->devType() != QInternal::Picture)
        m_painter->setWindow(0, 0, pageWidth, pageHeight);
}

bool PrintQTBackend::isActive() const
{
    return m_painter && m_painter->isActive();
}

bool PrintQTBackend::beginPrint(PrintManager &)
{
    setDevice(m_device);
    return true;
}

bool PrintQTBackend::endPrint(PrintManager &)
{
    m_decodes.clear();
    qDeleteAll(m_fonts);
    m_fonts.clear();
    delete m_painter;
    m_painter = nullptr;
    return true;
}

bool PrintQTBackend::beginPass(PrintManager &)
{
    return isActive();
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

bool PrintQTBackend::fitText(PrintManager &manager, const QString &font, QStringView text,
                             const helper::Scale &width, int &count)
{
    if (text.isEmpty()) {
        count = 0;
        return true;
    }
    const QFont *qfont = m_fonts.value(font, nullptr);
    if (!qfont || !isActive())
        return false;
    const int boxWidth = manager.toUnit(width);
    const int lineHeight = fontLineHeight(*qfont);
    m_painter->setFont(*qfont);
    const auto fits
        = [&](int length) { return measure(text.left(length).toString(), lineHeight) <= boxWidth; };

    // The line ends at the first line feed (kept on the line). The text may
    // be a whole long paragraph, so it is read only as far as the line could
    // reach: the end is looked for while the prefixes grow.
    int scanned = 0;
    int end = -1;
    const auto lineEndWithin = [&](int length) {
        const int limit = std::min<int>(length, int(text.size()));
        for (; scanned < limit && end < 0; ++scanned) {
            if (text.at(scanned) == QLatin1Char('\n'))
                end = scanned + 1;
        }
        if (end < 0 && scanned == int(text.size()))
            end = scanned;
        return end >= 0 && end <= length ? end : -1;
    };

    // The longest prefix that fits, found by galloping and bisection (a
    // longer prefix is never narrower), measuring lines of about twice the
    // result at most.
    int good = 0;
    int bad = -1;
    for (int length = 1;; length *= 2) {
        const int stop = lineEndWithin(length);
        const int probe = stop >= 0 ? stop : length;
        if (fits(probe)) {
            good = probe;
            if (stop >= 0)
                break;
        } else {
            bad = probe;
            break;
        }
    }
    if (bad >= 0) {
        while (bad - good > 1) {
            const int mid = (good + bad) / 2;
            if (fits(mid))
                good = mid;
            else
                bad = mid;
        }
    }
    const auto isSpace = [&](int i) { return text.at(i) == QLatin1Char(' '); };

    int length;
    if (bad < 0) {
        length = good; // the whole line fits
    } else {
        // Break before the first space past the fitting prefix (spaces in
        // the first two places do not count as breaks), or else at the end
        // of the line; then drop words from the end until the line fits.
        int lineEnd = good + 1;
        while (lineEnd < int(text.size()) && !(lineEnd >= 2 && isSpace(lineEnd))
               && text.at(lineEnd - 1) != QLatin1Char('\n'))
            ++lineEnd;
        length = lineEnd;
        while (length >= 2 && length > good) {
            int space = length - 1;
            while (space >= 0 && !isSpace(space))
                --space;
            if (space >= 0) {
                length = space;
            } else {
                // One long word is cut after as many characters as fit.
                length = std::max(good, 1);
            }
        }
    }
    count = length;
    while (count < int(text.size()) && isSpace(count))
        ++count;
    return true;
}

bool PrintQTBackend::textWidth(PrintManager &, const QString &font, const QString &text,
                               helper::Scale &width)
{
    const QFont *qfont = m_fonts.value(font, nullptr);
    if (!qfont || !isActive())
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

bool PrintQTBackend::textStyle(PrintManager &manager, const QString &fontName,
                               const QString &colorName, const QFont *&font, QColor &color) const
{
    font = m_fonts.value(fontName, nullptr);
    if (!font || !isActive())
        return false;
    // An unregistered colour name is skipped like an unknown font.
    const helper::Color *named = manager.color(colorName);
    if (!named)
        return false;
    color = named->color();
    return true;
}

bool PrintQTBackend::drawText(PrintManager &manager, const output::fixed::FixedTextItem &item)
{
    if (m_lookingAhead)
        return true;
    QString content = item.content();
    if (item.useVars())
        manager.substituteVariables(content);
    if (content.isEmpty())
        return true;
    const QFont *qfont = nullptr;
    QColor qcolor;
    if (!textStyle(manager, item.font(), item.color(), qfont, qcolor))
        return false;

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
    paintText(itemRect(manager, item.position()), flags, item.singleLine(), *qfont, content,
              qcolor);
    return true;
}

void PrintQTBackend::paintText(const QRect &rect, int flags, bool singleLine, const QFont &qfont,
                               const QString &content, const QColor &qcolor)
{
    // A wrapped text is laid into a box sized for the usual text (a project
    // name, a headline or a footer of the page frame): one that the box
    // cannot hold is set smaller, but never below what can still be read,
    // and what then still does not fit is cut with a mark at the box's edge
    // rather than run over its neighbours or off the paper.
    bool fits = true;
    const QFont font = singleLine ? qfont : fittingFont(qfont, rect, flags, content, fits);
    m_painter->setFont(font);
    const auto paint = [&]() {
        if (fits) {
            m_painter->drawText(rect, flags, content);
            return;
        }
        const int lines = rect.height() / std::max(1, fontLineHeight(font));
        helper::BoxedText(content, font, m_device, rect.width(), lines)
            .draw(m_painter, rect, flags);
    };

    const QPen pen = m_painter->pen();
    if (qcolor.black() != 0) {
        m_painter->setPen(QPen(qcolor));
        paint();
    } else {
        // A colour without black (one channel at 255) marks highlighted text:
        // a box of that colour behind black text.
        const QBrush brush = m_painter->brush();
        m_painter->setBrush(QBrush(qcolor));
        m_painter->setPen(QPen(qcolor));
        m_painter->drawRect(rect);
        m_painter->setBrush(brush);
        m_painter->setPen(QPen(QColor(0, 0, 0, 255)));
        paint();
    }
    m_painter->setPen(pen);
}

bool PrintQTBackend::drawTextBand(PrintManager &manager,
                                  const output::fixed::FixedTextBandItem &item)
{
    if (m_lookingAhead)
        return true;
    QStringList texts = item.texts();
    if (item.useVars()) {
        for (QString &text : texts)
            manager.substituteVariables(text);
    }
    const QFont *qfont = nullptr;
    QColor qcolor;
    if (!textStyle(manager, item.font(), item.color(), qfont, qcolor))
        return false;
    const QRect rect = itemRect(manager, item.position());
    const int lines = rect.height() / std::max(1, fontLineHeight(*qfont));
    const helper::TextBand band(texts, *qfont, m_device, rect.width(), lines);
    const int aligns[3] = { Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight };
    for (int cell = 0; cell < 3; ++cell) {
        if (texts.value(cell).isEmpty())
            continue;
        const QRect room(rect.left() + band.roomX(cell), rect.top(), band.roomWidth(cell),
                         rect.height());
        paintText(room, Qt::TextWordWrap | Qt::AlignTop | aligns[cell], false, *qfont,
                  texts.value(cell), qcolor);
    }
    return true;
}

QFont PrintQTBackend::fittingFont(const QFont &font, const QRect &rect, int flags,
                                  const QString &text, bool &fits) const
{
    const auto fitsIn = [&](const QFont &candidate) {
        m_painter->setFont(candidate);
        const QRect needed = m_painter->boundingRect(rect, flags, text);
        return needed.width() <= rect.width() && needed.height() <= rect.height();
    };
    fits = true;
    const int size = font.pixelSize();
    if (size <= 0 || rect.width() <= 0 || rect.height() <= 0 || fitsIn(font))
        return font;
    // Down to half the size in steps of a twentieth, but never below the
    // smallest size that can be read on paper; a font the script chose
    // smaller than that stays as it is.
    const int smallest = std::max(MinimumReadablePixels, (size + 1) / 2);
    QFont smaller = font;
    for (int twentieths = 19; twentieths >= 10; --twentieths) {
        const int candidate = size * twentieths / 20;
        if (candidate < smallest)
            break;
        smaller.setPixelSize(candidate);
        if (fitsIn(smaller))
            return smaller;
    }
    fits = false;
    if (smaller.pixelSize() > smallest && size > smallest)
        smaller.setPixelSize(smallest);
    return smaller;
}

bool PrintQTBackend::imageSize(PrintManager &, const output::common::ImageItem &item,
                               helper::Scale &width, helper::Scale &height)
{
    const QSize size = imageFileSize(item.path());
    if (size.isEmpty())
        return false;
    width = helper::Scale(UNIT_PIXEL, size.width());
    height = helper::Scale(UNIT_PIXEL, size.height());
    return true;
}

QSize PrintQTBackend::imageFileSize(const QString &path)
{
    // The header is enough: a camera photo is decoded only once, when it is
    // drawn, and then at the size it takes on the page.
    QImageReader reader(path);
    QSize size = reader.size();
    if (!size.isValid()) {
        // A format that does not tell its size up front is read once here.
        const QImage image = reader.read();
        size = image.size();
    }
    if (size.isEmpty() || static_cast<long long>(size.width()) * size.height() > maxImagePixels)
        return QSize();
    return size;
}

QSize PrintQTBackend::decodeSize(const QRect &target, const QSize &source) const
{
    // Device pixels the target covers, but never more than 300 dpi: a
    // printer cannot show more detail of a photo, and a PDF for a 1200 dpi
    // printer would otherwise carry every photo at full size. A picture
    // records page units unmapped and gets the same limit.
    const double unitsPerInch = 2540.0; // page units are 0.01 mm
    const double cap = 300.0 / unitsPerInch;
    const QSizeF device = m_painter->combinedTransform().mapRect(QRectF(target)).size();
    QSizeF wanted(std::min(device.width(), target.width() * cap),
                  std::min(device.height(), target.height() * cap));
    wanted = wanted.expandedTo(QSizeF(1, 1));
    // Never larger than the file: enlarging adds nothing but bytes.
    if (wanted.width() >= source.width() || wanted.height() >= source.height())
        return source;
    // A JPEG decoder makes halves, quarters and eighths of a photo directly;
    // where one lies within 5 % below the wanted size it is taken as it is,
    // which spares decoding at the next larger step and scaling down.
    for (int divisor = 8; divisor >= 2; divisor /= 2) {
        const QSizeF step(double(source.width()) / divisor, double(source.height()) / divisor);
        if (step.width() <= wanted.width() && step.width() >= 0.95 * wanted.width()
            && step.height() <= wanted.height() && step.height() >= 0.95 * wanted.height()
            && source.width() % divisor == 0 && source.height() % divisor == 0)
            return step.toSize();
    }
    return QSize(std::max(1, qRound(wanted.width())), std::max(1, qRound(wanted.height())));
}

bool PrintQTBackend::drawImage(PrintManager &manager, const output::fixed::FixedImageItem &item)
{
    if (!isActive())
        return false;
    const QSize source = imageFileSize(item.path());
    if (source.isEmpty())
        return false;

    helper::Position box;
    manager.toUnit(item.position(), box);
    int targetWidth;
    int targetHeight;
    if (item.fitting() == FITTING_AUTO) {
        const double factor = std::min(double(box.width()) / source.width(),
                                       double(box.height()) / source.height());
        targetWidth = static_cast<int>(source.width() * factor);
        targetHeight = static_cast<int>(source.height() * factor);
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
    const QRect target(left + manager.toUnit(offsetX), top + manager.toUnit(offsetY), targetWidth,
                       targetHeight);
    if (target.width() <= 0 || target.height() <= 0)
        return true;

    const QSize decoded = decodeSize(target, source);
    if (m_lookingAhead) {
        m_decodes.push_back({ item.path(), decoded, decoded != source, {} });
        return true;
    }
    const QImage image = takeDecoded(item.path(), decoded, decoded != source);
    if (image.isNull())
        return false;
    m_painter->drawImage(target, image);
    return true;
}

namespace {
QImage decodeFile(const QString &path, const QSize &decoded, bool scaled)
{
    QImageReader reader(path);
    if (scaled)
        reader.setScaledSize(decoded);
    return reader.read();
}
} // namespace

void PrintQTBackend::setLookingAhead(bool on)
{
    m_lookingAhead = on;
    if (!on && !m_decodes.empty())
        startDecodes();
}

// Keeps a few photos decoding ahead of the drawing: as many as there are
// threads, and no more than about 256 MB of pixels, so a printout of
// thousands of photos holds only those few.
void PrintQTBackend::startDecodes()
{
    if (!m_pool) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(qBound(1, QThread::idealThreadCount(), 8));
    }
    const size_t ahead = size_t(m_pool->maxThreadCount());
    qint64 bytes = 0;
    for (size_t i = 0; i < m_decodes.size() && i < ahead; ++i) {
        Decode &decode = m_decodes[i];
        bytes += 4 * qint64(decode.decoded.width()) * decode.decoded.height();
        if (i > 0 && bytes > (qint64(256) << 20))
            break;
        if (decode.image.valid())
            continue;
        auto task = std::make_shared<std::packaged_task<QImage()>>(
            [path = decode.path, size = decode.decoded, scaled = decode.scaled] {
                return decodeFile(path, size, scaled);
            });
        decode.image = task->get_future().share();
        m_pool->start([task] { (*task)(); });
    }
}

// The photo decoded ahead when it is the next one looked ahead at; decoded
// here otherwise (a drawing that differs from the look-ahead is drawn as
// ever, only without the head start).
QImage PrintQTBackend::takeDecoded(const QString &path, const QSize &decoded, bool scaled)
{
    for (size_t i = 0; i < m_decodes.size(); ++i) {
        if (m_decodes[i].path != path || m_decodes[i].decoded != decoded
            || m_decodes[i].scaled != scaled)
            continue;
        // Photos skipped by the drawing are not waited for: the pool's
        // threads finish them and their results are dropped.
        Decode decode = std::move(m_decodes[i]);
        m_decodes.erase(m_decodes.begin(), m_decodes.begin() + long(i) + 1);
        if (!decode.image.valid()) {
            startDecodes();
            return decodeFile(path, decoded, scaled);
        }
        startDecodes();
        return decode.image.get();
    }
    return decodeFile(path, decoded, scaled);
}

bool PrintQTBackend::drawLine(PrintManager &manager, const output::fixed::FixedLineItem &item)
{
    if (m_lookingAhead)
        return true;
    const helper::Color *color = manager.color(item.color());
    if (!color || !isActive())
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
