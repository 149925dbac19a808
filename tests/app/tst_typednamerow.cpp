// A name typed into a person picker that nobody has, through the report
// window: whatever leaves or changes its row while the offer of "Neu..." is
// still to come (the report list, the date search, the navigation, the
// enlarged table closing, every action the window names as leaving the row:
// "Neu", "Öffnen", a printout, an export, a mail, the window's close) has the
// name offered first, and the person made is the row's in the report it was
// typed in; a row the user removes takes its name with it, and nobody is
// made. A name typed into the picker's unfolded list is its typed name too,
// offered by the same keys and clicks.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrydatewidget.h"
#include "editor/kvxentrylistwidget.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/keyedreporttest.h"
#include "tests/common/reportrows.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testservices.h"
#include "tests/common/userkeys.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/advancedcalendar.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtableviewdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using KvxTest::settle;

const QDate DateOf001(2026, 3, 10);
const QDate DateOf002(2026, 3, 12);

QString makeDocument(const QString &path)
{
    if (KvxTest::savedDocument(path, 2).isEmpty())
        return QString();
    const QStringList statements {
        KvxTest::companyRow(902, 1, QStringLiteral("Statiker"), QStringLiteral("Jan"),
                            QStringLiteral("Wendt"), QStringLiteral("Wendt Ingenieure")),
        QStringLiteral("UPDATE entry SET number = '001', inspection_date = '%1' WHERE id = "
                       "(SELECT min(id) FROM entry)")
            .arg(DateOf001.toString(Qt::ISODate)),
        QStringLiteral("UPDATE entry SET number = '002', inspection_date = '%1' WHERE id = "
                       "(SELECT max(id) FROM entry)")
            .arg(DateOf002.toString(Qt::ISODate)),
    };
    return KvxTest::runSql(path, statements.join(QLatin1Char(';'))) ? path : QString();
}

QString fieldText(QWidget *dialog, const char *name)
{
    auto *field = dialog ? dialog->findChild<QLineEdit *>(QLatin1String(name)) : nullptr;
    return field ? field->text() : QStringLiteral("<no field>");
}

// The attendees of the saved file, as "number/person/comment", in order; the
// number without the suffix of a draft.
QString savedAttendees(const QString &path)
{
    return KvxTest::sqlite(
        path,
        QStringLiteral(
            "SELECT group_concat(substr(e.number, 1, 3) || '/' || coalesce(c.lastname, '-') || '/' "
            "|| a.comment, ',') FROM entry_attendee a JOIN entry e ON e.id = "
            "a.entry_id LEFT JOIN company c ON c.id = a.company_id"));
}

QString savedCompaniesNamed(const QString &path, const QString &name)
{
    return KvxTest::sqlite(path,
                           QStringLiteral("SELECT count(*) FROM company WHERE lastname = %1")
                               .arg(KvxTest::sqlText(name)));
}

// A cell of a table view's model whose text is text (or begins with it), or
// none.
QModelIndex cellWithText(QAbstractItemView *view, const QString &text, bool whole = true)
{
    QAbstractItemModel *model = view->model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QString shown = index.data(Qt::DisplayRole).toString();
            if (whole ? shown == text : shown.startsWith(text))
                return index;
        }
    }
    return QModelIndex();
}

} // namespace

class TstTypedNameRow : public KvxTest::KeyedReportTest
{
    Q_OBJECT

public:
    TstTypedNameRow()
        : KeyedReportTest(QStringLiteral("typednamerow"), &makeDocument, OtherWindows::Hidden)
    {
    }

private slots:
    void nameTypedIntoTheUnfoldedList_data();
    void nameTypedIntoTheUnfoldedList();
    void nameSettledBeforeTheRowIsLeft_data();
    void nameSettledBeforeTheRowIsLeft();

private:
    // Report 002 shown, "+" on its attendees: the fresh row's person cell.
    QModelIndex freshRowOf002();
    KVXTableView *m_view = nullptr;
    KVXSqlTableModel *m_model = nullptr;
    int m_row = -1;
};

QModelIndex TstTypedNameRow::freshRowOf002()
{
    m_report.open();
    KVXMainWindow *window = m_report.window();
    QApplication::setActiveWindow(window);
    if (!window->entryWidget()->actionGotoNumber(QStringLiteral("002")))
        return QModelIndex();
    settle();
    m_view = m_report.showView("entrydataAttendees");
    if (!m_view)
        return QModelIndex();
    m_model = m_view->sqlModel();
    m_row = m_model->rowCount();
    QTest::mouseClick(m_view->addButton(), Qt::LeftButton);
    settle();
    if (m_model->rowCount() != m_row + 1)
        return QModelIndex();
    return m_model->fieldModelIndex(m_row, QStringLiteral("company_id"));
}

