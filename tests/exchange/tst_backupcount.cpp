// The backup count from one PC's store to another's saves: a stored count
// that is no valid choice never switches backups off, and the exchange file
// carries the count the sending PC's saves keep.
#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxerror.h"
#include "core/wjconstants.h"
#include "document/kvxdocument.h"
#include "exchange/kvxexchangesettingsdialog.h"
#include "exchange/kvxsettingsfilereader.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened gives an empty list, which carriedCount() below reports in the same
// way as a file without the count.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// The line the file carries for the count.
QString carriedCount(const QString &path)
{
    // The count stands on the line right after its token. Without the token a text comes back that
    // equals no number; a token on the last line gives an empty text, as value() accepts an index
    // past the end.
    const QStringList lines = fileLines(path);
    const int token = lines.indexOf(WjToken::NumberOfBackups);
    return token < 0 ? QStringLiteral("(kein Abschnitt)") : lines.value(token + 1);
}

// The backups beside file after saves of the open document, each with a
// change.
int backupsAfterSaves(const QString &file, int saves)
{
    // Returns -1 as soon as a step fails, which no expected count equals. The document is built at
    // file first, then opened, changed and saved.
    KvxTest::ShownDocument document;
    const QString made
        = KvxTest::copyOfDocument(file, QStringLiteral("plain"), [](const QString &p) {
              return KvxTest::savedDocument(p, 1, QStringLiteral("Anfang"));
          });
    if (made.isEmpty() || !document.open(file).isOk())
        return -1;
    for (int save = 0; save < saves; ++save) {
        // Mind the opposite senses: the model calls return true on success, while shown() is true
        // when there was an error. The changing name gives each save something to write.
        if (!document.modelKvx()->setDataById(1, QStringLiteral("name"), QString::number(save))
            || !document.modelKvx()->submitAll() || KvxTest::shown(document.save()))
            return -1;
    }
    if (KvxTest::shown(document.close()))
        return -1;
    // The pattern is tied to the name p.wj2, so callers must pass a file of that name.
    return QFileInfo(file).dir().entryList({ QStringLiteral("p.wj2*.bak") }, QDir::Files).size();
}

} // namespace

// One test follows the count from store to file to store and on to real saves; the other feeds the
// reader lines written by hand.
class TstBackupCount : public QObject
{
    Q_OBJECT

private slots:
    void init() { CWjSettings().clear(); }
    void countTravelsAsTheSavesKeepIt_data();
    void countTravelsAsTheSavesKeepIt();
    void fileLineThatIsNoChoiceLeavesTheCount_data();
    void fileLineThatIsNoChoiceLeavesTheCount();
};

// stored is what the sender's store holds, an invalid QVariant meaning nothing at all; count is
// what must come out everywhere. A negative or unreadable value gives the default of 5, "1e9" is
// not read as a number, and 26 is cut to the maximum of 25.
void TstBackupCount::countTravelsAsTheSavesKeepIt_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("count");
    QTest::newRow("none stored") << QVariant() << 5;
    QTest::newRow("negative") << QVariant(QStringLiteral("-1")) << 5;
    QTest::newRow("no number") << QVariant(QStringLiteral("abc")) << 5;
    QTest::newRow("exponent") << QVariant(QStringLiteral("1e9")) << 5;
    QTest::newRow("none chosen") << QVariant(QStringLiteral("0")) << 0;
    QTest::newRow("three chosen") << QVariant(QStringLiteral("3")) << 3;
    QTest::newRow("most") << QVariant(QStringLiteral("25")) << 25;
    QTest::newRow("beyond the most") << QVariant(QStringLiteral("26")) << 25;
}

void TstBackupCount::countTravelsAsTheSavesKeepIt()
{
    QFETCH(QVariant, stored);
    QFETCH(int, count);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // The sending PC.
    if (stored.isValid())
        CWjSettings().setValue(WjKey::NumberOfBackups, stored);
    // The count used for saving is already the corrected one, and the file must carry that and not
    // the raw text: a stored "abc" travels as "5".
    QCOMPARE(KVXDocument::backupGenerations(), count);
    const QString path = dir.filePath(QStringLiteral("settings.sxf"));
    KVX_VERIFY_OK(KVXExchangeSettingsDialog::writeSettingsFile(path));
    QCOMPARE(carriedCount(path), QString::number(count));

    // The receiving PC had chosen a count of its own before.
    CWjSettings().clear();
    // 9 is none of the counts in the table, so a value of the receiver's own left standing would
    // be noticed.
    CWjSettings().setValue(WjKey::NumberOfBackups, 9);
    KVXSettingsFileReader reader;
    KVX_VERIFY_OK(reader.read(path, false));
    QVERIFY2(!reader.leftOut().isError(), qPrintable(reader.leftOut().userText()));
    QCOMPARE(CWjSettings().value(WjKey::NumberOfBackups).toString(), QString::number(count));
    QCOMPARE(CWjBackups::storedCount(), count);

    // Seven saves there keep as many backups as the sending PC's saves.
    const QString file = dir.filePath(QStringLiteral("p.wj2"));
    // Seven saves cannot leave more than seven backups: a count of 25 gives 7, 3 gives 3 and 0
    // gives none.
    QCOMPARE(backupsAfterSaves(file, 7), qMin(count, 7));
    dir.setAutoRemove(!QTest::currentTestFailed());
}

// A value from a file is judged more strictly than one in the store: 26 is refused here and not
// cut to 25, and a refused line keeps the receiver's 9 instead of the default.
void TstBackupCount::fileLineThatIsNoChoiceLeavesTheCount_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("refused");
    QTest::newRow("negative") << "-1" << 9 << true;
    QTest::newRow("no number") << "abc" << 9 << true;
    QTest::newRow("exponent") << "1e9" << 9 << true;
    QTest::newRow("beyond the most") << "26" << 9 << true;
    QTest::newRow("none chosen") << "0" << 0 << false;
    QTest::newRow("twelve") << "12" << 12 << false;
}

void TstBackupCount::fileLineThatIsNoChoiceLeavesTheCount()
{
    QFETCH(QString, line);
    QFETCH(int, count);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hand.sxf"));
    {
        // The inner block closes the file, and so flushes it, before the reader opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            (WjToken::NumberOfBackups + QLatin1Char('\n') + line + QLatin1Char('\n')).toUtf8());
    }
    CWjSettings().setValue(WjKey::NumberOfBackups, 9);
    KVXSettingsFileReader reader;
    // A bad line does not fail the whole read; it is reported through leftOut(), whose text names
    // the key concerned.
    KVX_VERIFY_OK(reader.read(path, false));
    QCOMPARE(reader.leftOut().isError(), refused);
    if (refused)
        QVERIFY2(reader.leftOut().userText().contains(WjKey::NumberOfBackups),
                 qPrintable(reader.leftOut().userText()));
    QCOMPARE(CWjBackups::storedCount(), count);
    QCOMPARE(KVXDocument::backupGenerations(), count);
}

KVX_TEST_MAIN(TstBackupCount, KvxTest::Names | KvxTest::Resources)
#include "tst_backupcount.moc"
