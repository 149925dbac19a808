// Every name the program gives a file of its own beside a document, made by
// the one owner of those names, is the program's own to every reader of
// names: the owner's answer, the attachment chooser's list and the sweep of
// what a copy cut short leaves. A reader with a rule of its own would keep
// a stale copy, or list a backup as a document to attach.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "platform/kvxownnames.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"
#include "widgets/kvxfilelineedit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

using namespace KVXOwnNames;

// A freeness that takes the n-th name offered: the first name, then the
// numbered ones.
IsFree nth(int n)
{
    auto offered = std::make_shared<int>(0);
    return [offered, n](const QString &) { return (*offered)++ == n; };
}

const QString Time = QStringLiteral("2026-12-13T09:30:00");

// The copies and states kept as documents beside the document at path, the
// first and two numbered ones of each.
QStringList documentsBeside(const QString &path)
{
    const QFileInfo document(path);
    const qint64 when = QDateTime::fromString(Time, Qt::ISODate).toSecsSinceEpoch();
    QStringList names;
    for (int n = 0; n < 3; ++n) {
        for (const KeptCopy copy : KeptCopies)
            names << keptCopyName(document.absolutePath(), document.fileName(), copy, nth(n));
        for (const KeptState state : KeptStates)
            names << keptStateName(path, state, when, nth(n));
    }
    return names;
}

// Every name of the program's own beside the document at path.
QStringList ownNamesBeside(const QString &path)
{
    const QString workingCopy = workingCopyName(path);
    QStringList files { workingCopy, parkedBackupName(path),
                        parkedSideName(backupName(path, 0), JournalSuffix) };
    for (int generation = 0; generation < 12; ++generation)
        files << backupName(path, generation);
    files << documentsBeside(path);
    for (int n = 0; n < 3; ++n) {
        for (const SetAside why : SetAsides)
            files << setAsideName(why == SetAside::ForeignSideFile ? workingCopy + JournalSuffix
                                                                   : workingCopy,
                                  why, nth(n));
    }
    QStringList names = files;
    names << path;
    // SQLite's side files of each, and of the document.
    for (const QString &file : qAsConst(names)) {
        for (const QLatin1String &suffix : SideFileSuffixes)
            files << file + suffix;
    }
    const QByteArray part = partName(QFile::encodeName(workingCopy), 0x0123456789abcdefull);
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    files << QFile::decodeName(part) << QFile::decodeName(placedNoteName(part))
          << QFile::decodeName(saveFileName(QFile::encodeName(path), 0xfedcba9876543210ull))
          << folder
            + QFile::decodeName(placingTemporaryName(QFile::encodeName(QFileInfo(path).fileName()),
                                                     4711, 0, hostName()))
          << copyTemporaryTemplate(path).replace(QStringLiteral("XXXXXX"),
                                                 QStringLiteral("Ab12Cd"));
    return files;
}

QString copyTemporaryOf(const QString &target)
{
    return copyTemporaryTemplate(target).replace(QStringLiteral("XXXXXX"),
                                                 QStringLiteral("Ab12Cd"));
}

bool writeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("halb") == 4;
}

} // namespace

class TstOwnNamesAgree : public QObject
{
    Q_OBJECT

private slots:
    void everyOwnNameIsOwnToEveryReader();
    void theSweepTakesTheCopiesOfEveryKeptDocument();
};

void TstOwnNamesAgree::everyOwnNameIsOwnToEveryReader()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = KvxTest::savedDocument(dir.filePath(QStringLiteral("Bau.wj2")));
    QVERIFY(!path.isEmpty());
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    KVXDocument document;
    QVERIFY(!KvxTest::shown(document.open(path)));
    KVXFileLineEdit field(&document, nullptr, false);
    field.chooseButton()->click();
    QCOMPARE(files.requests().size(), 1);
    const KVXFileDialog::HideRule hides = files.requests().first().hides;
    QVERIFY(hides);

    QStringList names = ownNamesBeside(path);
    QVERIFY(names.size() > 100);
    QCOMPARE(names.removeDuplicates(), 0);
    for (const QString &name : names) {
        QCOMPARE(QFileInfo(name).absolutePath(), dir.path());
        QVERIFY2(isOwnFileBeside(path, name), qPrintable(name));
        QVERIFY2(hides(name), qPrintable(name));
    }
    // The user's names beside them are listed.
    for (const QString &user :
         { QStringLiteral("Bau (Kopie).wj2"), QStringLiteral("Bau (Dateistand vom Montag).wj2"),
           QStringLiteral("Bau.wj2.alt.bak"), QStringLiteral("Bau.alt.wj2"),
           QStringLiteral("Bau.dropbox_backup.alt.wj2"),
           QStringLiteral("Bau.wj2.workingcopy.2.damaged") }) {
        QVERIFY2(!isOwnFileBeside(path, dir.filePath(user)), qPrintable(user));
        QVERIFY2(!hides(dir.filePath(user)), qPrintable(user));
    }
    QVERIFY(!KvxTest::shown(document.close()));
}

// A copy into a name of the program's beside the document, cut short by a
// kill, leaves its temporary: the next open takes it for every such name
// the owner makes, and for no name of the user's alike.
void TstOwnNamesAgree::theSweepTakesTheCopiesOfEveryKeptDocument()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = KvxTest::savedDocument(dir.filePath(QStringLiteral("Bau.wj2")));
    QVERIFY(!path.isEmpty());
    // The newest backup is copied where the document has more names.
    QStringList taken { copyTemporaryOf(backupName(path, 0)) };
    const QStringList kept = documentsBeside(path);
    for (const QString &document : kept) {
        taken << copyTemporaryOf(document);
        taken << copyTemporaryOf(document + JournalSuffix);
    }
    const QStringList stay { copyTemporaryOf(dir.filePath(QStringLiteral("Bau (Kopie).wj2"))),
                             copyTemporaryOf(dir.filePath(QStringLiteral("Bau.alt.wj2"))),
                             copyTemporaryOf(backupName(path, 1)) };
    for (const QString &name : taken + stay)
        QVERIFY2(writeFile(name), qPrintable(name));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        KVXDocument document;
        QVERIFY(!KvxTest::shown(document.open(path)));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    for (const QString &name : taken)
        QVERIFY2(!QFileInfo::exists(name), qPrintable(name));
    for (const QString &name : stay)
        QVERIFY2(QFileInfo::exists(name), qPrintable(name));
}

KVX_TEST_MAIN(TstOwnNamesAgree, KvxTest::DocumentApp)
#include "tst_ownnamesagree.moc"
