// The report a user works in stays the one the editor shows: a click into
// any field of any page, with or without a word typed there, and then a click
// on another page's tab leave the editor and the list on that report, and a
// row added on the page reached belongs to it in the saved file.
#include "core/kvxkeysahead.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrylistwidget.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxdateedit.h"
#include "widgets/kvxitemdelegate.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimeedit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

namespace {

using KvxTest::settle;
using KvxTest::sqlite;

// Five reports, 001 to 005; the list shows the newest on top.
QString makeDocument(const QString &path)
{
    return KvxTest::savedDocument(path, 5);
}

// The fields of a page as the user finds them: whatever takes a click and
// is no button, no scroll bar and no part of another field.
QList<QWidget *> fieldsOf(QWidget *page)
{
    QList<QWidget *> fields;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (!(widget->focusPolicy() & Qt::ClickFocus) || widget->focusProxy()
            || !widget->isVisibleTo(page) || widget->objectName().isEmpty()
            || qobject_cast<QAbstractButton *>(widget) || qobject_cast<QScrollBar *>(widget)
            || qobject_cast<QHeaderView *>(widget) || qobject_cast<QTabBar *>(widget))
            continue;
        bool inner = false;
        for (QWidget *up = widget->parentWidget(); up && up != page; up = up->parentWidget())
            inner
                = inner || qobject_cast<QAbstractScrollArea *>(up) || qobject_cast<QLineEdit *>(up);
        if (!inner)
            fields << widget;
    }
    return fields;
}

QTabWidget *pagesOf(KvxTest::ReportWindow &report)
{
    return report.form()->tabWidget;
}

// A word of the kind the field takes.
QString wordFor(QWidget *field)
{
    if (qobject_cast<KVXDateEdit *>(field))
        return QStringLiteral("14.03.2026");
    if (qobject_cast<KVXTimeEdit *>(field))
        return QStringLiteral("0730");
    if (qobject_cast<QLineEdit *>(field))
        return QStringLiteral("12");
    return QStringLiteral("Wort");
}

// A click where the user reads the field: on a table's first cell, else near
// the start of the field, clear of a button at its end.
void clickInto(QWidget *field)
{
    if (auto *view = qobject_cast<QAbstractItemView *>(field)) {
        QPoint at(8, 8);
        for (int c = 0;
             view->model() && view->model()->rowCount() > 0 && c < view->model()->columnCount();
             ++c) {
            const QModelIndex cell = view->model()->index(0, c);
            auto *table = qobject_cast<QTableView *>(view);
            if ((!table || !table->isColumnHidden(c)) && (cell.flags() & Qt::ItemIsEditable)) {
                at = view->visualRect(cell).center();
                break;
            }
        }
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    } else if (auto *area = qobject_cast<QAbstractScrollArea *>(field)) {
        QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(8, 8));
    } else {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(6, field->height() / 2));
    }
    settle();
}

// The first table of the page with a column that takes a typed text.
KVXTableView *textTableOf(QWidget *page, int *column)
{
    for (QWidget *field : fieldsOf(page)) {
        auto *view = qobject_cast<KVXTableView *>(field);
        auto *delegate = view ? qobject_cast<KVXItemDelegate *>(view->itemDelegate()) : nullptr;
        if (!delegate || !view->sqlModel())
            continue;
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            if (view->isColumnHidden(c))
                continue;
            const KVXItemDelegate::Family family = KVXItemDelegate::family(delegate->columnType(c));
            if (family == KVXItemDelegate::TextFamily || family == KVXItemDelegate::LineFamily) {
                *column = c;
                return view;
            }
        }
    }
    return nullptr;
}

} // namespace

class TstEntryStaysOnReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_report.makeWindow(); }
    void cleanupTestCase() { m_report.dropWindow(); }
    void init() { m_report.copyDocument(); }
    void cleanup()
    {
        m_report.hideOtherWindows();
        m_report.closeDocument();
    }

    void pageTabKeepsTheReport_data();
    void pageTabKeepsTheReport();

private:
    QString shownNumber() const;
    QString listNumber() const;
    void chooseInList(const QString &number);

    KvxTest::ReportWindow m_report { QStringLiteral("fuenf"), &makeDocument };
};

QString TstEntryStaysOnReport::shownNumber() const
{
    const int row = m_report.window()->entryWidget()->currentRow();
    return row < 0 ? QString() : m_report.window()->document()->entryNumberText(row);
}

QString TstEntryStaysOnReport::listNumber() const
{
    const QModelIndex current = m_report.window()->entryListWidget()->tableView()->currentIndex();
    return current.isValid() ? m_report.window()->document()->entryNumberText(current.row())
                             : QString();
}

