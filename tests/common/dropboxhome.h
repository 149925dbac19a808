#ifndef KVX_TESTS_DROPBOXHOME_H
#define KVX_TESTS_DROPBOXHOME_H

#include "core/kvxdocumentmodified.h"
#include "core/kvxhooks.h"
#include "exchange/kvxdropboxsync.h"
#include "tests/common/documentfixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace KvxTest {

// A home folder of the test's own whose host.db names a Dropbox folder beside
// it, with the program's app folder and a folder for local documents. The
// Dropbox tests of the exchange class and of the window share it; each
// test's init() calls setUpDropboxHome() and its cleanup() tearDownDropboxHome().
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
        QFile file(m_dir->filePath(QStringLiteral("home/.dropbox/host.db")));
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

    QTemporaryDir *m_dir = nullptr;
    QByteArray m_home;
    QString m_dropbox;
    QString m_appFolder;
    QString m_docs;
    QDateTime m_base;
};

} // namespace KvxTest

#endif // KVX_TESTS_DROPBOXHOME_H
