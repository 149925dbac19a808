// The start and the length of a report's long text, as the editor asks for
// them instead of the whole text: counted and cut in characters (an umlaut
// is two bytes in the file, a character outside the BMP four bytes and two
// UTF-16 units), and a value given back unchanged leaves the report clean.
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TstBoundedTexts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startAndLength_data();
    void startAndLength();
    void unchangedTextStaysClean_data();
    void unchangedTextStaysClean();

private:
    bool store(const QVariant &progress);
    QModelIndex progressIndex() const;

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
};

void TstBoundedTexts::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
}

void TstBoundedTexts::cleanup()
{
    KvxTest::closeDocument(m_dir, m_document);
}

// The first report's progress text, written past the model as another
// program would.
bool TstBoundedTexts::store(const QVariant &progress)
{
    KVXAllEntryTableModel *all = m_document->modelEntryAll();
    QSqlQuery query(*KVXDocument::database());
    query.prepare(QStringLiteral("UPDATE entry SET progress = :text WHERE id = :id"));
    query.bindValue(QStringLiteral(":text"), progress);
    query.bindValue(QStringLiteral(":id"), all->fieldData(0, QStringLiteral("id")));
    if (!query.exec()) {
        qWarning() << query.lastError().text();
        return false;
    }
    return all->select();
}

QModelIndex TstBoundedTexts::progressIndex() const
{
    KVXAllEntryTableModel *all = m_document->modelEntryAll();
    return all->index(0, all->fieldIndex(QStringLiteral("progress")));
}

void TstBoundedTexts::startAndLength_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("head");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qint64>("length");

    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two units
    QTest::newRow("at the limit") << "abcde" << 5 << 3 << true << "abcde" << qint64(5);
    QTest::newRow("one over the limit") << "abcdef" << 5 << 3 << false << "abc" << qint64(6);
    QTest::newRow("umlaut at the limit") << "Mängel" << 6 << 2 << true << "Mängel" << qint64(6);
    QTest::newRow("umlaut over the limit") << "Mängel" << 5 << 2 << false << "Mä" << qint64(6);
    QTest::newRow("pair counted once") << QStringLiteral("a%1b").arg(face) << 3 << 1 << true
                                       << QStringLiteral("a%1b").arg(face) << qint64(3);
    QTest::newRow("pair never split") << face + face + face << 2 << 1 << false << face << qint64(3);
    QTest::newRow("empty text") << "" << 0 << 0 << true << "" << qint64(0);
}

void TstBoundedTexts::startAndLength()
{
    QFETCH(QString, stored);
    QFETCH(int, limit);
    QFETCH(int, head);
    QFETCH(bool, whole);
    QFETCH(QString, shown);
    QFETCH(qint64, length);

    QVERIFY(store(stored));
    KVXAllEntryTableModel *all = m_document->modelEntryAll();
    KVXAllEntryTableModel::Bounded read = all->boundedData(progressIndex(), limit, head);
    QCOMPARE(read.whole, whole);
    QCOMPARE(read.value.toString(), shown);
    QCOMPARE(read.length, length);

    // A value edited and not yet stored is measured as it stands.
    QVERIFY(all->setData(progressIndex(), stored + QStringLiteral("xy")));
    read = all->boundedData(progressIndex(), limit + 2, head);
    QCOMPARE(read.whole, whole);
    QCOMPARE(read.length, length + 2);
    QVERIFY(read.value.toString().startsWith(shown));
}

void TstBoundedTexts::unchangedTextStaysClean_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("dirty");

    QTest::newRow("the same text") << "Mängel am Gerüst" << false;
    QTest::newRow("another text of the same length") << "Mängel am Gerüse" << true;
    QTest::newRow("its start") << "Mängel am" << true;
    QTest::newRow("a longer one") << "Mängel am Gerüst!" << true;
}

void TstBoundedTexts::unchangedTextStaysClean()
{
    QFETCH(QString, given);
    QFETCH(bool, dirty);

    QVERIFY(store(QStringLiteral("Mängel am Gerüst")));
    KVXAllEntryTableModel *all = m_document->modelEntryAll();
    QVERIFY(all->setData(progressIndex(), given));
    QCOMPARE(all->isDirty(progressIndex()), dirty);
    QCOMPARE(all->data(progressIndex(), Qt::EditRole).toString(), given);
}

KVX_TEST_MAIN(TstBoundedTexts, KvxTest::DocumentApp)

#include "tst_boundedtexts.moc"
