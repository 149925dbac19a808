#ifndef PRINT_PRINTQTBACKEND_H
#define PRINT_PRINTQTBACKEND_H

#include "script/print/backendinterface.h"

#include <QImage>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QString>

#include <deque>
#include <future>
#include <memory>

class QColor;
class QFont;
class QPaintDevice;
class QPainter;
class QThreadPool;

namespace print {
namespace helper {
class Position;
}
namespace backend {

// The logical A4 sheet in 0.01 mm: the printer's painter window, and the
// coordinates of the preview's page pictures.
constexpr int pageWidth = 21000;
constexpr int pageHeight = 29700;

// Paints with a QPainter on one device at a time: a printer (paper or PDF) or
// a QPicture for one preview page. On a printer the painter's window makes the
// page a logical A4 sheet of 21000 x 29700 units of 0.01 mm; a picture records
// those coordinates unchanged and is mapped when it is played.
//
// Ownership: the device is not owned. The painter and the fonts are, but they
// are released by endPrint, which the manager calls before the backend dies.
class PrintQTBackend : public BackendInterface
{
public:
    explicit PrintQTBackend(QPaintDevice *device);
    virtual ~PrintQTBackend();

    void setDevice(QPaintDevice *device);
    QPaintDevice *device() const { return m_device; }
    // False where the device could not be opened for painting (a PDF in a
    // folder that does not exist or cannot be written).
    bool isActive() const;

    bool beginPrint(PrintManager &manager) override;
    bool endPrint(PrintManager &manager) override;
    bool beginPass(PrintManager &manager) override;
    bool endPass(PrintManager &manager) override;
    int nativeUnit(PrintManager &manager) override;
    bool pageSize(PrintManager &manager, helper::Scale &width, helper::Scale &height) override;
    bool buildFont(PrintManager &manager, const helper::Font &font) override;
    bool fitText(PrintManager &manager, const QString &font, QStringView text,
                 const helper::Scale &width, int &count) override;
    bool textWidth(PrintManager &manager, const QString &font, const QString &text,
                   helper::Scale &width) override;
    bool lineHeight(PrintManager &manager, const QString &font, helper::Scale &height) override;
    bool drawText(PrintManager &manager, const output::fixed::FixedTextItem &item) override;
    bool drawTextBand(PrintManager &manager, const output::fixed::FixedTextBandItem &item) override;
    bool imageSize(PrintManager &manager, const output::common::ImageItem &item,
                   helper::Scale &width, helper::Scale &height) override;
    bool drawImage(PrintManager &manager, const output::fixed::FixedImageItem &item) override;
    bool drawLine(PrintManager &manager, const output::fixed::FixedLineItem &item) override;

    // While looking ahead nothing is drawn: the pages are walked once so that
    // the photos they will draw are decoded on other threads, a bounded
    // number at a time, in the order in which the drawing asks for them.
    void setLookingAhead(bool on);

private:
    PrintQTBackend(const PrintQTBackend &) = delete;
    PrintQTBackend &operator=(const PrintQTBackend &) = delete;

    static QSize imageFileSize(const QString &path);
    QSize decodeSize(const QRect &target, const QSize &source) const;
    int fontLineHeight(const QFont &font) const;
    int measure(const QString &text, int lineHeight) const;
    // The font and colour a text item names; false where either is unknown
    // or nothing can be drawn, and the item is skipped.
    bool textStyle(PrintManager &manager, const QString &fontName, const QString &colorName,
                   const QFont *&font, QColor &color) const;
    QFont fittingFont(const QFont &font, const QRect &rect, int flags, const QString &text,
                      bool &fits) const;
    QRect itemRect(PrintManager &manager, const helper::Position &position) const;
    // Draws a wrapped or single-line text into rect in the colour, set
    // smaller where the box cannot hold it and cut with a mark where that is
    // not enough.
    void paintText(const QRect &rect, int flags, bool singleLine, const QFont &font,
                   const QString &content, const QColor &color);

    QPaintDevice *m_device;
    QPainter *m_painter = nullptr;
    QMap<QString, QFont *> m_fonts;

    struct Decode
    {
        QString path;
        QSize decoded;
        bool scaled = false;
        std::shared_future<QImage> image;
    };
    QImage takeDecoded(const QString &path, const QSize &decoded, bool scaled);
    void startDecodes();
    bool m_lookingAhead = false;
    std::deque<Decode> m_decodes;
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace backend
} // namespace print

#endif // PRINT_PRINTQTBACKEND_H