void TstEntryStaysOnReport::chooseInList(const QString &number)
{
    KVXTableView *view = m_report.window()->entryListWidget()->tableView();
    KVXDocument *document = m_report.window()->document();
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (document->entryNumberText(row) != number)
            continue;
        const QRect rect = view->visualRect(view->model()->index(row, view->fieldIndex("number")));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        settle();
        return;
    }
    QFAIL(qPrintable(number + QStringLiteral(" is not in the list")));
}

void TstEntryStaysOnReport::pageTabKeepsTheReport_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("typed");
    // The form as the program makes it, without a document: its pages and
    // fields are the same with one.
    KVXEntryWidget form;
    QTabWidget *pages = form.form()->tabWidget;
    for (int page = 0; page < pages->count(); ++page) {
        for (QWidget *field : fieldsOf(pages->widget(page))) {
            for (const bool typed : { false, true }) {
                QTest::addRow("%s %s, %s", qPrintable(pages->tabText(page)),
                              qPrintable(field->objectName()),
                              typed ? "a word typed" : "nothing typed")
                    << page << field->objectName() << typed;
            }
        }
    }
}

// For every other page in turn: a click into the field (and the word), a
// click on that page's tab, and a row typed into its table.
void TstEntryStaysOnReport::pageTabKeepsTheReport()
{
    QFETCH(int, page);
    QFETCH(QString, field);
    QFETCH(bool, typed);
    // Every box is answered as the user would: the close's question with Save.
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    KVXMainWindow *window = m_report.window();
    QTabWidget *pages = pagesOf(m_report);

    chooseInList(QStringLiteral("002"));
    QCOMPARE(shownNumber(), QStringLiteral("002"));
    const int id = window->entryWidget()->currentEntryId();

    QStringList tables;
    for (int tab = 0; tab < pages->count(); ++tab) {
        if (tab == page)
            continue;
        const QByteArray where = pages->tabText(tab).toUtf8();
        pages->setCurrentIndex(page);
        settle();
        QWidget *target = pages->widget(page)->findChild<QWidget *>(field);
        QVERIFY(target);
        clickInto(target);
        if (typed) {
            KvxTest::typeAsUser(wordFor(target), 0);
            settle();
        }
        QVERIFY2(shownNumber() == QLatin1String("002"), where.constData());

        // A word typed into a picker that names no entry is offered in
        // "Neu..." as the click ends the edit; the user declines it.
        if (typed)
            KvxTest::whenModal<KVXCompanyDialog>(
                [](KVXCompanyDialog *dialog) { dialog->reject(); });
        QTabBar *bar = pages->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        settle();
        QTRY_COMPARE(pages->currentIndex(), tab);
        // Whatever the page change set off has run its course: a dialog it
        // queued came and went ("Neu..." declined), no keys wait for one.
        QVERIFY(QTest::qWaitFor(
            [] { return !KVXKeysAhead::isHolding() && !QApplication::activeModalWidget(); },
            30000));
        settle();
        // The offscreen platform leaves no window active once a declined
        // "Neu..." has closed; the user works in the main window.
        if (typed && QApplication::activeWindow() != window) {
            QApplication::setActiveWindow(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
        }
        QVERIFY2(shownNumber() == QLatin1String("002"), where.constData());
        QCOMPARE(window->entryWidget()->currentEntryId(), id);
        QVERIFY2(listNumber() == QLatin1String("002"), where.constData());
        QVERIFY(
            window->entryWidget()->form()->labelEntryInfo->text().contains(QLatin1String("002")));

        // A row typed on the page reached belongs to the report shown.
        int column = -1;
        KVXTableView *view = textTableOf(pages->widget(tab), &column);
        QVERIFY2(view, where.constData());
        tables << view->sqlModel()->tableName();
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        settle();
        const int row = view->model()->rowCount() - 1;
        QVERIFY(row >= 0);
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row, column));
        KvxTest::typeAsUser(QStringLiteral("Zeile"), 0);
        KvxTest::press(Qt::Key_Return);
        settle();
        QVERIFY2(shownNumber() == QLatin1String("002"), where.constData());
    }

    window->closeDocument(true);
    // Some sections share a table (told apart by a kind), and a word typed
    // into a table adds a row too: each row typed is 002's, and no other
    // report got one.
    for (const QString &table : qAsConst(tables)) {
        const QString rows = QStringLiteral("SELECT count(*) FROM %1 t JOIN entry e ON e.id = "
                                            "t.entry_id WHERE e.number %2 LIKE '002%'");
        QVERIFY(sqlite(m_report.path(), rows.arg(table, QString())).toInt() >= tables.count(table));
        QCOMPARE(sqlite(m_report.path(), rows.arg(table, QStringLiteral("NOT"))),
                 QStringLiteral("0"));
    }
}

KVX_TEST_MAIN_SERVICES(TstEntryStaysOnReport, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_entrystaysonreport.moc"
