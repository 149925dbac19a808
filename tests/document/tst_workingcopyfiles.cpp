// What open makes of the working copy's name in each state a folder can be
// in: nothing there yet, a copy a run left, a copy a killed open was still
// placing, a damaged or empty copy, a file that is not the program's under
// the name, and a folder that takes no new file.
#include "core/kvxmessage.h"
#include "document/kvxworkingcopyfiles.h"
#include "tests/common/documentfixture.h"
#include "tests/common/folderseams.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <unistd.h>

namespace {
namespace Files = KVXWorkingCopyFiles;
namespace Seams = KvxTest::FolderSeams;

// Reads the name straight from the database file, without the program's document classes.
// folderStates uses it to tell a working copy made from the document ("Stand 0") from one that was
// found and taken up ("Arbeit").
QString projectName(const QString &file)
{
    return KvxTest::sqlite(file, QStringLiteral("SELECT name FROM kvx WHERE id = 1"));
}

// Gives a closed database file another project name, so that it stays a whole database but can be
// told from the document it was copied from. The name is pasted into the SQL between single
// quotes, so it must not hold one itself.
bool changeName(const QString &file, const char *name)
{
    sqlite3 *db = nullptr;
    const QByteArray sql = QByteArray("UPDATE kvx SET name = '") + name + "' WHERE id = 1";
    // Without SQLITE_OPEN_CREATE a missing file makes the open fail, instead of leaving a new
    // empty database under the working copy's name.
    const bool ok = sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
            == SQLITE_OK
        && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Runs after a failed open too: SQLite usually hands out a handle even then, and closing a
    // null one does nothing.
    sqlite3_close(db);
    return ok;
}

// Replaces what the file held, since WriteOnly alone truncates. An empty array succeeds as well:
// write returns 0, which equals its size, and the file is left with no bytes.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

// Runs one call of takeDocumentWorkingCopy for each state of the folder. A row of
// folderStates_data names the state and what must come of it; folderStates saves a document,
// plants the state beside it, makes the call and compares the result, the notices and the files
// left. The folder seams are shared by the whole process, so they are reset around each row.
class TstWorkingCopyFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void folderStates_data();
    void folderStates();

private:
    // Owned by the test object: made in init and deleted in cleanup, so each row gets a folder of
    // its own.
    QTemporaryDir *m_dir = nullptr;
};

