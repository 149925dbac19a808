#ifndef KVXUPDATECHECK_H
#define KVXUPDATECHECK_H

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// What the update action and the start-up need to run the separate update
// checker: its files in the program folder, the online test, the server's
// address and the start by absolute path (never a shell or PATH search).
class QProcess;

namespace KVXUpdateCheck {

// The checker's file name in the program folder.
QString checkerFileName();

// The update-list address this build was made with ("host/path" or
// "host:port/path"); empty when the build has no update server. Only a build
// with one ships the checker's "config.txt" and "versions.txt".
QString updateListAddress();
// True when the build has an update server: only then is the checker started
// at start-up and by the update action.
bool isServerConfigured();

// The program folder the checker and its data files are looked up in.
QString programFolder();

// The German message for the first missing file (checker, "config.txt",
// "versions.txt"); empty when all three exist.
QString missingFileMessage(const QString &folder);

// True when at least one interface is up, not loopback, and has an address.
bool hasNetworkConnection();
// The online test of the update action.
bool isOnline();

// The update hosts of the German, English and Spanish editions, in this
// order ("host" or "host:port"), as the build names them.
QStringList editionHosts();
// What the update action asks to see whether the update server answers: the
// update page of the edition that the stored language belongs to (111 and 54
// the Spanish, 31, 55 and 51 the English, any other the German); invalid
// where the build names no host for it.
QUrl endpoint();
QUrl endpointForLanguage(int language);

// The bounds of the update action's request in milliseconds, the checker's
// own: the request gives up after this long without data, and after the
// total in any case.
int idleTimeout();
int totalTimeout();

// The start-up's check: with an update server, starts the checker with "-s"
// through the given process object (which ends it with itself); false when
// nothing was started.
bool startAtStartup(QProcess &process);

// Sets program (absolute path beside kvxdesk), arguments, working directory
// and input of the checker; false when it is not installed.
bool prepareChecker(QProcess &process, const QStringList &arguments);

} // namespace KVXUpdateCheck

#endif // KVXUPDATECHECK_H
