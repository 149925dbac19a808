// A document whose report holds texts of tens of megabytes, as a pasted log
// or a runaway script leaves them: opening it, adding a report and saving
// must not drag those texts through memory, the stored texts must come back
// unchanged, and the report's printout must end in bounded time with a note
// of what it left out.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "editor/kvxdatawidgetmapper.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "printout/cwjprintoutreport.h"
#include "tests/common/cputime.h"
#include "tests/common/documentfixture.h"
#include "tests/common/pdfreader.h"
#include "tests/common/testservices.h"
#include "tests/common/verifyok.h"
#include "widgets/kvxcompletertextedit.h"
#include "widgets/kvxspellcheckercompletertextedit.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

namespace {

// 10 million times "Wort " is 50 000 000 characters; made by SQLite itself,
// so the test does not spend its time building the text.
const qint64 HugeLength = 50000000;
QString hugeText(const QString &tail, int words = int(HugeLength / 5))
{
    return QStringLiteral("replace(hex(zeroblob(%1)), '00', 'Wort ') || '%2'").arg(words).arg(tail);
}

// One statement on a closed document file through a connection of its own;
// the first value of its first row.
QVariant fileValue(const QString &path, const QString &sql)
{
    QVariant value;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("huge"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                value = query.value(0);
            else
                qWarning() << sql << query.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("huge"));
    return value;
}

// A document with two reports; the first one's progress and deficiencies
// texts are 50 MB each. The list puts the newest report first, and the editor
// shows that one after opening.
QString makeDocument(const QString &path)
{
    if (KvxTest::savedDocument(path, 2).isEmpty())
        return QString();
    const QVariant changed
        = fileValue(path,
                    QStringLiteral("UPDATE entry SET progress = %1, deficiencies = %2 "
                                   "WHERE id = (SELECT min(id) FROM entry) RETURNING id")
                        .arg(hugeText(QStringLiteral("Ende Fortschritt")),
                             hugeText(QStringLiteral("Ende Mängel"))));
    return changed.isValid() ? path : QString();
}

// A document with two reports whose newest one, the one the editor shows
// after opening, holds progress and deficiencies texts of words times
// "Wort " and an end of their own.
QString makeNewestDocument(const QString &path, int words)
{
    if (KvxTest::savedDocument(path, 2).isEmpty())
        return QString();
    const QVariant changed
        = fileValue(path,
                    QStringLiteral("UPDATE entry SET progress = %1, deficiencies = %2 "
                                   "WHERE id = (SELECT max(id) FROM entry) RETURNING id")
                        .arg(hugeText(QStringLiteral("Ende Fortschritt"), words),
                             hugeText(QStringLiteral("Ende Mängel"), words)));
    return changed.isValid() ? path : QString();
}

// Whether report id holds the texts makeNewestDocument wrote.
bool textsAsMade(const QString &path, int id, int words)
{
    const QString same = QStringLiteral("SELECT progress = %1 AND deficiencies = %2 FROM entry "
                                        "WHERE id = %3")
                             .arg(hugeText(QStringLiteral("Ende Fortschritt"), words),
                                  hugeText(QStringLiteral("Ende Mängel"), words))
                             .arg(id);
    return fileValue(path, same).toInt() == 1;
}

} // namespace

class TstHugeCells : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openNewReportSaveStayBounded();
    void editorShowsTheWholeText();
    void newestReportHugeTextStaysBounded_data();
    void newestReportHugeTextStaysBounded();
    void shortenedOnlyWhenAsked_data();
    void shortenedOnlyWhenAsked();
    void printoutEndsWithANote();
    void hugeProjectDataCell_data();
    void hugeProjectDataCell();

private:
    void newReportSaveAndClose(KVXMainWindow &window, KvxTest::CpuTimer &clock, qint64 rssBefore,
                               qint64 openMs, qint64 peakLimitMb = 100);
    QString documentPath();
    QString newestDocumentPath(int words);

    QTemporaryDir *m_dir = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
};

void TstHugeCells::init()
{
    clearDocumentModified();
    m_dir = new QTemporaryDir;
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
}

void TstHugeCells::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
    clearDocumentModified();
}

