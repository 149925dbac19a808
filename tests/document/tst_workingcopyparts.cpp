// What the sweep of a killed open's leftovers takes beside a document: the
// copies under a temporary name that nobody is making, the side files and
// placing notes whose copy is gone, and nothing else, whatever only looks
// like one of them.
#include "document/kvxworkingcopyfiles.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/file.h>

namespace {
namespace Files = KVXWorkingCopyFiles;

const QString Random = QStringLiteral("0123456789abcdef");

// A name beside p.wj2.workingcopy with the mark of a temporary name.
QString marked(const QString &rest)
{
    return QStringLiteral("p.wj2") + Files::WorkingCopySuffix + QLatin1String(Files::PartMark)
        + rest;
}
} // namespace

class TstWorkingCopyParts : public QObject
{
    Q_OBJECT

private slots:
    void sweep_data();
    void sweep();
};

void TstWorkingCopyParts::sweep_data()
{
    QTest::addColumn<QStringList>("planted"); // after the mark
    QTest::addColumn<QString>("held"); // locked, as a copy being made is
    QTest::addColumn<QStringList>("kept"); // after the mark

    const QString part = Random + QStringLiteral(".part");
    const QString note = Random + QStringLiteral(".placed");
    QStringList sideFiles;
    for (const QLatin1String &suffix : Files::SideFileSuffixes)
        sideFiles << part + suffix;

    QTest::newRow("copy nobody makes") << QStringList { part } << QString() << QStringList();
    QTest::newRow("copy being made") << QStringList { part } << part << QStringList { part };
    QTest::newRow("side files without their copy") << sideFiles << QString() << QStringList();
    QTest::newRow("side files and the copy nobody makes")
        << (sideFiles + QStringList { part }) << QString() << QStringList();
    QTest::newRow("side files of a copy being made")
        << (sideFiles + QStringList { part }) << part << (sideFiles + QStringList { part });
    QTest::newRow("note without its copy") << QStringList { note } << QString() << QStringList();
    QTest::newRow("note of a copy being made")
        << QStringList { note, part } << part << QStringList { note, part };
    const QStringList lookAlikes {
        QStringLiteral("0123456789abcde.part"), // a digit short
        QStringLiteral("0123456789ABCDEF.part"), // not the program's digits
        QStringLiteral("notiz.part"),
        part + QStringLiteral("-journal2"),
        part + QStringLiteral("-wal.bak"),
        part + QStringLiteral(".placed"),
        Random + QStringLiteral("Xpart"),
        Random + QStringLiteral(".placedX"),
        Random + QStringLiteral("-journal"),
    };
    QTest::newRow("names that only look like leftovers") << lookAlikes << QString() << lookAlikes;
}

void TstWorkingCopyParts::sweep()
{
    QFETCH(QStringList, planted);
    QFETCH(QString, held);
    QFETCH(QStringList, kept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString document = dir.filePath(QStringLiteral("p.wj2"));
    QFile documentFile(document);
    QVERIFY(documentFile.open(QIODevice::WriteOnly));
    documentFile.close();
    QFile heldFile;
    for (const QString &name : planted) {
        QFile file(dir.filePath(marked(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("Inhalt"), qint64(6));
        file.close();
        if (name == held) {
            heldFile.setFileName(file.fileName());
            QVERIFY(heldFile.open(QIODevice::ReadOnly));
            QCOMPARE(::flock(heldFile.handle(), LOCK_EX | LOCK_NB), 0);
        }
    }

    Files::removeStaleWorkingCopyParts(document);

    QStringList expected { QStringLiteral("p.wj2") };
    for (const QString &name : kept)
        expected << marked(name);
    expected.sort();
    QStringList found = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    found.sort();
    QCOMPARE(found, expected);
}

KVX_TEST_MAIN(TstWorkingCopyParts, KvxTest::DocumentApp)
#include "tst_workingcopyparts.moc"
