// A report text too long to edit is shown as its start, read-only, under a
// note. That state belongs to that text alone: the next document, opened
// from the recent files or made new, shows its own texts editable, and keys
// typed there go in without a question. Answering No to the question about
// shortening such a text changes nothing and so marks nothing. Runs the
// window with the program's key filter installed, as kvxdesk does.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "editor/kvxdatawidgetmapper.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/programkeyfilter.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "widgets/kvxcompletertextedit.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

namespace {

// Builds a document with an overlong progress text and one with a short text for each data row,
// and opens them in a real main window. One test moves from the long document to another one,
// checks the field, types into it and follows the text into the model and, for the recent file,
// into the saved file. The other presses a key in the long text and checks that the marks follow
// the answer given. Boxes are answered by a recorder and recognised by their exact German wording.
// The modified state is global, so it is cleared around each row.
const QString ShortenTitle = QStringLiteral("Langen Text kürzen");
const QString SaveQuestion
    = QStringLiteral("Das Dokument wurde geändert. Möchten Sie die Änderungen speichern?");
const QString ShortText = QStringLiteral("Fundament Achse 3 betoniert, Schalung entfernt");

// Words of "Wort " past the limit of a text the field shows whole; made by
// SQLite itself.
const int LongWords = KVXDataWidgetMapper::WholeTextLimit / 5 + 1000;

// Two reports; the newest one, which the editor shows after opening, holds
// progress as given by the SQL expression.
QString makeDocument(const QString &path, const QString &progress)
{
    // Failure is passed on as an empty path, which init checks for.
    if (KvxTest::savedDocument(path, 2).isEmpty())
        return QString();
    // The expression is put into the statement as it stands, so a caller that means plain text
    // must bring its own quotes.
    return KvxTest::runSql(path,
                           QStringLiteral("UPDATE entry SET progress = %1 "
                                          "WHERE id = (SELECT max(id) FROM entry)")
                               .arg(progress))
        ? path
        : QString();
}

QString makeLongDocument(const QString &path)
{
    // zeroblob(n) gives n zero bytes and hex() writes each as "00", which replace() turns into
    // "Wort ". With n = 2, "0000" becomes "Wort Wort Ende". At five characters a word, the 1000
    // extra words put the text about 5000 characters past the limit.
    return makeDocument(
        path, QStringLiteral("replace(hex(zeroblob(%1)), '00', 'Wort ') || 'Ende'").arg(LongWords));
}

QString makeShortDocument(const QString &path)
{
    // The quotes make the text an SQL literal, which holds as long as ShortText contains no
    // apostrophe.
    return makeDocument(path, QStringLiteral("'%1'").arg(ShortText));
}

// Looks in both title and text because ShortenTitle is a box's title while SaveQuestion is a box's
// text. The match is exact, so a changed wording would count as 0; answerNoMarksNothing also
// expects counts of 1, which guards against that.
int count(const KVXMessage::Recorder &boxes, const QString &titleOrText)
{
    int found = 0;
    // The addition takes the result of the whole condition, so a box matching in both title and
    // text still counts once.
    for (const KVXMessage::Request &request : boxes.requests())
        found += request.title == titleOrText || request.text == titleOrText ? 1 : 0;
    return found;
}

} // namespace

class TstLongTextField : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stateEndsWithItsDocument_data();
    void stateEndsWithItsDocument();
    void answerNoMarksNothing_data();
    void answerNoMarksNothing();

private:
    void showWindow(KVXMainWindow &window);
    KVXCompleterTextEdit *progressField(KVXMainWindow &window);

    // Owned by the fixture: made anew in init and deleted in cleanup, so no row sees files changed
    // by another.
    QTemporaryDir *m_dir = nullptr;
    QString m_long;
    QString m_short;
    KvxTest::ProgramKeyFilter m_keys;
};

void TstLongTextField::init()
{
    // Settings stored by an earlier row must not carry over into this one.
    QSettings().clear();
    m_dir = new QTemporaryDir;
    m_long = KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("lang.wj2")),
                                     QStringLiteral("lang"), makeLongDocument);
    m_short = KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("kurz.wj2")),
                                      QStringLiteral("kurz"), makeShortDocument);
    QVERIFY(!m_long.isEmpty() && !m_short.isEmpty());
    clearDocumentModified();
    m_keys.install();
}

void TstLongTextField::cleanup()
{
    m_keys.remove();
    // After a failed row the directory stays on disk for inspection. This has to be set before the
    // delete, which otherwise removes the files. The test's window is a local variable and is
    // already gone by then.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
    clearDocumentModified();
}

