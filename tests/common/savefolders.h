#ifndef KVX_TESTS_SAVEFOLDERS_H
#define KVX_TESTS_SAVEFOLDERS_H

// The user's own document "mine.wj2" in a folder with or without hard links,
// and what the save tests read back from the files beside it. Brings in
// nohardlinks.h, so it too belongs in one file of a test program only.

#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/nohardlinks.h"
#include "tests/common/sqlitefile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace KvxTest {

// Whether the program ran and ended with 0 (cp, mv as a user runs them).
inline bool runsCleanly(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// The files beside "mine.wj2" whose name says they keep another state of it.
inline QStringList keptStates(const QString &folder)
{
    return QDir(folder).entryList(
        { QStringLiteral("mine (Dateistand *).wj2"), QStringLiteral("mine (Dateistand *).*.wj2") },
        QDir::Files);
}

// The folder of a row's documents below root: "ext4" with hard links, or
// "usb" where there are none and the save takes its other path.
inline QString saveFolder(const QTemporaryDir &root, bool withLinks)
{
    const QString path = root.filePath(withLinks ? QStringLiteral("ext4") : QStringLiteral("usb"));
    QDir().mkpath(path);
    if (!withLinks)
        NoHardLinks::setRoot(path);
    return path;
}

// The user's document at file: project "Eigen", two reports. The path, or
// an empty string when it could not be made.
inline QString ownDocument(const QString &file)
{
    return copyOfDocument(file, QStringLiteral("eigen"), [](const QString &p) {
        return savedDocument(p, 2, QStringLiteral("Eigen"));
    });
}

// The user's document made at file, opened, and the user's change made in
// it (project "Meine Arbeit").
inline bool openWithWork(ShownDocument &document, const QString &file)
{
    return !ownDocument(file).isEmpty() && document.open(file).isOk()
        && document.modelKvx()->setDataById(1, QStringLiteral("name"),
                                            QStringLiteral("Meine Arbeit"))
        && document.modelKvx()->submitAll();
}

} // namespace KvxTest

#endif // KVX_TESTS_SAVEFOLDERS_H