void TstTypedNameRow::nameTypedIntoTheUnfoldedList_data()
{
    QTest::addColumn<QString>("endBy");
    QTest::newRow("Tab") << QStringLiteral("Tab");
    QTest::newRow("a click in another field") << QStringLiteral("click");
    QTest::newRow("the toolbar's Speichern") << QStringLiteral("save");
}

// A click opens the picker with its list unfolded; the name typed there
// folds it and is the picker's typed name, offered as in its field.
void TstTypedNameRow::nameTypedIntoTheUnfoldedList()
{
    QFETCH(QString, endBy);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    const QModelIndex person = freshRowOf002();
    QVERIFY(person.isValid());
    KVXMainWindow *window = m_report.window();
    const QRect cell = m_view->visualRect(person);
    // A click on the current cell opens it, unfolded.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTRY_VERIFY(m_view->findChild<CWjCompanyComboBox *>());
    const QPointer<CWjCompanyComboBox> picker = m_view->findChild<CWjCompanyComboBox *>();
    QTRY_VERIFY(QApplication::activePopupWidget());
    const QString name = QStringLiteral("Yvonne Young");
    KvxTest::typeAsUser(name);
    QVERIFY2(!QApplication::activePopupWidget(), "the list stayed unfolded");
    QVERIFY(picker);
    QCOMPARE(picker->typedName(), name);

    int dialogs = 0;
    QString offered;
    KvxTest::whenModal<KVXCompanyDialog>([&](KVXCompanyDialog *dialog) {
        ++dialogs;
        offered = fieldText(dialog, "le_name");
        QVERIFY(KvxTest::untilItTakesKeys(dialog, 30000));
        dialog->findChild<QAbstractButton *>(QStringLiteral("pBt_ok"))->click();
    });
    auto *save = window->findChild<QAction *>(QStringLiteral("actionFileSave"));
    QVERIFY(save);
    if (endBy == QLatin1String("Tab")) {
        KvxTest::press(Qt::Key_Tab);
    } else if (endBy == QLatin1String("click")) {
        QLineEdit *field = nullptr;
        for (QLineEdit *line : window->findChildren<QLineEdit *>()) {
            if (!field && line->isVisible() && line->isEnabled() && !line->isReadOnly()
                && !m_view->isAncestorOf(line))
                field = line;
        }
        QVERIFY(field);
        QTest::mouseClick(field, Qt::LeftButton);
    } else {
        auto *bar = window->findChild<QToolBar *>(QStringLiteral("mainToolBar"));
        QVERIFY(bar && bar->widgetForAction(save));
        QTest::mouseClick(bar->widgetForAction(save), Qt::LeftButton);
    }
    QTRY_COMPARE(dialogs, 1);
    QTRY_VERIFY(!qobject_cast<KVXCompanyDialog *>(QApplication::activeModalWidget()));
    settle();
    QCOMPARE(offered, name);
    QApplication::setActiveWindow(window);
    save->trigger();
    settle();
    QCOMPARE(savedAttendees(m_report.path()), QStringLiteral("002/%1/").arg(name));
    QCOMPARE(dialogs, 1);
}

