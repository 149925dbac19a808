#ifndef KVX_TESTS_DROPBOXHOME_H
#define KVX_TESTS_DROPBOXHOME_H

#include "core/kvxdocumentmodified.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "exchange/kvxdropboxsync.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlrows.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace KvxTest {

// A home folder of the test's own whose host.db names a Dropbox folder beside
// it, with the program's app folder and a folder for local documents. The
// Dropbox tests of the exchange class and of the window share it; each
// test's init() calls setUpDropboxHome() and its cleanup() tearDownDropboxHome().
// Beside it, what those tests read back: file times, the project a file holds
// and the boxes shown.
class DropboxHome
{
protected:
    void setUpDropboxHome()
    {
        QSettings().clear();
        clearDocumentModified();
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_home = qgetenv("HOME");
        const QString home = m_dir->filePath(QStringLiteral("home"));
        m_dropbox = m_dir->filePath(QStringLiteral("Dropbox"));
        m_appFolder = m_dropbox + QStringLiteral("/Apps/Tarnholm");
        m_docs = m_dir->filePath(QStringLiteral("docs"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/.dropbox")));
        QVERIFY(QDir().mkpath(m_appFolder));
        QVERIFY(QDir().mkpath(m_docs));
        qputenv("HOME", QFile::encodeName(home));
        writeHostDb(m_dropbox.toUtf8().toBase64());
        m_base = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 86400);
    }

    void tearDownDropboxHome()
    {
        kvxHooks().fileCopyFault = nullptr;
        qputenv("HOME", m_home);
        if (m_dir)
            m_dir->setAutoRemove(!QTest::currentTestFailed());
        delete m_dir;
        m_dir = nullptr;
        clearDocumentModified();
        QSettings().clear();
    }

    void writeHostDb(const QByteArray &secondLine, bool withSecondLine = true)
    {
        writeHostDbIn(m_dir->filePath(QStringLiteral("home")), secondLine, withSecondLine);
    }

    // The home folder of another account (on another PC) whose host.db names
    // the same Dropbox folder.
    void makeAccountHome(const QString &home)
    {
        QVERIFY(QDir().mkpath(home + QStringLiteral("/.dropbox")));
        writeHostDbIn(home, m_dropbox.toUtf8().toBase64());
    }

    static void writeHostDbIn(const QString &home, const QByteArray &secondLine,
                              bool withSecondLine = true)
    {
        QFile file(home + QStringLiteral("/.dropbox/host.db"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("0123456789abcdef0123456789abcdef\n");
        if (withSecondLine)
            file.write(secondLine + '\n');
    }

    QString document(const QString &name, const QString &projectName = QStringLiteral("Alt"))
    {
        return savedDocument(m_docs + QLatin1Char('/') + name, 1, projectName);
    }

    QString appPath(const QString &name) const { return m_appFolder + QLatin1Char('/') + name; }

    // The stored sync list, as an earlier run of the program left it.
    static void storeSyncList(const QList<KVXSyncFileRecord> &records)
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("syncFileList"));
        settings.beginWriteArray(QStringLiteral("syncFiles"), records.size());
        for (int i = 0; i < records.size(); ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("filePath"), records.at(i).filePath);
            if (records.at(i).lastSync.isValid())
                settings.setValue(QStringLiteral("lastSync"), records.at(i).lastSync);
        }
        settings.endArray();
        settings.endGroup();
    }

    // A file's modification time as `stat -c %Y` gives it.
    static qint64 statSeconds(const QString &path)
    {
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return -1;
        return qint64(info.st_mtim.tv_sec);
    }

    static bool setTime(const QString &path, const QDateTime &time)
    {
        QFile file(path);
        return file.open(QIODevice::ReadWrite)
            && file.setFileTime(time, QFileDevice::FileModificationTime);
    }

    // The project name a document file holds, read as any SQLite reader
    // would; nothing where there is no file.
    static QString projectNameInFile(const QString &path)
    {
        if (!QFileInfo::exists(path))
            return QString();
        return fileRows(path, QStringLiteral("SELECT name FROM kvx WHERE id = 1")).value(0);
    }

    static bool allPlainText(const KVXMessage::Recorder &boxes)
    {
        for (const KVXMessage::Request &request : boxes.requests()) {
            if (request.textFormat != Qt::PlainText)
                return false;
        }
        return true;
    }

    // Two PCs, A and B: each an account of its own (home folder "homeA",
    // "homeB") whose host.db names the one Dropbox folder, with a folder of
    // its own for documents ("pcA", "pcB"). Called after setUpDropboxHome();
    // tearDownTwoPcs() gives the settings their folder back before
    // tearDownDropboxHome().
    void setUpTwoPcs()
    {
        m_settingsRoot = QFileInfo(QFileInfo(QSettings().fileName()).absolutePath()).absolutePath();
        for (const QString &pc : { QStringLiteral("A"), QStringLiteral("B") }) {
            makeAccountHome(m_dir->filePath(QStringLiteral("home") + pc));
            QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("pc") + pc)));
        }
    }

    void tearDownTwoPcs()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsRoot);
    }

    // The program runs as the account of that PC from here on.
    void use(const QString &pc)
    {
        const QString home = m_dir->filePath(QStringLiteral("home") + pc);
        qputenv("HOME", QFile::encodeName(home));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           home + QStringLiteral("/.config"));
    }

    // A saved document of that many reports put in place under path at once,
    // as a sync client puts a file.
    bool place(const QString &path, int reportCount, const QString &projectName)
    {
        const QString made = m_dir->filePath(QStringLiteral("made.wj2"));
        QFile::remove(made);
        if (savedDocument(made, reportCount, projectName).isEmpty())
            return false;
        QFile::remove(path);
        return QFile::rename(made, path);
    }

    static QString texts(const KVXMessage::Recorder &boxes)
    {
        QStringList all;
        for (const KVXMessage::Request &request : boxes.requests())
            all << request.title + QStringLiteral(": ") + request.text;
        return all.join(QStringLiteral("\n---\n"));
    }

    QTemporaryDir *m_dir = nullptr;
    QByteArray m_home;
    QString m_dropbox;
    QString m_appFolder;
    QString m_docs;
    QDateTime m_base;
    QString m_settingsRoot;
};

} // namespace KvxTest

#endif // KVX_TESTS_DROPBOXHOME_H
