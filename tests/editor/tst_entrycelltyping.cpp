// Keys typed into a selected, filled text cell of a report's table, through
// the real main window: the cell's editor opens as a one-line cell's does,
// with its whole text selected and the cursor after it, so the typed text
// replaces the old one (as in a spreadsheet) and is never glued in front of
// it, whether the first key opens the editor or the click already did. An
// arrow goes into the text, and Escape brings the old text back. The same
// in the enlarged table and for every text cell.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxtableview.h"

#include <QApplication>
#include <QDialog>
#include <QSettings>
#include <QStyleHints>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using KvxTest::settle;
using KvxTest::sqlite;
using KvxTest::typeAsUser;

const QString Crew = QStringLiteral("Ger\u00fcst Nordseite");
const QString Defect = QStringLiteral("Riss in der Wand");

QModelIndex cell(KVXTableView *view, const char *field)
{
    return view->model()->index(0, view->fieldIndex(field));
}

// A report with one crew and one deficiency, each with its text.
QString makeDocument(const QString &path)
{
    if (KvxTest::savedDocument(path, 1).isEmpty())
        return QString();
    const bool filled = KvxTest::runSql(
        path,
        QStringLiteral("INSERT INTO entry_workforce (entry_id, company_id, comment, person_count, "
                       "person_type, pos) VALUES ((SELECT max(id) FROM entry), NULL, '%1', 0, "
                       "'', 1);"
                       "INSERT INTO entry_progress (entry_id, type, description) "
                       "VALUES ((SELECT max(id) FROM entry), 4, '%2')")
            .arg(Crew, Defect));
    return filled ? path : QString();
}

// The row selected as the user leaves it after working in another of its
// cells; then a click on the text cell, a wait, the keys, and the key that
// ends the edit once any edit the click started late has had its time.
void clickAndType(KVXTableView *view, const QModelIndex &index, const QString &how,
                  const QString &text)
{
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, view->fieldIndex("company_id")));
    view->selectRow(0);
    settle();
    view->scrollTo(index);
    const QPoint point = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    if (how == QLatin1String("after the click opened it")) {
        // The click opens the editor once no second click can follow.
        QTRY_VERIFY(qobject_cast<QTextEdit *>(QApplication::focusWidget()));
    }
    typeAsUser(text);
    if (how == QLatin1String("Escape")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        return;
    }
    QTest::qWait(qApp->styleHints()->mouseDoubleClickInterval() + 200);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
}

} // namespace

class TstEntryCellTyping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void typedTextReplaces_data();
    void typedTextReplaces();
    void editorOpensAtTheEnd();

private:
    KvxTest::ReportWindow m_report { QStringLiteral("zellen"), &makeDocument };
};

void TstEntryCellTyping::initTestCase()
{
    m_report.makeWindow();
}

void TstEntryCellTyping::cleanupTestCase()
{
    m_report.dropWindow();
}

void TstEntryCellTyping::init()
{
    m_report.copyDocument();
}

void TstEntryCellTyping::cleanup()
{
    m_report.closeDocument();
}

void TstEntryCellTyping::typedTextReplaces_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("stored");
    const QString typed = QStringLiteral("+ Westseite");
    for (const char *place : { "table", "enlarged table" }) {
        for (const char *view : { "Tagewerk", "M\u00e4ngel" }) {
            const QString name
                = QStringLiteral("%1, %2").arg(QString::fromUtf8(view), QLatin1String(place));
            const QString old
                = QString::fromUtf8(view) == QLatin1String("Tagewerk") ? Crew : Defect;
            QTest::newRow(qPrintable(name + QStringLiteral(", the key opens the cell")))
                << name << "the key opens the cell" << typed;
            QTest::newRow(qPrintable(name + QStringLiteral(", after the click opened it")))
                << name << "after the click opened it" << typed;
            QTest::newRow(qPrintable(name + QStringLiteral(", Escape"))) << name << "Escape" << old;
        }
    }
}

void TstEntryCellTyping::typedTextReplaces()
{
    QFETCH(QString, place);
    QFETCH(QString, how);
    QFETCH(QString, stored);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    const bool crew = place.startsWith(QLatin1String("Tagewerk"));
    KVXTableView *view = m_report.showView(crew ? "entrydataWorkforce" : "entrydataDfcy");
    QVERIFY(view);
    const char *field = crew ? "comment" : "description";
    const QString typed = QStringLiteral("+ Westseite");

    if (place.endsWith(QLatin1String("enlarged table"))) {
        bool closed = false;
        KvxTest::whenModal<QDialog>([&](QDialog *dialog) {
            auto *big = dialog->findChild<KVXTableView *>(QStringLiteral("tableView"));
            QVERIFY(big);
            clickAndType(big, cell(big, field), how, typed);
            dialog->accept();
            closed = true;
        });
        view->bigviewButton()->click();
        settle();
        QVERIFY(closed);
    } else {
        clickAndType(view, cell(view, field), how, typed);
    }
    QCOMPARE(view->model()->data(cell(view, field), Qt::EditRole).toString(), stored);
    m_report.window()->closeDocument(true);
    const QString sql = crew ? QStringLiteral("SELECT comment FROM entry_workforce")
                             : QStringLiteral("SELECT description FROM entry_progress");
    QCOMPARE(sqlite(m_report.path(), sql), stored);
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

// A double click opens a text cell as a one-line cell opens: everything
// selected, the cursor after the text; End then goes on after it.
void TstEntryCellTyping::editorOpensAtTheEnd()
{
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    KVXTableView *view = m_report.showView("entrydataWorkforce");
    QVERIFY(view);
    const QModelIndex index = cell(view, "comment");
    view->setFocus();
    view->scrollTo(index);
    const QPoint point = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    settle();
    auto *editor = qobject_cast<QTextEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->toPlainText(), Crew);
    QCOMPARE(editor->textCursor().position(), Crew.size());
    QCOMPARE(editor->textCursor().selectedText(), Crew);
    QTest::keyClick(editor, Qt::Key_End);
    typeAsUser(QStringLiteral(" + Westseite"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    m_report.window()->closeDocument(true);
    QCOMPARE(sqlite(m_report.path(), QStringLiteral("SELECT comment FROM entry_workforce")),
             Crew + QStringLiteral(" + Westseite"));
}

KVX_TEST_MAIN_SERVICES(TstEntryCellTyping, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_entrycelltyping.moc"
