// Which files beside a document are the program's to remove: the rule over
// owner, names, file type and the program's mark, the rules that differ from
// it where a file is found for another reason, and the clean-up of leftover
// copies and the throwing away of a left working copy that follow them on
// real files.
#include "document/kvxdocument.h"
#include "document/kvxfilecopy.h"
#include "document/kvxfileownership.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes KeepBy known to Qt's metatype system, through which test data travels, so rule_data() can
// have a column of this type and rule() can compare against it.
Q_DECLARE_METATYPE(KVXFileOwnership::KeepBy)

class TstFileOwnership : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data: the data slot fills the
    // table, then the test slot runs once per row.
    void rule_data();
    void rule();
    void rulesForOtherFinds_data();
    void rulesForOtherFinds();
    void leftoversOfOthersStay_data();
    void leftoversOfOthersStay();
    void discardedWorkingCopyIsOnlyTheUsersOwn_data();
    void discardedWorkingCopyIsOnlyTheUsersOwn();
};

// The first five columns are input, the last three the expected answers. The first row is the one
// where a leftover may be removed; the later rows change owner, link count, type or name, so a
// wrong answer points to the condition that broke.
void TstFileOwnership::rule_data()
{
    QTest::addColumn<bool>("ours"); // owner is the running user
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("type"); // S_IF… bits
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("mayRemove");
    QTest::addColumn<bool>("mayRemoveLeftover");
    QTest::addColumn<KVXFileOwnership::KeepBy>("keepBy");

    using K = KVXFileOwnership::KeepBy;
    // Both names start with "~Bau.wj2." and end in six characters and ".tmp"; the mark "~kvxdesk-"
    // is what tells them apart. A rule that looked only at the shape of the name would take the
    // user's file for a leftover.
    const QString marked = QStringLiteral("~Bau.wj2.~kvxdesk-a1B2c3.tmp");
    const QString plain = QStringLiteral("~Bau.wj2.notiz1.tmp");
    QTest::newRow("own plain file, one name, marked")
        << true << 1 << int(S_IFREG) << marked << true << true << true << K::Rename;
    QTest::newRow("own plain file, one name, the user's name")
        << true << 1 << int(S_IFREG) << plain << true << true << false << K::Rename;
    QTest::newRow("another account's file, readable")
        << false << 1 << int(S_IFREG) << marked << true << false << false << K::Copy;
    // Same stat data as the row before, yet Rename instead of Copy: a file that cannot be read
    // cannot be copied, so moving it aside is the way left to keep it.
    QTest::newRow("another account's file, not readable")
        << false << 1 << int(S_IFREG) << marked << false << false << false << K::Rename;
    QTest::newRow("another account's file with a second name")
        << false << 2 << int(S_IFREG) << marked << true << false << false << K::Copy;
    QTest::newRow("own file with a second name")
        << true << 2 << int(S_IFREG) << marked << true << false << false << K::Rename;
    QTest::newRow("own symbolic link")
        << true << 1 << int(S_IFLNK) << marked << true << false << false << K::Rename;
    QTest::newRow("own FIFO") << true << 1 << int(S_IFIFO) << marked << true << false << false
                              << K::Rename;
    QTest::newRow("another account's FIFO")
        << false << 1 << int(S_IFIFO) << marked << true << false << false << K::Rename;
    // A folder usually has at least two links, its own name and its "." entry, hence the 2 here.
    QTest::newRow("own folder") << true << 2 << int(S_IFDIR) << marked << true << false << false
                                << K::Rename;
    // A near miss of the mark: "wj2~kvxdesk-" instead of "wj2.~kvxdesk-". mayRemove still says yes
    // because it is not given the name; only the leftover rule turns the file down.
    QTest::newRow("own plain file, the mark without its dot")
        << true << 1 << int(S_IFREG) << QStringLiteral("~Bau.wj2~kvxdesk-a1B2c3.tmp") << true
        << true << false << K::Rename;
    QTest::newRow("own plain file, the mark without its dash")
        << true << 1 << int(S_IFREG) << QStringLiteral("~Bau.wj2.~kvxdeska1B2c3.tmp") << true
        << true << false << K::Rename;
}

