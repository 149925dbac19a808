// How long a text prints: the report printout, the deficiency list and the
// script printout each print every character of a text of hundreds of pages
// (read back to its last word with pdftotext), and of a text of megabytes
// the same first part, ended by the same note of how much was left out, in
// bounded time.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxprintoutreader.h"
#include "lists/cwjtablelists.h"
#include "printout/cwjprintoutreport.h"
#include "tests/common/cputime.h"
#include "tests/common/documentfixture.h"
#include "tests/common/pdfreader.h"
#include "tests/common/scriptprint.h"
#include "tests/common/testmain.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

enum Printout { Report, DeficiencyList, Script };

// words times "<word> " and an end of its own, made by SQLite itself: one
// paragraph, the hardest case for the line breaking.
QString paragraph(const QString &word, qint64 words, const QString &end)
{
    return QStringLiteral("replace(hex(zeroblob(%1)), '00', '%2 ') || '%3'")
        .arg(words)
        .arg(word, end);
}

// Over length characters in paragraphs of some 600 characters, then end.
QString paragraphs(qint64 length, const QString &end)
{
    const QString line
        = QStringLiteral("Riss im Estrich an der Fuge, Abdichtung fehlt. ").repeated(12).trimmed()
        + QLatin1Char('\n');
    return QStringLiteral("replace(hex(zeroblob(%1)), '00', '%2') || '%3'")
        .arg(length / line.size() + 1)
        .arg(line, end);
}

qint64 sqlLength(const QString &column, const QString &table)
{
    QSqlQuery q(*KVXDocument::database());
    if (!q.exec(QStringLiteral("SELECT length(%1) FROM %2").arg(column, table)) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

QRegularExpression notePattern(qint64 leftOut)
{
    return QRegularExpression(
        QStringLiteral("gekürzt:\\s+%1\\s+weitere\\s+Zeichen\\s+nicht\\s+gedruckt")
            .arg(QRegularExpression::escape(QLocale().toString(leftOut))));
}

} // namespace

class TstPrintedTextBound : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void longTextsPrintToTheirLastWord_data();
    void longTextsPrintToTheirLastWord();
    void hugeTextsEndWithTheNote_data();
    void hugeTextsEndWithTheNote();

private:
    void store(const QString &progress, const QString &deficiency);
    QString print(int printout);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
    int m_entry = 0;
};

void TstPrintedTextBound::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    QSqlQuery q(QStringLiteral("SELECT max(id) FROM entry"), *KVXDocument::database());
    QVERIFY(q.next());
    m_entry = q.value(0).toInt();
}

void TstPrintedTextBound::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    KvxTest::closeDocument(m_dir, m_document);
}

// The report's progress text and one deficiency of it, both given as SQL
// expressions.
void TstPrintedTextBound::store(const QString &progress, const QString &deficiency)
{
    QSqlQuery q(*KVXDocument::database());
    for (const QString &statement :
         { QStringLiteral("UPDATE entry SET inspection_date = '2015-06-01', progress = %1 "
                          "WHERE id = %2")
               .arg(progress)
               .arg(m_entry),
           QStringLiteral("INSERT INTO entry_progress (id, entry_id, type, description, date) "
                          "VALUES (5, %1, 4, %2, '2015-06-20')")
               .arg(m_entry)
               .arg(deficiency) })
        QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
}

// The printout into a PDF; its path, empty where nothing was written.
QString TstPrintedTextBound::print(int printout)
{
    const QString pdf = m_dir->filePath(QStringLiteral("ausdruck%1.pdf").arg(printout));
    switch (printout) {
    case Report: {
        CWjPrintoutReport report(nullptr, { m_entry });
        report.print(PrintoutPdf, pdf, false);
        return report.output_written() ? pdf : QString();
    }
    case DeficiencyList: {
        KVXFileDialog::Recorder dialogs;
        dialogs.queueAnswer(pdf);
        CWjTableLists::Options options;
        options.scope.setBit(0);
        options.scope.setBit(1);
        options.sort.setBit(0);
        const CWjTableLists::Result result = CWjTableLists::run(
            CWjTableLists::Deficiencies, nullptr, m_entry, options, true, QStringLiteral("Mängel"));
        return result.written ? pdf : QString();
    }
    case Script: {
        return KvxTest::printByScript(ScriptPrintEntries, m_document, { m_entry }, pdf) ? pdf
                                                                                        : QString();
    }
    }
    return QString();
}

