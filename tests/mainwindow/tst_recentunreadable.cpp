// A recent document that cannot be opened: one this user may not read, as
// an ordinary user meets it (root reads through every mode), one that is
// gone, or one another program holds open. The menu entry says why, and the
// document that is open stays open with its unsaved work.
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

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class TstRecentUnreadable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void unreadableRecentFile_data();
    void unreadableRecentFile();
    void refusedRecentFile_data();
    void refusedRecentFile();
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

void TstRecentUnreadable::refusedRecentFile_data()
{
    QTest::addColumn<QString>("refused"); // "file", "folder", "in use" or "" for none
    QTest::addColumn<QString>("told");

    QTest::newRow("file deleted") << "file"
                                  << "Die Datei\n%1\nexistiert nicht.";
    QTest::newRow("folder gone") << "folder"
                                 << "Die Datei\n%1\nexistiert nicht.";
    QTest::newRow("open in another program")
        << "in use"
        << "Das Dokument\n%1\nist bereits in einem anderen Programm geöffnet.\nBitte schließen "
           "Sie es dort, bevor Sie es hier öffnen.";
}

// The user answers a save question with "Verwerfen", as the unlucky user
// did: no such question may come before the refusal.
void TstRecentUnreadable::refusedRecentFile()
{
    QFETCH(QString, refused);
    QFETCH(QString, told);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Archiv")));
    const auto make = [](const QString &path) { return KvxTest::savedDocument(path); };
    const QString open
        = KvxTest::copyOfDocument(dir.filePath(QStringLiteral("offen.wj2")), "plain", make);
    const QString recent
        = KvxTest::copyOfDocument(dir.filePath(QStringLiteral("Archiv/alt.wj2")), "plain", make);
    QVERIFY(!open.isEmpty() && !recent.isEmpty());

    KVXMessage::Recorder recorder(QMessageBox::Discard);
    KVXMainWindow window;
    QCOMPARE(window.openDocument(recent, false, true), KVXMainWindow::DocumentResult::Done);
    QCOMPARE(window.openDocument(open, false, true), KVXMainWindow::DocumentResult::Done);
    QCOMPARE(window.recentFileList(), (QStringList { open, recent }));
    markDocumentModified(); // unsaved work in the open document

    int held = -1;
    if (refused == QLatin1String("file")) {
        QVERIFY(QFile::remove(recent));
    } else if (refused == QLatin1String("folder")) {
        QVERIFY(QDir(QFileInfo(recent).absolutePath()).removeRecursively());
    } else {
        // The other program's lock on its working copy of the document.
        held = ::open(QFile::encodeName(recent + QStringLiteral(".workingcopy")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    }

    auto *menu = window.findChild<QMenu *>(QStringLiteral("menuFileRecent"));
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(1)->data().toString(), recent);
    menu->actions().at(1)->trigger();
    if (held >= 0)
        ::close(held);

    QCOMPARE(recorder.requests().size(), 1); // no save question before it
    QCOMPARE(recorder.requests().first().icon, QMessageBox::Critical);
    QCOMPARE(recorder.lastText(), told.arg(QDir::toNativeSeparators(recent)));
    QCOMPARE(window.documentFilePath(), open);
    QVERIFY(window.document()->state_valid());
    QVERIFY(!window.document()->state_new());
    QVERIFY(KVXDocumentModified::isMarked());
    QVERIFY(QFileInfo::exists(open + QStringLiteral(".workingcopy")));
    QCOMPARE(window.recentFileList(), (QStringList { open, recent }));

    // The open document itself, picked again, is not taken for another
    // program's: it is offered for saving and opened anew.
    recorder.clear();
    QCOMPARE(menu->actions().at(0)->data().toString(), open);
    recorder.setAnswer(QMessageBox::Discard);
    menu->actions().at(0)->trigger();
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Dokument geändert"));
    QCOMPARE(window.documentFilePath(), open);
    QVERIFY(window.document()->state_valid());

    clearDocumentModified();
    QVERIFY(window.closeDocument(false));
}

int main(int argc, char *argv[])
{
    QTEST_SET_MAIN_SOURCE_PATH
    KvxTest::becomeOrdinaryUser(argv);
    return KvxTest::runTest<TstRecentUnreadable>(argc, argv, KvxTest::DocumentApp, nullptr,
                                                 &KVXServices::install);
}

#include "tst_recentunreadable.moc"
