// Which files beside a document are the program's to remove: the rule over
// owner, names, file type and the program's mark, and the clean-up of
// leftover copies that follows it on real files.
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

Q_DECLARE_METATYPE(KVXFileOwnership::KeepBy)

class TstFileOwnership : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void leftoversOfOthersStay_data();
    void leftoversOfOthersStay();
};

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
    const QString marked = QStringLiteral("~Bau.wj2.~kvxdesk-a1B2c3.tmp");
    const QString plain = QStringLiteral("~Bau.wj2.notiz1.tmp");
    QTest::newRow("own plain file, one name, marked")
        << true << 1 << int(S_IFREG) << marked << true << true << true << K::Rename;
    QTest::newRow("own plain file, one name, the user's name")
        << true << 1 << int(S_IFREG) << plain << true << true << false << K::Rename;
    QTest::newRow("another account's file, readable")
        << false << 1 << int(S_IFREG) << marked << true << false << false << K::Copy;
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
    QTest::newRow("own folder") << true << 2 << int(S_IFDIR) << marked << true << false << false
                                << K::Rename;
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
    file.close();
    const QByteArray name = QFile::encodeName(leftover);
    if (what == QLatin1String("own")) {
        QVERIFY(QFile::copy(other, leftover));
    } else if (what == QLatin1String("hardlink")) {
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

    KVXFileCopy::removeStaleTemporaries(target);

    struct stat info;
    QCOMPARE(::lstat(name.constData(), &info) != 0, removed);
    QVERIFY(QFile::exists(other));
}

KVX_TEST_MAIN(TstFileOwnership, KvxTest::DocumentApp)
#include "tst_fileownership.moc"
