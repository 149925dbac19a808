/*
 * Builds the white pixmap for a new sketch from the stored size, or from the configured default
 * when the stored one is out of range. The caller always gets a canvas; *notice tells whether the
 * size was replaced. It needs a running GUI application, as QPixmap does.
 */
#include "document/kvxsketchcanvas.h"

#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxerror.h"
#include "core/kvximagelimit.h"
#include "core/kvxsettingsfileformat.h"
#include "core/wjconstants.h"

#include <QCoreApplication>

namespace KVXSketchCanvas {

QPixmap make(KVXError *notice)
{
    // The texts keep the sketch editor's translation context, where they
    // were first translated.
    const char *const context = "KVXImageEditorWidget";
    *notice = KVXError();
    CWjConfig *config = CWjConfig::instance();
    // Read as the size dialog shows it.
    const QSize stored = KVXSettingsFileFormat::storedSketchSize();
    // The default is set first, so the fallback and the %3 x %4 of the warning are the same size.
    QSize size(config->defaultSketchWidth(), config->defaultSketchHeight());
    // A stored 20000 x 10000 is 200 megapixels and takes the warning branch; 800 x 600 is used as
    // it is.
    if (!KVXImageLimit::exceeds(stored)) {
        size = stored;
    } else {
        *notice = KVXError::warning(
            QCoreApplication::translate(context, "Skizze erstellen"),
            QCoreApplication::translate(context,
                                        "Die eingestellte Skizzengröße von %1 x %2 Pixeln ist "
                                        "nicht möglich. Eine Skizze "
                                        "muss mindestens 1 Pixel und darf höchstens 100 "
                                        "Megapixel groß sein.\nDie Skizze "
                                        "wird mit %3 x %4 Pixeln angelegt.")
                .arg(stored.width())
                .arg(stored.height())
                .arg(size.width())
                .arg(size.height()));
    }
    QPixmap canvas(size);
    // A new QPixmap holds undefined pixels until it is filled.
    canvas.fill(Qt::white);
    return canvas;
}

} // namespace KVXSketchCanvas