void TstTypedNameRow::nameSettledBeforeTheRowIsLeft_data()
{
    QTest::addColumn<QString>("action");
    // The window's close stays last: it takes the window's report list.
    for (const char *action :
         { "a click on 001 in the report list", "the date search on 001's day",
           "the report navigation", "Neu (report)", "Neu (document)", "Öffnen",
           "the enlarged table's Schließen", "the enlarged table's title-bar close",
           "Eintrag entfernen", "Eintrag entfernen, Nein", "the window's close" })
        QTest::newRow(action) << QString::fromUtf8(action);
    // Every action the window names as leaving the row, by its own table: an
    // action added there is walked from its first line.
    for (const char *name : KVXMainWindow::rowLeavingActions())
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TstTypedNameRow::nameSettledBeforeTheRowIsLeft()
{
    QFETCH(QString, action);
    auto boxes = std::make_unique<KVXMessage::Recorder>(QMessageBox::Save);
    KVXFileDialog::Recorder files;
    const QModelIndex person = freshRowOf002();
    QVERIFY(person.isValid());
    KVXMainWindow *window = m_report.window();
    const QString name = QStringLiteral("Wanda Weber");
    const bool enlarged = action.startsWith(QLatin1String("the enlarged table"));
    const bool removed = action == QLatin1String("Eintrag entfernen");
    // Asked about the removal and kept, the row has its name offered after.
    const bool kept = action == QLatin1String("Eintrag entfernen, Nein");

    int dialogs = 0;
    QString offered;
    QString reportUnder;
    // The watch outlives the row where no dialog must come.
    const auto over = std::make_shared<bool>(false);
    std::function<void(KVXCompanyDialog *)> answer = [&, over](KVXCompanyDialog *dialog) {
        if (*over)
            return;
        ++dialogs;
        offered = fieldText(dialog, "le_name");
        // The report shown under the dialog is still the one typed in.
        reportUnder = window->entryWidget()->document()->entryNumberText(
            window->entryWidget()->currentRow());
        QVERIFY(KvxTest::untilItTakesKeys(dialog, 30000));
        dialog->findChild<QAbstractButton *>(QStringLiteral("pBt_ok"))->click();
    };
    if (!enlarged)
        KvxTest::whenModal<KVXCompanyDialog>(answer);

    bool saved = false;
    const bool tabled = action.startsWith(QLatin1String("action"));
    if (tabled) {
        auto *leaving = window->findChild<QAction *>(action);
        QVERIFY2(leaving, qPrintable(action));
        // A navigation that has nowhere to go from 002 leaves nothing.
        const bool back = action == QLatin1String("actionEntryGotoFirst")
            || action == QLatin1String("actionEntryGotoPrevious");
        const bool on = action == QLatin1String("actionEntryGotoNext")
            || action == QLatin1String("actionEntryGotoLast");
        if (!leaving->isEnabled() || (back && !window->entryWidget()->hasPrevious())
            || (on && !window->entryWidget()->hasNext())) {
            *over = true;
            QSKIP("the action has nowhere to go from report 002");
        }
    }
    if (enlarged) {
        bool typed = false;
        KvxTest::whenModal<KVXTableViewDialog>([&](KVXTableViewDialog *dialog) {
            KVXTableView *big = dialog->tableView();
            QApplication::setActiveWindow(dialog);
            big->setFocus(Qt::OtherFocusReason);
            QCOMPARE(big->currentIndex(), person);
            KvxTest::typeAsUser(name);
            auto *picker = qobject_cast<CWjCompanyComboBox *>(QApplication::focusWidget());
            QVERIFY(picker && big->isAncestorOf(picker));
            QCOMPARE(picker->typedName(), name);
            typed = true;
            KvxTest::whenModal<KVXCompanyDialog>(answer);
            if (action.endsWith(QLatin1String("Schließen")))
                QTest::mouseClick(
                    dialog->findChild<QPushButton *>(QStringLiteral("pushButtonClose")),
                    Qt::LeftButton);
            else
                dialog->close();
        });
        QTest::mouseClick(m_view->bigviewButton(), Qt::LeftButton);
        QVERIFY(typed);
        QTRY_VERIFY(!QApplication::activeModalWidget());
    } else {
        KvxTest::typeAsUser(name);
        auto *picker = qobject_cast<CWjCompanyComboBox *>(QApplication::focusWidget());
        QVERIFY(picker);
        QCOMPARE(picker->typedName(), name);
    }

    if (action == QLatin1String("a click on 001 in the report list")) {
        auto *list = window->entryListWidget()->findChild<QTableView *>(
            QStringLiteral("tableViewEntriesAll"));
        QVERIFY(list);
        const QModelIndex first = cellWithText(list, QStringLiteral("001"), false);
        QVERIFY(first.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(first).center());
    } else if (action == QLatin1String("the date search on 001's day")) {
        AdvancedCalendar *calendar = window->entryDateWidget()->calendar();
        calendar->setCurrentPage(DateOf001.year(), DateOf001.month());
        auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        const QModelIndex day = cellWithText(days, QString::number(DateOf001.day()));
        QVERIFY(day.isValid());
        QTest::mouseClick(days->viewport(), Qt::LeftButton, Qt::NoModifier,
                          days->visualRect(day).center());
    } else if (action == QLatin1String("the report navigation")) {
        // To 001, whichever way the list is sorted.
        const bool back = window->entryWidget()->hasPrevious();
        window
            ->findChild<QAction *>(back ? QStringLiteral("actionEntryGotoPrevious")
                                        : QStringLiteral("actionEntryGotoNext"))
            ->trigger();
    } else if (action == QLatin1String("Neu (report)")) {
        window->findChild<QAction *>(QStringLiteral("actionEntryNew"))->trigger();
    } else if (action == QLatin1String("Neu (document)")) {
        window->findChild<QAction *>(QStringLiteral("actionFileNew"))->trigger();
        saved = true;
    } else if (action == QString::fromUtf8("Öffnen")) {
        // The chooser is cancelled: the store before it is what counts.
        window->findChild<QAction *>(QStringLiteral("actionFileOpen"))->trigger();
        saved = true;
    } else if (removed || kept) {
        // The removal's question is a real box, which takes the keyboard
        // from the cell as the user sees it.
        boxes.reset();
        const QMessageBox::StandardButton choice = removed ? QMessageBox::Yes : QMessageBox::No;
        KvxTest::whenModal<QMessageBox>([choice](QMessageBox *shown) {
            // The question takes no click in its first moment: the user
            // reads it, then clicks "Ja" or "Nein".
            const QPointer<QMessageBox> box = shown;
            QElapsedTimer waited;
            waited.start();
            while (box && box->isVisible() && waited.elapsed() < 20000) {
                QTest::mouseClick(box->button(choice), Qt::LeftButton);
                if (box && box->isVisible())
                    QTest::qWait(50);
            }
        });
        QTest::mouseClick(m_view->deleteButton(), Qt::LeftButton);
        settle();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        boxes = std::make_unique<KVXMessage::Recorder>(QMessageBox::Save);
    } else if (action == QLatin1String("the window's close")) {
        window->close();
        saved = true;
    } else if (tabled) {
        // What the action opens after the offer (a choice of reports, the
        // mail, a file's options) is closed unanswered: the offer before it
        // is what counts.
        QTimer dismiss;
        dismiss.setInterval(20);
        connect(&dismiss, &QTimer::timeout, [] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (dialog && !qobject_cast<KVXCompanyDialog *>(dialog))
                dialog->reject();
        });
        dismiss.start();
        window->findChild<QAction *>(action)->trigger();
        // The offer comes from the action itself, before anything of its own.
        QTRY_COMPARE(dialogs, 1);
        settle();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        saved = action == QLatin1String("actionFileSave")
            || action == QLatin1String("actionFileNew")
            || action == QLatin1String("actionFileOpen");
    }
    if (!removed)
        QTRY_COMPARE(dialogs, 1);
    QTRY_VERIFY(!qobject_cast<KVXCompanyDialog *>(QApplication::activeModalWidget()));
    settle();
    if (!saved) {
        QApplication::setActiveWindow(window);
        window->findChild<QAction *>(QStringLiteral("actionFileSave"))->trigger();
        settle();
    }
    *over = true;
    if (removed) {
        QCOMPARE(dialogs, 0);
        QCOMPARE(savedAttendees(m_report.path()), QString());
        QCOMPARE(savedCompaniesNamed(m_report.path(), name), QStringLiteral("0"));
    } else {
        QCOMPARE(offered, name);
        QCOMPARE(reportUnder, QStringLiteral("002"));
        // A copy of the report takes its attendees along.
        if (tabled)
            QVERIFY2(savedAttendees(m_report.path())
                         .split(QLatin1Char(','))
                         .contains(QStringLiteral("002/%1/").arg(name)),
                     qPrintable(savedAttendees(m_report.path())));
        else
            QCOMPARE(savedAttendees(m_report.path()), QStringLiteral("002/%1/").arg(name));
        QCOMPARE(savedCompaniesNamed(m_report.path(), name), QStringLiteral("1"));
    }
    // An action of the table may say what it says of itself (no report of
    // that number, no list to print); none says a store failed.
    for (const KVXMessage::Request &box : boxes->requests())
        QVERIFY2(box.icon == QMessageBox::Question
                     || (tabled && !box.text.contains(QStringLiteral("gespeichert"))),
                 qPrintable(box.title + ": " + box.text));
    if (action == QLatin1String("the window's close")) {
        // A window of its own for whatever runs after.
        m_report.dropWindow();
        m_report.makeWindow();
    }
}

KVX_TEST_MAIN_SERVICES(TstTypedNameRow, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_typednamerow.moc"
