// A name typed into a person picker of a fresh attendee row, through the
// report window and its keys: it shows as typed, blanks and all, and stays
// when no person has it; Tab or Return offers it as a new person. The
// dialog of "Neu..." starts after the signal of Qt's that asked for it, so
// that the edit may end under it; the keys typed after the one that opened
// it go into it in order; the arrows never open it. A row that names
// nobody and says nothing is not stored.
#include "core/kvxkeysahead.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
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
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxtableview.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSqlQuery>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

namespace {

using KvxTest::settle;

QString makeDocument(const QString &path)
{
    return KvxTest::reportWith(
        path,
        { KvxTest::companyRow(901, 2, QStringLiteral("Rohbau"), QString(), QString(),
                              QStringLiteral("Hochbau Keller")),
          KvxTest::companyRow(902, 1, QStringLiteral("Statiker"), QStringLiteral("Jan"),
                              QStringLiteral("Wendt"), QStringLiteral("Wendt Ingenieure")) });
}

// The dialog of "Neu..." once it is up, or none.
KVXCompanyDialog *newEntryDialog()
{
    return qobject_cast<KVXCompanyDialog *>(QApplication::activeModalWidget());
}

QString fieldText(QWidget *dialog, const char *name)
{
    auto *field = dialog ? dialog->findChild<QLineEdit *>(QLatin1String(name)) : nullptr;
    return field ? field->text() : QStringLiteral("<no field>");
}

} // namespace

class TstPickerNames : public KvxTest::KeyedReportTest
{
    Q_OBJECT

public:
    TstPickerNames()
        : KeyedReportTest(QStringLiteral("pickernames"), &makeDocument, OtherWindows::Hidden)
    {
    }

private slots:
    void typedNameIsKeptAndOffered_data();
    void typedNameIsKeptAndOffered();
    void keysAfterTheDialogGoToTheNextCell_data();
    void keysAfterTheDialogGoToTheNextCell();
    void nameSurvivesEveryEndOfTheEdit_data();
    void nameSurvivesEveryEndOfTheEdit();
    void untouchedRowIsNotStored_data();
    void untouchedRowIsNotStored();
    void arrowsNeverOpenTheDialog_data();
    void arrowsNeverOpenTheDialog();
    void editEndsUnderTheDialog_data();
    void editEndsUnderTheDialog();

private:
    // "+" on the attendees: the fresh row's person cell, current.
    QModelIndex freshRow();
    KVXTableView *m_view = nullptr;
    KVXSqlTableModel *m_model = nullptr;
    int m_row = -1;
};

QModelIndex TstPickerNames::freshRow()
{
    m_report.open();
    m_view = m_report.showView("entrydataAttendees");
    if (!m_view)
        return QModelIndex();
    m_model = m_view->sqlModel();
    QApplication::setActiveWindow(m_view->window());
    m_row = m_model->rowCount();
    QTest::mouseClick(m_view->addButton(), Qt::LeftButton);
    settle();
    if (m_model->rowCount() != m_row + 1)
        return QModelIndex();
    return m_model->fieldModelIndex(m_row, QStringLiteral("company_id"));
}

void TstPickerNames::typedNameIsKeptAndOffered_data()
{
    QTest::addColumn<int>("leaveBy");
    QTest::addColumn<bool>("made");
    QTest::newRow("Tab, made") << int(Qt::Key_Tab) << true;
    QTest::newRow("Return, made") << int(Qt::Key_Return) << true;
    QTest::newRow("Tab, not made") << int(Qt::Key_Tab) << false;
}