void TstWorkingCopyFiles::init()
{
    Seams::reset();
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

// Also runs when a check ended folderStates early, before its own reset of the seams. The seams go
// back first, so that a folder made to look read-only does not stand in the way of its removal;
// after a failed row the folder is kept to be looked at.
void TstWorkingCopyFiles::cleanup()
{
    Seams::reset();
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstWorkingCopyFiles::folderStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("taking");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("holds"); // project name in the working copy; empty: none
    QTest::addColumn<QString>("aside"); // suffix the found name was kept under
    QTest::addColumn<int>("told"); // notices to the user
    // Held as int, as the column is, so the enum needs no registered meta type.
    const int taken = int(Files::Taking::Taken);
    QTest::newRow("fresh folder") << "fresh" << taken << true << "Stand 0"
                                  << "" << 0;
    QTest::newRow("working copy a run left") << "left" << taken << false << "Arbeit"
                                             << "" << 0;
    // The planted copy holds "Arbeit" just as in the row above, yet "Stand 0" is expected: a copy
    // that still has its temporary name as well is dropped and made again from the document.
    QTest::newRow("copy a killed open was placing") << "half placed" << taken << true << "Stand 0"
                                                    << "" << 0;
    QTest::newRow("damaged working copy") << "damaged" << taken << true << "Stand 0"
                                          << ".damaged" << 1;
    // Unlike the damaged copy, an empty one holds nothing worth keeping, so it is replaced with no
    // file set aside and no notice.
    QTest::newRow("empty working copy") << "empty" << taken << true << "Stand 0"
                                        << "" << 0;
    QTest::newRow("second name of another file under the name")
        << "hard link" << taken << true << "Stand 0"
        << ".linked" << 1;
    QTest::newRow("symbolic link under the name")
        << "symbolic link" << int(Files::Taking::NotPlain) << false << ""
        << "" << 0;
    QTest::newRow("read-only folder") << "read-only" << int(Files::Taking::Refused) << false << ""
                                      << "" << 0;
}

void TstWorkingCopyFiles::folderStates()
{
    QFETCH(QString, state);
    QFETCH(int, taking);
    QFETCH(bool, created);
    QFETCH(QString, holds);
    QFETCH(QString, aside);
    QFETCH(int, told);
    const QString file = KvxTest::copyOfDocument(
        m_dir->filePath(QStringLiteral("p.wj2")), QStringLiteral("p"), [](const QString &made) {
            return KvxTest::savedDocument(made, 2, QStringLiteral("Stand 0"));
        });
    QVERIFY(!file.isEmpty());
    const QString workingCopy = file + QStringLiteral(".workingcopy");
    const QString other = m_dir->filePath(QStringLiteral("other.wj2"));
    // The mark, sixteen hexadecimal digits and ".part" make up the temporary name a copy has while
    // it is being placed.
    const QString part
        = workingCopy + QLatin1String(Files::PartMark) + QStringLiteral("0123456789abcdef.part");
    // Both states start from the same changed copy; only the second hard link, under the temporary
    // name, sets "half placed" apart from "left".
    if (state == QLatin1String("left") || state == QLatin1String("half placed")) {
        QVERIFY(QFile::copy(file, workingCopy));
        QVERIFY(changeName(workingCopy, "Arbeit"));
        QCOMPARE(projectName(workingCopy), QStringLiteral("Arbeit"));
        if (state == QLatin1String("half placed"))
            QCOMPARE(::link(QFile::encodeName(workingCopy).constData(),
                            QFile::encodeName(part).constData()),
                     0);
    } else if (state == QLatin1String("damaged")) {
        // A SQLite database begins with a fixed header text, so a file of nothing but x cannot be
        // read as one.
        QVERIFY(writeFile(workingCopy, QByteArray(8192, 'x')));
    } else if (state == QLatin1String("empty")) {
        QVERIFY(writeFile(workingCopy, QByteArray()));
    } else if (state == QLatin1String("hard link")) {
        // After the link both names lead to the same file, so a write through the working copy's
        // name would change other.wj2 too. The hash taken below would show it.
        QVERIFY(QFile::copy(file, other));
        QCOMPARE(::link(QFile::encodeName(other).constData(),
                        QFile::encodeName(workingCopy).constData()),
                 0);
    } else if (state == QLatin1String("symbolic link")) {
        QVERIFY(QFile::copy(file, other));
        QVERIFY(QFile::link(other, workingCopy));
    } else if (state == QLatin1String("read-only")) {
        Seams::setRoot(Seams::readOnlyRoot(), m_dir->path());
    }
    const QByteArray otherBefore = QFile::exists(other) ? KvxTest::fileHash(other) : QByteArray();
    // Taken after the state is planted, so that the rows with no working copy to expect can
    // require the folder to be exactly as the call found it. QDir::System also lists links whose
    // target is missing.
    const QStringList before
        = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMessage::WindowUser user;
    int fd = -1;
    bool made = false;
    QString why;
    const Files::Taking result
        = Files::takeDocumentWorkingCopy(file, workingCopy, user, &fd, &made, &why);
    // The descriptor handed out is the caller's to close. It starts at -1, so nothing is closed
    // where the call gave none.
    if (fd >= 0)
        ::close(fd);
    Seams::reset();

    QCOMPARE(int(result), taking);
    QCOMPARE(made, created);
    QCOMPARE(boxes.requests().size(), told);
    // Rows that name no project are the symbolic link and the read-only folder: there the call
    // must neither add, remove nor rename a file.
    if (!holds.isEmpty())
        QCOMPARE(projectName(workingCopy), holds);
    else
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
    if (result == Files::Taking::Refused)
        QVERIFY2(why.contains(QStringLiteral("kann nicht geschrieben werden")), qPrintable(why));
    // What was under the name, when it was not taken up, is kept as it was.
    if (!aside.isEmpty()) {
        QVERIFY(QFileInfo::exists(workingCopy + aside));
        QVERIFY(
            boxes.requests().first().text.contains(QDir::toNativeSeparators(workingCopy + aside)));
    }
    if (!otherBefore.isEmpty())
        QCOMPARE(KvxTest::fileHash(other), otherBefore);
    // Nothing of the placing stays beside the document.
    QVERIFY(!QFileInfo::exists(part));
    // Looks for the mark with anything around it, because a copy made by the call itself would
    // have other digits than the planted name.
    const QStringList parts = QDir(m_dir->path())
                                  .entryList({ QStringLiteral("*") + QLatin1String(Files::PartMark)
                                               + QLatin1Char('*') },
                                             QDir::Files | QDir::Hidden | QDir::System);
    QVERIFY2(parts.isEmpty(), qPrintable(parts.join(QLatin1Char(' '))));
}

KVX_TEST_MAIN(TstWorkingCopyFiles, KvxTest::DocumentApp)
#include "tst_workingcopyfiles.moc"
