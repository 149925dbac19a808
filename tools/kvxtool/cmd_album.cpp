// The photo album: built for viewing with a layout script as the view's
// layout choice runs it, with the browser replaced by a recorder; and built
// and published through the real upload dialog to an FTP server.
#include "tools/kvxtool/kvxtool.h"

#include "document/kvxdocument.h"
#include "platform/kvxopener.h"
#include "script/kvxscriptenv.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {
// The viewing layouts by number or by name; -1 for anything else.
int fixedLayout(const QString &text)
{
    static const char *const names[] = { "tab", "column", "comments" };
    for (int layout = 0; layout < 3; ++layout) {
        if (text == QString::number(layout) || text == QLatin1String(names[layout]))
            return layout;
    }
    return -1;
}

void reportScriptErrors(KVXScriptEnv &env, bool &failed)
{
    QObject::connect(&env, &KVXScriptEnv::scriptErrorOccured,
                     [&failed](const QString &file, int line, const QString &message) {
                         failed = true;
                         KvxTool::error(QStringLiteral("Fehler in Datei %1 Zeile %2:\n%3")
                                            .arg(file)
                                            .arg(line)
                                            .arg(message));
                     });
}

// What the opener was handed: a local path as a path, anything else as the
// address it is.
QString shownTarget(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

int runAlbum(const QStringList &args)
{
    if (args.size() < 2 || args.size() > 3)
        return KvxTool::usage(QStringLiteral("album"));
    const int layout = fixedLayout(args.at(1));
    if (layout < 0) {
        KvxTool::error(QStringLiteral("Unbekanntes Layout %1 (0, 1, 2, tab, column oder comments)")
                           .arg(args.at(1)));
        return 2;
    }
    KVXDocument document;
    if (!document.open(args.at(0)))
        return 1;

    QList<QUrl> handed;
    const KVXOpener::Recorder previous = KVXOpener::setRecorder([&handed](const QUrl &url) {
        handed << url;
        return true;
    });
    bool scriptFailed = false;
    {
        KVXScriptEnv env;
        reportScriptErrors(env, scriptFailed);
        env.runPhotoAlbum(&document, layout);
    }
    KVXOpener::setRecorder(previous);

    bool pageThere = false;
    for (const QUrl &url : handed) {
        KvxTool::out(shownTarget(url));
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            pageThere = true;
    }
    // The page lives in the process's temporary folder, which goes with the
    // process: a copy lets the caller look at it afterwards.
    bool copied = true;
    if (args.size() == 3 && pageThere) {
        const QString page = handed.first().toLocalFile();
        QFile::remove(args.at(2));
        copied = QFile::copy(page, args.at(2));
        if (!copied)
            KvxTool::error(
                QStringLiteral("Die Seite konnte nicht nach %1 kopiert werden.").arg(args.at(2)));
    }
    document.close();

    if (handed.isEmpty())
        KvxTool::error(QStringLiteral("album: keine Seite an den Browser übergeben"));
    else if (!pageThere)
        KvxTool::error(QStringLiteral("album: die übergebene Seite existiert nicht"));
    return pageThere && copied && !scriptFailed ? 0 : 1;
}

KvxToolCommand albumCommand(
    "album", "FILE LAYOUT [COPY]",
    "builds the photo album for viewing with LAYOUT (0|tab, 1|column, 2|comments) and prints "
    "the page handed to the browser (no browser starts); COPY receives a copy of the page",
    &runAlbum);
} // namespace