void TstPickerNames::typedNameIsKeptAndOffered()
{
    QFETCH(int, leaveBy);
    QFETCH(bool, made);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    const QModelIndex person = freshRow();
    QVERIFY(person.isValid());
    QCOMPARE(m_view->currentIndex(), person);
    const QString name = QStringLiteral("Xaver Unbekannt");
    QStringList shown;
    for (const QChar c : name) {
        KvxTest::typeAsUser(QString(c), 40);
        auto *picker = qobject_cast<CWjCompanyComboBox *>(QApplication::focusWidget());
        QVERIFY2(picker, "the letters opened no picker");
        QVERIFY2(!QApplication::activePopupWidget(), "a key unfolded the list");
        shown << picker->typedName();
    }
    // Every letter shows as typed, the blank too.
    QCOMPARE(shown.last(), name);
    QCOMPARE(shown.at(5), QStringLiteral("Xaver "));
    QVERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(QStringLiteral("„%1“").arg(name)),
             qPrintable(QToolTip::text()));
    QPointer<CWjCompanyComboBox> picker
        = qobject_cast<CWjCompanyComboBox *>(QApplication::focusWidget());

    QString offered;
    KvxTest::whenModal<KVXCompanyDialog>([&](KVXCompanyDialog *dialog) {
        offered = fieldText(dialog, "le_name");
        QVERIFY(KvxTest::untilItTakesKeys(dialog));
        if (made)
            dialog->findChild<QAbstractButton *>(QStringLiteral("pBt_ok"))->click();
        else
            dialog->findChild<QAbstractButton *>(QStringLiteral("pBt_cancel"))->click();
    });
    KvxTest::press(Qt::Key(leaveBy));
    QTRY_VERIFY(!newEntryDialog());
    settle();
    QCOMPARE(offered, name);
    if (made) {
        const int id = person.data(Qt::EditRole).toInt();
        QVERIFY(id > 0);
        if (leaveBy == Qt::Key_Tab)
            QCOMPARE(m_view->currentIndex(),
                     m_model->fieldModelIndex(m_row, QStringLiteral("comment")));
        QVERIFY(m_report.window()->entryWidget()->actionSubmit());
        QCOMPARE(m_model->fieldData(m_row, QStringLiteral("company_id")).toInt(), id);
        QSqlQuery query(*KVXDocument::database());
        QVERIFY(query.exec(
            QStringLiteral("SELECT lastname, category FROM company WHERE id = %1").arg(id)));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), name);
        QCOMPARE(query.value(1).toInt(), 1);
    } else {
        // The name not made is dropped: the field shows what the row holds.
        QVERIFY(picker);
        // The window manager gives the window the keyboard back; the
        // offscreen platform is told so.
        QApplication::setActiveWindow(m_view->window());
        QTRY_COMPARE(QApplication::focusWidget(), picker.data());
        QVERIFY(picker->typedName().isEmpty());
        QCOMPARE(picker->currentIndex(), -1);
        QVERIFY(person.data(Qt::EditRole).isNull());
    }
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

// The Tab that offered a name completes once the dialog is answered: the
// keys typed next are the next cell's, as they would have been without it.
void TstPickerNames::keysAfterTheDialogGoToTheNextCell_data()
{
    QTest::addColumn<bool>("okByKey");
    QTest::newRow("OK clicked") << false;
    QTest::newRow("Return on OK") << true;
}

void TstPickerNames::keysAfterTheDialogGoToTheNextCell()
{
    QFETCH(bool, okByKey);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    const QModelIndex person = freshRow();
    QVERIFY(person.isValid());
    const QString name = QStringLiteral("Ulf Baermann");
    KvxTest::typeAsUser(name);
    QString offered;
    KvxTest::whenModal<KVXCompanyDialog>([&](KVXCompanyDialog *dialog) {
        offered = fieldText(dialog, "le_name");
        QVERIFY(KvxTest::untilItTakesKeys(dialog));
        if (okByKey)
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
        else
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("pBt_ok")),
                              Qt::LeftButton);
    });
    KvxTest::press(Qt::Key_Tab);
    QTRY_VERIFY(!newEntryDialog());
    QCOMPARE(offered, name);
    // The window manager gives the window the keyboard back.
    QApplication::setActiveWindow(m_view->window());
    settle();
    const QString comment = QStringLiteral("Bauleiter vor Ort");
    KvxTest::typeAsUser(comment);
    KvxTest::press(Qt::Key_Tab);
    QVERIFY(person.data(Qt::EditRole).toInt() > 0);
    QCOMPARE(m_model->fieldData(m_row, QStringLiteral("comment")).toString(), comment);
    QVERIFY(m_report.window()->entryWidget()->actionSubmit());
    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.exec(QStringLiteral("SELECT c.lastname, a.comment FROM entry_attendee a JOIN "
                                      "company c ON c.id = a.company_id")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), name);
    QCOMPARE(query.value(1).toString(), comment);
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