// After an open that took openMs: a new report and a save, each within
// 10 s, and no step holding a 50 MB text in memory (once, as UTF-16, it is
// 100 MB); then the document is closed. No box on the way.
void TstHugeCells::newReportSaveAndClose(KVXMainWindow &window, KvxTest::CpuTimer &clock,
                                         qint64 rssBefore, qint64 openMs, qint64 peakLimitMb)
{
    clock.restart();
    window.findChild<QAction *>(QStringLiteral("actionEntryNew"))->trigger();
    QCoreApplication::processEvents();
    const qint64 newReportMs = clock.elapsed();
    QCOMPARE(window.document()->modelEntryAll()->rowCount(QModelIndex(), true), 3);

    clock.restart();
    QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
    const qint64 saveMs = clock.elapsed();
    const qint64 rssGrowth = KvxTest::residentMemoryKb() - rssBefore;
    const qint64 peakGrowth = std::max<qint64>(0, KvxTest::peakMemoryKb() - rssBefore);
    QVERIFY(window.closeDocument(false));

    const QString figures
        = QStringLiteral("open %1 ms, new report %2 ms, save %3 ms, RSS +%4 MB, peak +%5 MB")
              .arg(openMs)
              .arg(newReportMs)
              .arg(saveMs)
              .arg(rssGrowth / 1024)
              .arg(peakGrowth / 1024);
    qInfo().noquote() << figures;
    QVERIFY2(openMs < 10000 && newReportMs < 10000 && saveMs < 10000, qPrintable(figures));
    QVERIFY2(peakGrowth < peakLimitMb * 1024, qPrintable(figures));
    QCOMPARE(m_messages->requests().size(), 0);
}

QString TstHugeCells::documentPath()
{
    return KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("riesig.wj2")),
                                   QStringLiteral("huge"), makeDocument);
}

QString TstHugeCells::newestDocumentPath(int words)
{
    return KvxTest::copyOfDocument(
        m_dir->filePath(QStringLiteral("neu.wj2")), QStringLiteral("newest%1").arg(words),
        [words](const QString &path) { return makeNewestDocument(path, words); });
}

