/*
 * Builds the texts and paths a photo export needs: format extensions, save dialog filters, a
 * generated file name and the export folder. The format numbers 1 to 4 tie the functions together:
 * filterList() offers the filters, formatOfFilter() turns a chosen one back into its number, and
 * extension() gives the ending for it. The folder is kept in the settings between calls.
 */
#include "images/kvximageexport.h"

#include "core/cwjsettings.h"
#include "core/wjconstants.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {
// The texts are looked up in the context KVXImageManagerWidget, so their translations must be
// filed under that class name.
QString translate(const char *text)
{
    return QCoreApplication::translate("KVXImageManagerWidget", text);
}
} // namespace

namespace KVXImageExport {

QString extension(int format)
{
    switch (format) {
    case Jpg:
        return QStringLiteral(".jpg");
    case Tif:
        return QStringLiteral(".tif");
    case Bmp:
        return QStringLiteral(".bmp");
    default:
        return QStringLiteral(".png");
    }
}

QString filterText(int format)
{
    switch (format) {
    case Png:
        return translate("Portable Network Graphics (*.png)");
    case Jpg:
        return translate("Joint Photographic Experts Group (*.jpg)");
    case Tif:
        return translate("Tagged Image File (*.tif)");
    case Bmp:
        return translate("Windows Bitmap (*.bmp)");
    default:
        return QString();
    }
}

QString filterList()
{
    QStringList filters;
    for (int format = Png; format <= Bmp; ++format)
        filters << filterText(format);
    return filters.join(QStringLiteral(";;"));
}

// Compares translated texts, so the filter must come from filterList() under the same language.
int formatOfFilter(const QString &filter)
{
    for (int format = Png; format <= Bmp; ++format) {
        if (filterText(format) == filter)
            return format;
    }
    return 0;
}

// Swaps character for character, so the length stays: "A/B:1" becomes "A_B_1".
QString safeFileName(const QString &name)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString safe = name;
    for (QChar &c : safe) {
        if (c.category() == QChar::Other_Control || refused.contains(c))
            c = QLatin1Char('_');
    }
    return safe;
}

QString fileName(const QString &documentPath, const QString &reportNumber,
                 KVXPhotoCategory category, int photoId)
{
    // Cuts at the last dot: "a.b.c" gives "a.b". An empty base name also drops its underscore.
    QString name = QFileInfo(documentPath).completeBaseName();
    if (!name.isEmpty())
        name += QLatin1Char('_');
    name += translate("Bericht") + QLatin1Char('_');
    name += KVXDocument::numberTextWithoutSuffix(reportNumber) + QLatin1Char('_');
    name += KVXReportSections::photoWord(category) + QLatin1Char('_');
    // 42 becomes "0042"; an id over 9999 keeps all its digits.
    name += QStringLiteral("%1").arg(photoId, 4, 10, QLatin1Char('0'));
    return safeFileName(name);
}

QString exportDirectory(const QString &fallback)
{
    CWjSettings settings;
    QString folder = settings.value(WjKey::ImageExportPath).toString();
    // The fallback counts only while the key is absent; a stored empty text goes on to
    // "currentDirectory".
    if (!settings.contains(WjKey::ImageExportPath))
        folder = fallback;
    if (folder.isEmpty()) {
        const QString currentKey = QStringLiteral("currentDirectory");
        folder = settings.contains(currentKey) ? settings.value(currentKey).toString()
                                               : QDir::homePath();
    }
    return QDir::toNativeSeparators(folder);
}

void setExportDirectory(const QString &folder)
{
    if (!folder.isEmpty())
        CWjSettings().writeValue(WjKey::ImageExportPath, folder);
}

bool isDirectlyInside(const QString &path, const QString &folder)
{
    const QFileInfo file(path);
    // Compares the parent as a directory: "/a/b/x.png" is directly inside "/a/b", "/a/b/c/x.png"
    // is not.
    return QDir(file.absolutePath()) == QDir(QDir(folder).absolutePath())
        && file.fileName() != QLatin1String(".") && file.fileName() != QLatin1String("..");
}

} // namespace KVXImageExport
