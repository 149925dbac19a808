#ifndef PRINT_BACKENDINTERFACE_H
#define PRINT_BACKENDINTERFACE_H

#include "script/print/scale.h"

#include <QString>
#include <QStringView>

namespace print {
class PrintManager;
namespace helper {
class Font;
}
namespace output {
namespace common {
class ImageItem;
}
namespace fixed {
class FixedImageItem;
class FixedLineItem;
class FixedTextBandItem;
class FixedTextItem;
} // namespace fixed
} // namespace output

namespace backend {

// Everything the engine measures or draws goes through this interface; the
// manager passes itself first so that a backend can convert lengths, look up
// colours and substitute variables. The owner destroys the concrete backend,
// never through this interface.
class BackendInterface
{
public:
    virtual bool beginPrint(PrintManager &manager) = 0;
    virtual bool endPrint(PrintManager &manager) = 0;
    virtual bool beginPass(PrintManager &manager) = 0;
    virtual bool endPass(PrintManager &manager) = 0;
    virtual int nativeUnit(PrintManager &manager) = 0;
    virtual bool pageSize(PrintManager &manager, helper::Scale &width, helper::Scale &height) = 0;
    virtual bool buildFont(PrintManager &manager, const helper::Font &font) = 0;
    // How many characters from the front of text go on one line of the
    // width: up to a line feed (included), broken after a word where one
    // fits, never fewer than one, with the spaces after the break.
    virtual bool fitText(PrintManager &manager, const QString &font, QStringView text,
                         const helper::Scale &width, int &count)
        = 0;
    virtual bool textWidth(PrintManager &manager, const QString &font, const QString &text,
                           helper::Scale &width)
        = 0;
    virtual bool lineHeight(PrintManager &manager, const QString &font, helper::Scale &height) = 0;
    virtual bool drawText(PrintManager &manager, const output::fixed::FixedTextItem &item) = 0;
    virtual bool drawTextBand(PrintManager &manager, const output::fixed::FixedTextBandItem &item)
        = 0;
    virtual bool imageSize(PrintManager &manager, const output::common::ImageItem &item,
                           helper::Scale &width, helper::Scale &height)
        = 0;
    virtual bool drawImage(PrintManager &manager, const output::fixed::FixedImageItem &item) = 0;
    virtual bool drawLine(PrintManager &manager, const output::fixed::FixedLineItem &item) = 0;

protected:
    ~BackendInterface() = default;
};

} // namespace backend
} // namespace print

#endif // PRINT_BACKENDINTERFACE_H
