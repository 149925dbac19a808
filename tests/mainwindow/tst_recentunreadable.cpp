// A recent document that this user may not read, as an ordinary user meets
// it (root reads through every mode): the menu entry says the file cannot be
// read, and the document that is open stays open with its unsaved work.
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/ordinaryuser.h"
#include "tests/common/testservices.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TstRecentUnreadable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void unreadableRecentFile_data();
    void unreadableRecentFile();
};

void TstRecentUnreadable::initTestCase()
{
    QVERIFY2(geteuid() != 0, "root reads through every mode");
}

void TstRecentUnreadable::init()
{
    QSettings().clear();
    clearDocumentModified();
}

void TstRecentUnreadable::unreadableRecentFile_data()
{
    QTest::addColumn<QString>("locked"); // "folder" or "file"
    QTest::addColumn<int>("permissions");

    const int readWrite = int(QFile::ReadOwner | QFile::WriteOwner);
    QTest::newRow("folder mode 000") << "folder" << 0;
    QTest::newRow("folder readable, not searchable") << "folder" << readWrite;
    QTest::newRow("file mode 000") << "file" << 0;
}

void TstRecentUnreadable::unreadableRecentFile()
{
    QFETCH(QString, locked);
    QFETCH(int, permissions);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Archiv")));
    const auto make = [](const QString &path) { return KvxTest::savedDocument(path); };
    const QString open
        = KvxTest::copyOfDocument(dir.filePath(QStringLiteral("offen.wj2")), "plain", make);
    const QString recent
        = KvxTest::copyOfDocument(dir.filePath(QStringLiteral("Archiv/alt.wj2")), "plain", make);
    QVERIFY(!open.isEmpty() && !recent.isEmpty());

    KVXMessage::Recorder recorder(QMessageBox::Yes);
    {
        KVXMainWindow window;
        QCOMPARE(window.openDocument(recent, false, true), KVXMainWindow::DocumentResult::Done);
        QCOMPARE(window.openDocument(open, false, true), KVXMainWindow::DocumentResult::Done);
        QCOMPARE(window.recentFileList(), (QStringList { open, recent }));
        markDocumentModified(); // unsaved work in the open document

        const QString target
            = locked == QLatin1String("folder") ? QFileInfo(recent).absolutePath() : recent;
        QVERIFY(QFile::setPermissions(target, QFile::Permissions(permissions)));
        QVERIFY(!QFileInfo(recent).isReadable());

        auto *menu = window.findChild<QMenu *>(QStringLiteral("menuFileRecent"));
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(1)->data().toString(), recent);
        menu->actions().at(1)->trigger();

        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(recorder.requests().size(), 1); // no save question before it
        QCOMPARE(recorder.requests().first().icon, QMessageBox::Critical);
        QCOMPARE(recorder.lastText(),
                 QStringLiteral("Die Datei\n%1\nkann nicht gelesen werden.")
                     .arg(QDir::toNativeSeparators(recent)));
        QCOMPARE(window.documentFilePath(), open);
        QVERIFY(window.document()->state_valid());
        QVERIFY(!window.document()->state_new());
        QVERIFY(KVXDocumentModified::isMarked());
        QVERIFY(QFileInfo::exists(open + QStringLiteral(".workingcopy")));
        QCOMPARE(window.recentFileList(), (QStringList { open, recent }));

        clearDocumentModified();
        QVERIFY(window.closeDocument(false));
    }
}

int main(int argc, char *argv[])
{
    QTEST_SET_MAIN_SOURCE_PATH
    KvxTest::becomeOrdinaryUser(argv);
    return KvxTest::runTest<TstRecentUnreadable>(argc, argv, KvxTest::DocumentApp, nullptr,
                                                 &KVXServices::install);
}

#include "tst_recentunreadable.moc"