// However the edit of a name nobody has ends, the name is offered in
// "Neu..." as Tab offers it; made, it is the row's person in the file.
void TstPickerNames::nameSurvivesEveryEndOfTheEdit_data()
{
    QTest::addColumn<QString>("endBy");
    QTest::addColumn<bool>("made");
    for (const char *end :
         { "a click in another row", "a click in another table", "a click in another field",
           "the window losing the keyboard", "the toolbar's Speichern", "Speichern in the menu" })
        QTest::newRow(end) << QString::fromLatin1(end) << true;
    QTest::newRow("a click in another row, not made")
        << QStringLiteral("a click in another row") << false;
    QTest::newRow("the toolbar's Speichern, not made")
        << QStringLiteral("the toolbar's Speichern") << false;
}

void TstPickerNames::nameSurvivesEveryEndOfTheEdit()
{
    QFETCH(QString, endBy);
    QFETCH(bool, made);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    KVXMainWindow *window = m_report.window();
    m_view = m_report.showView("entrydataAttendees");
    QVERIFY(m_view);
    m_model = m_view->sqlModel();
    QApplication::setActiveWindow(window);
    // A row with a word before the fresh one, to click into.
    const int other = m_model->rowCount();
    QTest::mouseClick(m_view->addButton(), Qt::LeftButton);
    settle();
    QVERIFY(m_model->setFieldData(other, QStringLiteral("comment"), QStringLiteral("Gast")));
    QTest::mouseClick(m_view->addButton(), Qt::LeftButton);
    settle();
    m_row = other + 1;
    QCOMPARE(m_model->rowCount(), m_row + 1);
    const QModelIndex person = m_model->fieldModelIndex(m_row, QStringLiteral("company_id"));
    QCOMPARE(m_view->currentIndex(), person);
    const QString name = QStringLiteral("Wanda Weber");
    KvxTest::typeAsUser(name);
    const QPointer<CWjCompanyComboBox> picker
        = qobject_cast<CWjCompanyComboBox *>(QApplication::focusWidget());
    QVERIFY(picker);
    QCOMPARE(picker->typedName(), name);

    QString offered;
    int dialogs = 0;
    KvxTest::whenModal<KVXCompanyDialog>([&](KVXCompanyDialog *dialog) {
        ++dialogs;
        offered = fieldText(dialog, "le_name");
        QVERIFY(KvxTest::untilItTakesKeys(dialog));
        dialog
            ->findChild<QAbstractButton *>(made ? QStringLiteral("pBt_ok")
                                                : QStringLiteral("pBt_cancel"))
            ->click();
    });
    Ui::KVXEntryWidgetClass *form = window->entryWidget()->form();
    auto *save = window->findChild<QAction *>(QStringLiteral("actionFileSave"));
    QVERIFY(save);
    bool saved = false;
    std::unique_ptr<QWidget> elsewhere;
    if (endBy == QLatin1String("a click in another row")) {
        const QRect cell
            = m_view->visualRect(m_model->fieldModelIndex(other, QStringLiteral("comment")));
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    } else if (endBy == QLatin1String("a click in another table")) {
        QVERIFY(form->entrydataWorkforce->isVisible());
        QTest::mouseClick(form->entrydataWorkforce->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(5, 5));
    } else if (endBy == QLatin1String("a click in another field")) {
        QLineEdit *field = nullptr;
        for (QLineEdit *line : window->findChildren<QLineEdit *>()) {
            if (!field && line->isVisible() && line->isEnabled() && !line->isReadOnly()
                && !m_view->isAncestorOf(line))
                field = line;
        }
        QVERIFY(field);
        QTest::mouseClick(field, Qt::LeftButton);
    } else if (endBy == QLatin1String("the window losing the keyboard")) {
        elsewhere = std::make_unique<QWidget>();
        elsewhere->show();
        QVERIFY(QTest::qWaitForWindowExposed(elsewhere.get()));
        QApplication::setActiveWindow(elsewhere.get());
    } else if (endBy == QLatin1String("the toolbar's Speichern")) {
        auto *bar = window->findChild<QToolBar *>(QStringLiteral("mainToolBar"));
        QVERIFY(bar && bar->widgetForAction(save));
        QTest::mouseClick(bar->widgetForAction(save), Qt::LeftButton);
        saved = true;
    } else {
        auto *menu = window->findChild<QMenu *>(QStringLiteral("menuFile"));
        QVERIFY(menu);
        menu->popup(window->mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(picker);
        QCOMPARE(picker->typedName(), name);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(save).center());
        saved = true;
    }
    QTRY_COMPARE(dialogs, 1);
    QTRY_VERIFY(!newEntryDialog());
    settle();
    QCOMPARE(offered, name);
    elsewhere.reset();
    QApplication::setActiveWindow(window);
    if (!saved)
        save->trigger();
    settle();
    const QString file = KvxTest::sqlite(
        m_report.path(),
        QStringLiteral("SELECT group_concat(coalesce(c.lastname, '-') || '/' || a.comment, ',') "
                       "FROM entry_attendee a LEFT JOIN company c ON c.id = a.company_id"));
    if (made) {
        QCOMPARE(file, QStringLiteral("-/Gast,%1/").arg(name));
    } else {
        // Nothing made, nothing named: the row without a person or a word
        // is not kept.
        QCOMPARE(file, QStringLiteral("-/Gast"));
    }
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

void TstPickerNames::untouchedRowIsNotStored_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("a name nobody has") << QStringLiteral("Ulf");
    // The first letter chooses an entry at once; Escape takes it back.
    QTest::newRow("a letter that chose an entry") << QStringLiteral("A");
    QTest::newRow("letters that chose one, then named none") << QStringLiteral("Aq");
}