void TstLongTextField::showWindow(KVXMainWindow &window)
{
    window.resize(1366, 768);
    window.show();
    QApplication::setActiveWindow(&window);
    // The tests wait for the field to have the focus, which a widget gets only in an active
    // window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Finds the field by its object name at each call. The test calls it again after changing
// documents, so it does not depend on the widget staying the same.
KVXCompleterTextEdit *TstLongTextField::progressField(KVXMainWindow &window)
{
    return window.entryWidget()->findChild<KVXCompleterTextEdit *>(
        QStringLiteral("entrydataProgress"));
}

void TstLongTextField::stateEndsWithItsDocument_data()
{
    QTest::addColumn<QString>("next");
    QTest::newRow("Vorherige Dateien") << "recent";
    QTest::newRow("Datei > Neu") << "new";
}

void TstLongTextField::stateEndsWithItsDocument()
{
    QFETCH(QString, next);
    KVXMessage::Recorder boxes(QMessageBox::Discard);
    KVXMainWindow window;
    showWindow(window);
    // The short document goes into the recent files first.
    QCOMPARE(window.openDocument(m_short, false, true), KVXMainWindow::DocumentResult::Done);
    // Opened second, so the long text is the one on show when the next document replaces it.
    QCOMPARE(window.openDocument(m_long, false, true), KVXMainWindow::DocumentResult::Done);
    KVXCompleterTextEdit *progress = progressField(window);
    QVERIFY(progress);
    // Makes sure the special state was really reached; otherwise the checks after the change of
    // document would prove nothing.
    QVERIFY(progress->showsTextHead());
    QVERIFY(progress->isReadOnly());

    if (next == QLatin1String("recent")) {
        auto *menu = window.findChild<QMenu *>(QStringLiteral("menuFileRecent"));
        QVERIFY(menu);
        QAction *entry = nullptr;
        // The entry is recognised by the path in its data, not by its label; actions that do not
        // match leave the result as it was.
        for (QAction *action : menu->actions())
            entry = action->data().toString() == m_short ? action : entry;
        QVERIFY(entry);
        entry->trigger();
    } else {
        window.findChild<QAction *>(QStringLiteral("actionFileNew"))->trigger();
    }
    QCoreApplication::processEvents();
    QVERIFY(window.document()->state_valid());
    // Merely showing the start of a long text must not count as a change, so leaving that document
    // raises no question about saving.
    QCOMPARE(count(boxes, SaveQuestion), 0);

    // The field shows this document's text, whole and editable, no note.
    progress = progressField(window);
    QVERIFY(!progress->showsTextHead());
    QVERIFY(!progress->isReadOnly());
    const auto *note = progress->findChild<QLabel *>(QStringLiteral("longTextNote"));
    // Both a note that was never made and one that is hidden will do. isHidden() looks at the
    // label's own state, whatever the visibility of its parents.
    QVERIFY(!note || note->isHidden());
    const QString before = next == QLatin1String("recent") ? ShortText : QString();
    QCOMPARE(progress->toPlainText(), before);

    progress->setFocus();
    QTRY_VERIFY(progress->hasFocus());
    // With the cursor at the end, the typed text is appended, so the expected value is the old
    // text plus the new; for a new document the old text is empty.
    progress->moveCursor(QTextCursor::End);
    QTest::keyClicks(progress, QStringLiteral(" Neuer Text"));
    QCOMPARE(count(boxes, ShortenTitle), 0);
    QCOMPARE(progress->toPlainText(), before + QStringLiteral(" Neuer Text"));
    QVERIFY(KVXDocumentModified::isModified());
    KVXEntryWidget *editor = window.entryWidget();
    // The typed text has to be submitted before the model is asked for it.
    QVERIFY(editor->actionAskForSubmit());
    QCOMPARE(window.document()->modelEntryAll()->dataById(editor->currentEntryId(),
                                                          QStringLiteral("progress")),
             QVariant(before + QStringLiteral(" Neuer Text")));

    // Only the recent document has a file behind it, so only there is the text followed to disk.
    if (next == QLatin1String("recent")) {
        // Taken while the document is still open, because the query below runs after it has been
        // closed.
        const int id = editor->currentEntryId();
        QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
        QVERIFY(window.closeDocument(false));
        QCOMPARE(KvxTest::sqlite(
                     m_short, QStringLiteral("SELECT progress FROM entry WHERE id = %1").arg(id)),
                 ShortText + QStringLiteral(" Neuer Text"));
    } else {
        // The typed text is still unsaved here; a question about it would get the recorder's
        // Discard.
        window.closeDocument(false);
    }
}

void TstLongTextField::answerNoMarksNothing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("marked");
    // The second column is what the answer should lead to: No keeps the shortened view and no
    // mark, Yes gives an editable text and a marked document.
    QTest::newRow("Nein") << int(QMessageBox::No) << false;
    QTest::newRow("Ja") << int(QMessageBox::Yes) << true;
}

void TstLongTextField::answerNoMarksNothing()
{
    QFETCH(int, answer);
    QFETCH(bool, marked);
    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    KVXMainWindow window;
    showWindow(window);
    QCOMPARE(window.openDocument(m_long, false, true), KVXMainWindow::DocumentResult::Done);
    // Starts from an unmarked state, so a mark found later comes from the key and the answer to
    // its question.
    clearDocumentModified();
    KVXCompleterTextEdit *progress = progressField(window);
    QVERIFY(progress && progress->showsTextHead());
    progress->setFocus();
    QTRY_VERIFY(progress->hasFocus());
    progress->moveCursor(QTextCursor::End);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    QCoreApplication::processEvents();
    // Either answer must follow exactly one question; a second one would mean that the key was
    // handled twice.
    QCOMPARE(count(boxes, ShortenTitle), 1);
    QCOMPARE(progress->showsTextHead(), !marked);
    QCOMPARE(KVXDocumentModified::isModified(), marked);
    QCOMPARE(window.windowTitle().startsWith(QLatin1Char('*')), marked);

    // The next new document asks to save only what was changed.
    boxes.clear();
    // The answer so far was Yes or No, meant for the shortening question. Discard lets the new
    // document replace the changed one without saving it.
    boxes.setAnswer(QMessageBox::Discard);
    window.findChild<QAction *>(QStringLiteral("actionFileNew"))->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(count(boxes, SaveQuestion), marked ? 1 : 0);
    window.closeDocument(false);
}

KVX_TEST_MAIN_SERVICES(TstLongTextField, KvxTest::DocumentApp | KvxTest::Fonts)
#include "tst_longtextfield.moc"