// Bounds: before, one new report took over 15 s and 600 MB (the list of all
// reports read every text of every report, and read them again after each
// new report); now each step reads no text it does not show. The bounds
// leave room for a sanitizer build; they count processor time, which a busy
// machine does not stretch.
void TstHugeCells::openNewReportSaveStayBounded()
{
    const QString path = documentPath();
    QVERIFY(!path.isEmpty());
    const QByteArray hugeId
        = fileValue(path, QStringLiteral("SELECT min(id) FROM entry")).toByteArray();

    KVXMainWindow window;
    QVERIFY(KvxTest::resetPeakMemory());
    const qint64 rssBefore = KvxTest::residentMemoryKb();
    KvxTest::CpuTimer clock;
    QCOMPARE(window.openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
    const qint64 openMs = clock.elapsed();

    newReportSaveAndClose(window, clock, rssBefore, openMs);
    if (QTest::currentTestFailed())
        return;

    // The saved file holds both texts exactly as they were, and the new report.
    QCOMPARE(fileValue(path, QStringLiteral("SELECT count(*) FROM entry")).toInt(), 3);
    const QString same
        = QStringLiteral("SELECT progress = %1 AND deficiencies = %2 "
                         "FROM entry WHERE id = %3")
              .arg(hugeText(QStringLiteral("Ende Fortschritt")),
                   hugeText(QStringLiteral("Ende Mängel")), QString::fromLatin1(hugeId));
    QCOMPARE(fileValue(path, same).toInt(), 1);
}

// The list of all reports holds none of a report's long texts; the editor
// shows a text up to its limit whole, and an edit there stores the whole
// edited text. One character more and it shows only the start, which is
// never stored in place of the text.
void TstHugeCells::editorShowsTheWholeText()
{
    const QString path = documentPath();
    QVERIFY(!path.isEmpty());
    const int limit = KVXDataWidgetMapper::WholeTextLimit;
    QVERIFY(fileValue(path,
                      QStringLiteral("UPDATE entry SET progress = substr(progress, 1, %1) "
                                     "|| 'Schluss', deficiencies = substr(deficiencies, -%2) "
                                     "WHERE id = 1 RETURNING id")
                          .arg(limit - 7)
                          .arg(limit + 1))
                .isValid());

    KVXMainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
    KVXEntryWidget *editor = window.findChild<KVXEntryWidget *>();
    QVERIFY(editor);
    KVXAllEntryTableModel *reports = window.document()->modelEntryAll();
    editor->actionGoto(reports->rowById(1));
    QCOMPARE(editor->currentEntryId(), 1);
    auto *progress = editor->findChild<KVXCompleterTextEdit *>(QStringLiteral("entrydataProgress"));
    auto *deficiencies
        = editor->findChild<KVXCompleterTextEdit *>(QStringLiteral("entrydataDeficiencies"));
    QVERIFY(progress && deficiencies);
    QVERIFY(!progress->showsTextHead());
    QVERIFY(!progress->isReadOnly());
    QString shown = progress->toPlainText();
    QCOMPARE(shown.size(), limit);
    QVERIFY(shown.endsWith(QStringLiteral("Schluss")));
    QVERIFY(deficiencies->showsTextHead());
    QVERIFY(deficiencies->isReadOnly());
    QCOMPARE(deficiencies->toPlainText().size(), int(KVXDataWidgetMapper::TextHeadLength));

    progress->setFocus();
    QTRY_VERIFY(progress->hasFocus());
    progress->moveCursor(QTextCursor::End);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Nachtrag"));
    QVERIFY(editor->actionAskForSubmit());
    // The report as stored, read back through the list of all reports.
    QVERIFY(reports->dataById(1, QStringLiteral("progress"))
                .toString()
                .endsWith(QStringLiteral("Schluss Nachtrag")));
    QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
    QVERIFY(window.closeDocument(false));
    QCOMPARE(m_messages->requests().size(), 0);
    QCOMPARE(
        fileValue(path, QStringLiteral("SELECT length(progress) FROM entry WHERE id = 1")).toInt(),
        limit + 9);
    QCOMPARE(fileValue(path, QStringLiteral("SELECT substr(progress, -16) FROM entry WHERE id = 1"))
                 .toString(),
             QStringLiteral("Schluss Nachtrag"));
    // The text shown only in part is stored as it was.
    QCOMPARE(fileValue(path,
                       QStringLiteral("SELECT length(deficiencies) = %1 AND "
                                      "deficiencies LIKE '%Wort Ende Mängel' FROM entry "
                                      "WHERE id = 1")
                           .arg(limit + 1))
                 .toInt(),
             1);
}

void TstHugeCells::newestReportHugeTextStaysBounded_data()
{
    QTest::addColumn<int>("words");
    QTest::newRow("50 MB in the report shown first") << 10000000;
    QTest::newRow("3 MB in the report shown first") << 600000;
}

// The report the editor shows right after opening holds the huge texts: the
// editor shows their start with a note and never reads them whole.
void TstHugeCells::newestReportHugeTextStaysBounded()
{
    QFETCH(int, words);
    const QString path = newestDocumentPath(words);
    QVERIFY(!path.isEmpty());
    const int hugeId = fileValue(path, QStringLiteral("SELECT max(id) FROM entry")).toInt();
    const qint64 length = qint64(words) * 5 + 16; // and "Ende Fortschritt"

    // Shown, so that the fields lay out what they hold.
    KVXMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(KvxTest::resetPeakMemory());
    const qint64 rssBefore = KvxTest::residentMemoryKb();
    KvxTest::CpuTimer clock;
    QCOMPARE(window.openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
    QCoreApplication::processEvents();
    const qint64 openMs = clock.elapsed();

    KVXEntryWidget *editor = window.findChild<KVXEntryWidget *>();
    QVERIFY(editor);
    QCOMPARE(editor->currentEntryId(), hugeId);
    auto *progress = editor->findChild<KVXCompleterTextEdit *>(QStringLiteral("entrydataProgress"));
    QVERIFY(progress);
    QVERIFY(progress->showsTextHead());
    QVERIFY(progress->isReadOnly());
    const QString shown = progress->toPlainText();
    QCOMPARE(shown.size(), int(KVXDataWidgetMapper::TextHeadLength));
    QVERIFY(shown.startsWith(QStringLiteral("Wort Wort")));
    const auto *note = progress->findChild<QLabel *>(QStringLiteral("longTextNote"));
    QVERIFY(note);
    QVERIFY(!note->isHidden());
    const QLocale locale;
    QVERIFY2(note->text().contains(QStringLiteral("(%1 Zeichen)").arg(locale.toString(length)))
                 && note->text().contains(
                     QStringLiteral("ersten %1 Zeichen")
                         .arg(locale.toString(KVXDataWidgetMapper::TextHeadLength))),
             qPrintable(note->text()));
    // Corrections there would be lost with the start shown: the check says
    // why it does not run.
    auto *spelling = qobject_cast<KVXSpellCheckerCompleterTextEdit *>(progress);
    QVERIFY(spelling);
    spelling->slot_checkSpelling();
    QCOMPARE(m_messages->requests().size(), 1);
    QVERIFY2(m_messages->lastText().contains(QStringLiteral("zu lang")),
             qPrintable(m_messages->lastText()));
    m_messages->clear();

    newReportSaveAndClose(window, clock, rssBefore, openMs);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(fileValue(path, QStringLiteral("SELECT count(*) FROM entry")).toInt(), 3);
    QVERIFY(textsAsMade(path, hugeId, words));
}

void TstHugeCells::shortenedOnlyWhenAsked_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("No keeps the text") << int(QMessageBox::No) << false;
    QTest::newRow("Yes keeps what is shown") << int(QMessageBox::Yes) << true;
}

// A key that would change a text shown only in part asks whether to shorten
// it to what is shown; nothing is cut without a Yes.
void TstHugeCells::shortenedOnlyWhenAsked()
{
    QFETCH(int, answer);
    QFETCH(bool, shortened);
    const int words = 600000;
    const QString path = newestDocumentPath(words);
    QVERIFY(!path.isEmpty());
    const int hugeId = fileValue(path, QStringLiteral("SELECT max(id) FROM entry")).toInt();
    const QByteArray fileBefore = KvxTest::fileHash(path);
    const int head = KVXDataWidgetMapper::TextHeadLength;

    KVXMainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
    KVXEntryWidget *editor = window.findChild<KVXEntryWidget *>();
    QVERIFY(editor);
    auto *progress = editor->findChild<KVXCompleterTextEdit *>(QStringLiteral("entrydataProgress"));
    QVERIFY(progress);
    QVERIFY(progress->showsTextHead());
    const QString shown = progress->toPlainText();

    progress->setFocus();
    QTRY_VERIFY(progress->hasFocus());
    progress->moveCursor(QTextCursor::End);
    m_messages->setAnswer(QMessageBox::StandardButton(answer));
    QTest::keyClicks(progress, QStringLiteral(" Nachtrag"), Qt::NoModifier, 0);
    const int asked = shortened ? 1 : 9; // each key of the nine asks until a Yes
    QCOMPARE(m_messages->requests().size(), asked);
    const KVXMessage::Request &question = m_messages->requests().first();
    QCOMPARE(question.defaultButton, QMessageBox::No);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY2(question.text.contains(
                 QStringLiteral("ersten %1 Zeichen gekürzt").arg(QLocale().toString(head))),
             qPrintable(question.text));
    QCOMPARE(progress->showsTextHead(), !shortened);
    QCOMPARE(progress->isReadOnly(), !shortened);
    QCOMPARE(progress->toPlainText(), shortened ? shown + QStringLiteral(" Nachtrag") : shown);

    QVERIFY(editor->actionAskForSubmit());
    QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
    QVERIFY(window.closeDocument(false));
    QCOMPARE(m_messages->requests().size(), asked);

    if (!shortened) {
        QVERIFY(textsAsMade(path, hugeId, words));
        QCOMPARE(KvxTest::fileHash(path), fileBefore);
        return;
    }
    const QString stored = QStringLiteral("SELECT progress = substr(%1, 1, %2) || ' Nachtrag' AND "
                                          "deficiencies = %3 FROM entry WHERE id = %4")
                               .arg(hugeText(QStringLiteral("Ende Fortschritt"), words))
                               .arg(head)
                               .arg(hugeText(QStringLiteral("Ende Mängel"), words))
                               .arg(hugeId);
    QCOMPARE(fileValue(path, stored).toInt(), 1);
}

// The printout of the report prints the start of each huge text and says how
// much of it it left out; before, it ran for minutes and gigabytes.
void TstHugeCells::printoutEndsWithANote()
{
    const QString path = documentPath();
    QVERIFY(!path.isEmpty());
    KVXDocument document;
    KVX_VERIFY_OK(document.open(path));
    const int hugeId = 1;

    const QString pdf = m_dir->filePath(QStringLiteral("riesig.pdf"));
    // Each text prints a million characters, some 600 pages in all: bounded
    // in processor time, which a busy machine does not stretch.
    const KvxTest::CpuTimer clock;
    {
        CWjPrintoutReport printout(nullptr, QList<int> { hugeId });
        printout.print(PrintoutPdf, pdf, false);
        QVERIFY(printout.output_written());
    }
    const qint64 printMs = clock.elapsed();
    qInfo().noquote()
        << QStringLiteral("printout %1 ms, %2 pages").arg(printMs).arg(KvxTest::pdfPages(pdf));
    QVERIFY2(printMs < 60000 * KvxTest::SanitizerSlowdown, qPrintable(QString::number(printMs)));
    QVERIFY(!KvxTest::shown(document.close()));

    const QString text = KvxTest::pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("Wort Wort")));
    QVERIFY(!text.contains(QStringLiteral("Ende Fortschritt")));
    // Each text is printed up to the bound and says how many of its
    // characters were left out.
    for (const char *leftOut : { "49.000.016", "49.000.011" }) {
        const QRegularExpression note(
            QStringLiteral("gekürzt:\\s+%1\\s+weitere\\s+Zeichen\\s+nicht\\s+gedruckt")
                .arg(QRegularExpression::escape(QLatin1String(leftOut))));
        QVERIFY2(text.contains(note), leftOut);
    }
    QCOMPARE(m_messages->requests().size(), 0);
}

