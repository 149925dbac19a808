/*
 * Splits a help request at "::" into file and page, builds a local file URL from them and hands it
 * to the opener; other commands and empty names are refused.
 */
#include "platform/kvxhtmlhelp.h"

#include "platform/kvxopener.h"

#include <QDir>
#include <QUrl>

namespace KVXHtmlHelp {

bool htmlHelp(QWidget *caller, const QString &fileAndTopic, int command, quintptr data)
{
    Q_UNUSED(caller)
    Q_UNUSED(data)
    if (command != DisplayTopic || fileAndTopic.isEmpty())
        return false;
    const int separator = fileAndTopic.indexOf(QLatin1String("::"));
    const QString file = separator < 0 ? fileAndTopic : fileAndTopic.left(separator);
    QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(file));
    // "a.chm::/b.htm" gives the fragment "/b.htm".
    if (separator >= 0)
        url.setFragment(fileAndTopic.mid(separator + 2));
    return KVXOpener::openUrl(url);
}

} // namespace KVXHtmlHelp