// "+" and nothing typed, or a name dropped with Escape, with whatever its
// letters chose: the row is not stored, and so no copy of the report
// carries it.
void TstPickerNames::untouchedRowIsNotStored()
{
    QFETCH(QString, typed);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    const QModelIndex person = freshRow();
    QVERIFY(person.isValid());
    KvxTest::typeAsUser(typed);
    const QPointer<CWjCompanyComboBox> picker
        = qobject_cast<CWjCompanyComboBox *>(QApplication::focusWidget());
    QVERIFY(picker);
    KvxTest::press(Qt::Key_Escape);
    settle();
    QVERIFY2(picker, "the first Escape ended the edit");
    // What the field shows is what the cell holds: nothing.
    QCOMPARE(picker->currentIndex(), -1);
    QVERIFY(picker->typedName().isEmpty());
    QVERIFY(person.data(Qt::EditRole).isNull());
    KvxTest::press(Qt::Key_Escape);
    settle();
    QVERIFY(m_report.window()->entryWidget()->actionSubmit());
    settle();
    QCOMPARE(m_model->rowCount(), m_row);
    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM entry_attendee WHERE company_id IS "
                                      "NULL AND trim(comment) = ''")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 0);
    // A row with a word and no person is kept.
    QTest::mouseClick(m_view->addButton(), Qt::LeftButton);
    settle();
    QVERIFY(m_model->setFieldData(m_row, QStringLiteral("comment"), QStringLiteral("Gast")));
    QVERIFY(m_report.window()->entryWidget()->actionSubmit());
    QCOMPARE(m_model->rowCount(), m_row + 1);
}

void TstPickerNames::arrowsNeverOpenTheDialog_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Down") << int(Qt::Key_Down);
    QTest::newRow("Up") << int(Qt::Key_Up);
    QTest::newRow("Page Up") << int(Qt::Key_PageUp);
    QTest::newRow("Home") << int(Qt::Key_Home);
}