void TstHugeCells::hugeProjectDataCell_data()
{
    QTest::addColumn<QString>("column");
    for (const char *column :
         { "name", "headline_left", "headline_center", "headline_right", "footer_left",
           "footer_center", "footer_right", "email_subject", "email_body", "projectnumber",
           "projectaddress", "projectdescription" })
        QTest::newRow(column) << QString::fromLatin1(column);
}

// One cell of the project data holding 50 MB (a pasted log, a runaway
// script): open, a new report and a save never hold the text as the program's
// own, and the file keeps it exactly as it was. Before, each step read the
// row whole and showed it whole: over 3 s and 280 MB (1.2 GB for a long
// project description). A new report counts up the project row's report
// counter, and SQLite writes a changed row anew with all its values: that
// costs the time and the memory of the 50 MB once, hence the wider bound.
void TstHugeCells::hugeProjectDataCell()
{
    QFETCH(QString, column);
    const QString path = KvxTest::copyOfDocument(
        m_dir->filePath(QStringLiteral("projekt.wj2")), QStringLiteral("project-") + column,
        [column](const QString &made) {
            if (KvxTest::savedDocument(made, 2).isEmpty())
                return QString();
            return fileValue(made,
                             QStringLiteral("UPDATE kvx SET %1 = %2 RETURNING id")
                                 .arg(column, hugeText(QStringLiteral("Ende Projekt"))))
                       .isValid()
                ? made
                : QString();
        });
    QVERIFY(!path.isEmpty());

    {
        KVXMainWindow window;
        QVERIFY(KvxTest::resetPeakMemory());
        const qint64 rssBefore = KvxTest::residentMemoryKb();
        KvxTest::CpuTimer clock;
        QCOMPARE(window.openDocument(path, true, true), KVXMainWindow::DocumentResult::Done);
        const qint64 openMs = clock.elapsed();
        newReportSaveAndClose(window, clock, rssBefore, openMs, 150);
        if (QTest::currentTestFailed())
            return;
    }

    QCOMPARE(fileValue(path, QStringLiteral("SELECT count(*) FROM entry")).toInt(), 3);
    QCOMPARE(fileValue(path,
                       QStringLiteral("SELECT %1 = %2 FROM kvx WHERE id = 1")
                           .arg(column, hugeText(QStringLiteral("Ende Projekt"))))
                 .toInt(),
             1);
    QCOMPARE(fileValue(path, QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
}

KVX_TEST_MAIN_SERVICES(TstHugeCells, KvxTest::PrintApp)

#include "tst_hugecells.moc"