// A file found under a name only the program makes, a side file of a
// replaced database, a working copy to take up or throw away, and the
// document a save replaces are each judged by a rule of their own.
void TstFileOwnership::rulesForOtherFinds_data()
{
    QTest::addColumn<bool>("ours");
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ownName");
    QTest::addColumn<bool>("staleSideFile");
    QTest::addColumn<bool>("takeUp");
    QTest::addColumn<bool>("discard");
    QTest::addColumn<bool>("replaceDocument");

    const int plain = int(S_IFREG);
    QTest::newRow("own plain file, one name")
        << true << 1 << plain << true << true << true << true << true;
    // Older versions kept the newest backup as a second name of the document.
    QTest::newRow("own plain file, second name")
        << true << 2 << plain << true << true << true << false << true;
    // Another owner rules out removing by name, taking up and discarding, but not clearing a stale
    // side file or replacing the document on a save.
    QTest::newRow("another account's plain file")
        << false << 1 << plain << false << true << false << false << true;
    QTest::newRow("another account's plain file, second name")
        << false << 2 << plain << false << true << false << false << true;
    // The link is judged as itself, not by what it leads to: it may be discarded or cleared as a
    // side file, but not taken up as a working copy or replaced as a document. The next row
    // expects the same for another owner, so ownership does not count for links here.
    QTest::newRow("own symbolic link")
        << true << 1 << int(S_IFLNK) << false << true << false << true << false;
    QTest::newRow("another account's symbolic link")
        << false << 1 << int(S_IFLNK) << false << true << false << true << false;
    QTest::newRow("own FIFO") << true << 1 << int(S_IFIFO) << false << true << false << true
                              << false;
    QTest::newRow("another account's FIFO")
        << false << 1 << int(S_IFIFO) << false << true << false << true << false;
    // A folder is refused by all five rules, whoever owns it.
    QTest::newRow("own folder") << true << 2 << int(S_IFDIR) << false << false << false << false
                                << false;
    QTest::newRow("another account's folder")
        << false << 2 << int(S_IFDIR) << false << false << false << false << false;
}

void TstFileOwnership::rulesForOtherFinds()
{
    QFETCH(bool, ours);
    QFETCH(int, links);
    QFETCH(int, type);
    struct stat info = {};
    // The stat data is made up in memory, so rows about another account need neither root nor a
    // real file; any user id other than the effective one will do.
    info.st_uid = ours ? ::geteuid() : ::geteuid() + 1;
    info.st_nlink = nlink_t(links);
    info.st_mode = mode_t(type) | 0644;
    // QTEST compares the result with the named column of the current row and leaves the function
    // on a mismatch, so later rules are not checked for a row that has failed.
    QTEST(KVXFileOwnership::mayRemoveOwnName(info), "ownName");
    QTEST(KVXFileOwnership::mayRemoveStaleSideFile(info), "staleSideFile");
    QTEST(KVXFileOwnership::mayTakeUpWorkingCopy(info), "takeUp");
    QTEST(KVXFileOwnership::mayDiscardLeftWorkingCopy(info), "discard");
    QTEST(KVXFileOwnership::mayReplaceDocument(info), "replaceDocument");
}

void TstFileOwnership::rule()
{
    QFETCH(bool, ours);
    QFETCH(int, links);
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(bool, readable);
    struct stat info = {};
    info.st_uid = ours ? ::geteuid() : ::geteuid() + 1;
    info.st_nlink = nlink_t(links);
    // The permission bits are 0644 in every row, also in the unreadable one. Readability reaches
    // keepBy only as its own argument, not through the mode.
    info.st_mode = mode_t(type) | 0644;
    QTEST(KVXFileOwnership::mayRemove(info), "mayRemove");
    QTEST(KVXFileOwnership::mayRemoveLeftover(info, name), "mayRemoveLeftover");
    QTEST(KVXFileOwnership::keepBy(info, readable), "keepBy");
}

// Copies cut short leave marked temporaries beside their target, which the
// next copy clears away; a marked name that another account's file, a
// second name of another file or a FIFO holds is not the program's leftover.
void TstFileOwnership::leftoversOfOthersStay_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("removed");
    QTest::newRow("own leftover") << "own" << true;
    QTest::newRow("second name of the user's document") << "hardlink" << false;
    QTest::newRow("owned by nobody") << "nobody" << false;
    QTest::newRow("a FIFO") << "fifo" << false;
}