void TstPickerNames::arrowsNeverOpenTheDialog()
{
    QFETCH(int, key);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    const QModelIndex person = freshRow();
    QVERIFY(person.isValid());
    // Opened by a key, the picker stays folded and empty.
    KvxTest::press(Qt::Key_F2);
    auto *picker = qobject_cast<CWjCompanyComboBox *>(QApplication::focusWidget());
    QVERIFY(picker);
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(picker->currentIndex(), -1);
    // The watch outlives this test: once it is over, a dialog of the next
    // one is not its business.
    const auto opened = std::make_shared<bool>(false);
    const auto over = std::make_shared<bool>(false);
    KvxTest::whenModal<KVXCompanyDialog>([opened, over](KVXCompanyDialog *dialog) {
        if (*over)
            return;
        *opened = true;
        dialog->reject();
    });
    for (int i = 0; i < 3; ++i)
        KvxTest::press(Qt::Key(key));
    // A dialog would come once the keys' own work is done.
    settle();
    QTRY_VERIFY(!KVXKeysAhead::isHolding());
    settle();
    *over = true;
    QVERIFY(!*opened);
    QVERIFY(picker->currentIndex() != 0);
    if (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
}

// Return on "Neu..." in the unfolded list, the name typed on at once; under
// the dialog the rows are read afresh and the report is stored, which ends
// the edit and deletes the picker.
void TstPickerNames::editEndsUnderTheDialog_data()
{
    QTest::addColumn<bool>("toTheList");
    QTest::newRow("keys sent to the list") << true;
    QTest::newRow("keys sent where the keyboard is") << false;
}

void TstPickerNames::editEndsUnderTheDialog()
{
    QFETCH(bool, toTheList);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    const QModelIndex person = freshRow();
    QVERIFY(person.isValid());
    // Opened by the mouse, the picker unfolds its list.
    m_view->edit(person);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QPointer<CWjCompanyComboBox> picker = m_view->findChild<CWjCompanyComboBox *>();
    QVERIFY(picker);
    QWidget *list = KvxTest::keyTarget();
    QVERIFY(list && list != picker);
    QTest::keyClick(list, Qt::Key_Home);
    const QString typed = QStringLiteral("Neubau Ost");
    // Typed before the program had a moment to run anything, as on a busy
    // machine: Return and every key after it wait in the window system's
    // queue, sent to the unfolded list's window that had the keyboard, or
    // to whichever window has it when the program reads them.
    QWindow *listWindow = list->window()->windowHandle();
    QVERIFY(listWindow);
    QWindow *to = toTheList ? listWindow : nullptr;
    const auto typeKey = [](QWindow *window, int key, const QString &text) {
        for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease })
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, type, key, Qt::NoModifier, text);
    };
    typeKey(listWindow, Qt::Key_Return, QStringLiteral("\r"));
    for (const QChar c : typed)
        typeKey(to, c.toUpper().unicode(), QString(c));
    QString received;
    bool pickerGone = false;
    KvxTest::whenModal<KVXCompanyDialog>([&](KVXCompanyDialog *shown) {
        const QPointer<KVXCompanyDialog> dialog = shown;
        QTRY_COMPARE(fieldText(dialog, "le_company"), typed);
        received = fieldText(dialog, "le_company");
        // What ends the edit under the dialog: the rows read afresh, the
        // report stored.
        m_model->select();
        m_report.window()->entryWidget()->actionSubmit();
        settle();
        QTRY_VERIFY(!picker);
        pickerGone = true;
        if (dialog)
            dialog->findChild<QAbstractButton *>(QStringLiteral("pBt_ok"))->click();
    });
    QTRY_VERIFY_WITH_TIMEOUT(pickerGone, 15000);
    QTRY_VERIFY(!newEntryDialog());
    settle();
    QCOMPARE(received, typed);
    // The window goes on: the table takes the next edit.
    QVERIFY(m_view->isVisible());
    QVERIFY(m_report.window()->entryWidget()->actionSubmit());
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

KVX_TEST_MAIN_SERVICES(TstPickerNames, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_pickernames.moc"