void TstPrintedTextBound::longTextsPrintToTheirLastWord_data()
{
    QTest::addColumn<int>("printout");
    QTest::addColumn<QStringList>("lastWords");
    QTest::newRow("report printout")
        << int(Report) << QStringList { "Fortschrittsende", "Mangelbeschreibungsende" };
    QTest::newRow("deficiency list")
        << int(DeficiencyList) << QStringList { "Mangelbeschreibungsende" };
    QTest::newRow("script printout")
        << int(Script) << QStringList { "Fortschrittsende", "Mangelbeschreibungsende" };
}

// A progress text of 300,000 characters in one paragraph (some 90 pages) and
// a deficiency description of 25,000 in paragraphs print whole: up to their
// last words, and with no note.
void TstPrintedTextBound::longTextsPrintToTheirLastWord()
{
    QFETCH(int, printout);
    QFETCH(QStringList, lastWords);
    store(paragraph(QStringLiteral("Wort"), 60000, QStringLiteral("Fortschrittsende")),
          paragraphs(25000, QStringLiteral("Mangelbeschreibungsende")));
    QVERIFY(sqlLength(QStringLiteral("progress"), QStringLiteral("entry")) > 300000);
    QVERIFY(sqlLength(QStringLiteral("description"), QStringLiteral("entry_progress")) > 25000);

    const QString pdf = print(printout);
    QVERIFY(!pdf.isEmpty());
    const QString text = KvxTest::pdfText(pdf);
    for (const QString &word : qAsConst(lastWords))
        QVERIFY2(text.contains(word), qPrintable(word));
    QVERIFY(!text.contains(QStringLiteral("gekürzt")));
    QVERIFY(KvxTest::pdfPages(pdf) > 10);
}

void TstPrintedTextBound::hugeTextsEndWithTheNote_data()
{
    QTest::addColumn<int>("printout");
    QTest::addColumn<bool>("withProgress");
    QTest::newRow("report printout") << int(Report) << true;
    QTest::newRow("deficiency list") << int(DeficiencyList) << false;
    QTest::newRow("script printout") << int(Script) << true;
}

// Texts of 5 MB: each printout prints the same first PrintedLength
// characters of each and ends it with the note of how many it left out, all
// within 30 s of processor time (about 600 pages for two texts).
void TstPrintedTextBound::hugeTextsEndWithTheNote()
{
    QFETCH(int, printout);
    QFETCH(bool, withProgress);
    store(paragraph(QStringLiteral("Wort"), 1000000, QStringLiteral("Fortschrittsende")),
          paragraphs(5000000, QStringLiteral("Mangelbeschreibungsende")));
    const qint64 progress = sqlLength(QStringLiteral("progress"), QStringLiteral("entry"));
    const qint64 deficiency
        = sqlLength(QStringLiteral("description"), QStringLiteral("entry_progress"));
    QVERIFY(progress > 5000000 && deficiency > 4900000);

    const KvxTest::CpuTimer cpu;
    const QString pdf = print(printout);
    const qint64 ms = cpu.elapsed();
    QVERIFY(!pdf.isEmpty());
    qInfo().noquote()
        << QStringLiteral("%1 ms processor time, %2 pages").arg(ms).arg(KvxTest::pdfPages(pdf));
    QVERIFY2(ms < 30000 * KvxTest::SanitizerSlowdown, qPrintable(QString::number(ms)));

    const QString text = KvxTest::pdfText(pdf);
    QVERIFY(!text.contains(QStringLiteral("Mangelbeschreibungsende")));
    QVERIFY(!text.contains(QStringLiteral("Fortschrittsende")));
    const int limit = KVXPrintoutReader::PrintedLength;
    QVERIFY2(text.contains(notePattern(deficiency - limit)),
             qPrintable(QLocale().toString(deficiency - limit)));
    QCOMPARE(text.contains(notePattern(progress - limit)), withProgress);
    QCOMPARE(m_messages->requests().size(), 0);
}

KVX_TEST_MAIN(TstPrintedTextBound, KvxTest::PrintApp)
#include "tst_printedtextbound.moc"