void TstFileOwnership::leftoversOfOthersStay()
{
    QFETCH(QString, what);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Bau.wj2"));
    const QString leftover = dir.filePath(QStringLiteral("~Bau.wj2.~kvxdesk-a1B2c3.tmp"));
    const QString other = dir.filePath(QStringLiteral("Notizen.wj2"));
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("Inhalt") == 6);
    // Closing flushes QFile's buffer; without it the copy below could be made from a file that is
    // still empty.
    file.close();
    const QByteArray name = QFile::encodeName(leftover);
    if (what == QLatin1String("own")) {
        QVERIFY(QFile::copy(other, leftover));
    } else if (what == QLatin1String("hardlink")) {
        // Owner, type and marked name all fit a leftover here; the link count of 2 is the one
        // thing that gives away the second name.
        QVERIFY(::link(QFile::encodeName(other).constData(), name.constData()) == 0);
    } else if (what == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else {
        if (::geteuid() != 0)
            QSKIP("handing a file to nobody needs root");
        const struct passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        QVERIFY(QFile::copy(other, leftover));
        QVERIFY(::chown(name.constData(), nobody->pw_uid, nobody->pw_gid) == 0);
    }

    // Only the target's path is needed to find its temporaries; Bau.wj2 itself does not exist in
    // this test.
    KVXFileCopy::removeStaleTemporaries(target);

    struct stat info;
    // lstat fails once the name is gone, so "!= 0" means removed. It looks at the entry itself and
    // does not open it, which on a FIFO could block.
    QCOMPARE(::lstat(name.constData(), &info) != 0, removed);
    QVERIFY(QFile::exists(other));
}

// The user chose to throw away what a run left under the working copy's
// name: only the user's own copy goes, never another account's work or a
// second name of another file; a link goes as a link.
void TstFileOwnership::discardedWorkingCopyIsOnlyTheUsersOwn_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("discarded");
    QTest::newRow("own copy") << "own" << true;
    QTest::newRow("owned by nobody") << "nobody" << false;
    QTest::newRow("second name of another document") << "hardlink" << false;
    // Unlike a hard link, a symbolic link can go without touching the other document's data or
    // link count.
    QTest::newRow("a link to another document") << "symlink" << true;
    // A FIFO holds no saved work, so it may go here, although the clean-up of leftovers above
    // leaves one in place.
    QTest::newRow("a FIFO") << "fifo" << true;
    QTest::newRow("a folder") << "folder" << false;
}

void TstFileOwnership::discardedWorkingCopyIsOnlyTheUsersOwn()
{
    QFETCH(QString, what);
    QFETCH(bool, discarded);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString document = dir.filePath(QStringLiteral("Bau.wj2"));
    const QString other = dir.filePath(QStringLiteral("Notizen.wj2"));
    // The QFile lives inside the loop, so each file is flushed and closed before the steps below
    // copy or link it.
    for (const QString &path : { document, other }) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("Inhalt") == 6);
    }
    const QString workingCopy = document + QStringLiteral(".workingcopy");
    const QByteArray name = QFile::encodeName(workingCopy);
    if (what == QLatin1String("own") || what == QLatin1String("nobody")) {
        QVERIFY(QFile::copy(other, workingCopy));
    } else if (what == QLatin1String("hardlink")) {
        QVERIFY(::link(QFile::encodeName(other).constData(), name.constData()) == 0);
    } else if (what == QLatin1String("symlink")) {
        QVERIFY(::symlink(QFile::encodeName(other).constData(), name.constData()) == 0);
    } else if (what == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else {
        QVERIFY(QDir().mkdir(workingCopy));
    }
    // Ownership is handed over after the copy exists, and only root may do that; for other users
    // the row is skipped, not failed.
    if (what == QLatin1String("nobody")) {
        if (::geteuid() != 0)
            QSKIP("handing a file to nobody needs root");
        const struct passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        QVERIFY(::chown(name.constData(), nobody->pw_uid, nobody->pw_gid) == 0);
    }

    // The call gets the document's path, not the working copy's, and must report what really
    // happened: the lstat below checks the returned value against the folder.
    QCOMPARE(KVXDocument::discardLeftWorkingCopy(document), discarded);

    struct stat info;
    QCOMPARE(::lstat(name.constData(), &info) != 0, discarded);
    // Still six bytes: neither the hard link nor the symbolic link may lead the discarding to
    // empty or delete the document behind it.
    QCOMPARE(QFile(other).size(), qint64(6));
    QVERIFY(QFile::exists(document));
}

KVX_TEST_MAIN(TstFileOwnership, KvxTest::DocumentApp)
#include "tst_fileownership.moc"
