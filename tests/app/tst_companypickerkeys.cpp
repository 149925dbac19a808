// Tab into a cell that picks a person or firm, in every table of the main
// window that has one, found by walking its forms: the letters typed next
// pick the entry they begin, and a Tab on keeps it. The picker stays folded
// while keys opened it, so that no key goes into a list that drops what it
// does not find, and no letter opens the dialog of a new entry.
#include "core/kvxmessage.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/keyedreporttest.h"
#include "tests/common/reportrows.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "tests/common/userkeys.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxitemdelegate.h"
#include "widgets/kvxtableview.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {

using KvxTest::settle;

// One report, one person of the first company list and one firm of the
// second: every kind of picker offers an entry to type.
QString makeDocument(const QString &path)
{
    return KvxTest::reportWith(
        path,
        { KvxTest::companyRow(901, 2, QStringLiteral("Rohbau"), QString(), QString(),
                              QStringLiteral("Hochbau Keller")),
          KvxTest::companyRow(902, 1, QStringLiteral("Statiker"), QStringLiteral("Jan"),
                              QStringLiteral("Wendt"), QStringLiteral("Wendt Ingenieure")) });
}

// The cells of a row that take an edit, in the order shown.
QModelIndexList editableCells(const KVXTableView *view, int row)
{
    QModelIndexList cells;
    const QAbstractItemModel *model = view->model();
    const QHeaderView *header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const QModelIndex index = model->index(row, header->logicalIndex(visual));
        const Qt::ItemFlags flags = model->flags(index);
        if (!view->isColumnHidden(index.column()) && (flags & Qt::ItemIsEditable)
            && (flags & Qt::ItemIsEnabled))
            cells << index;
    }
    return cells;
}

// The entries the cell's picker offers: a picker as the cell makes it.
std::unique_ptr<CWjCompanyComboBox> pickerOf(KVXTableView *view, const QModelIndex &cell)
{
    QWidget *editor
        = view->itemDelegate()->createEditor(view->viewport(), QStyleOptionViewItem(), cell);
    std::unique_ptr<CWjCompanyComboBox> picker(qobject_cast<CWjCompanyComboBox *>(editor));
    if (!picker)
        delete editor;
    return picker;
}

} // namespace

class TstCompanyPickerKeys : public KvxTest::KeyedReportTest
{
    Q_OBJECT

public:
    TstCompanyPickerKeys()
        : KeyedReportTest(QStringLiteral("pickerkeys"), &makeDocument, OtherWindows::Hidden)
    {
    }

private slots:
    void typedAfterTabPicksAnEntry_data();
    void typedAfterTabPicksAnEntry();
    void nameMatchingNoEntryIsSaid_data();
    void nameMatchingNoEntryIsSaid();

private:
    // Tab into the picker cell, the letters typed, Tab on; what went wrong.
    QString tabInto(KVXTableView *view, const QModelIndex &cell, bool fromEditor, int delay);
};

void TstCompanyPickerKeys::typedAfterTabPicksAnEntry_data()
{
    QTest::addColumn<bool>("fromEditor");
    QTest::addColumn<int>("delay");
    for (bool fromEditor : { false, true }) {
        for (int delay : { 0, 50 })
            QTest::newRow(qPrintable(
                QStringLiteral("%1, %2 ms")
                    .arg(QLatin1String(fromEditor ? "Tab out of an open cell" : "Tab from a cell"))
                    .arg(delay)))
                << fromEditor << delay;
    }
}

QString TstCompanyPickerKeys::tabInto(KVXTableView *view, const QModelIndex &cell, bool fromEditor,
                                      int delay)
{
    const QString where
        = QStringLiteral("%1, column %2: ")
              .arg(view->objectName(),
                   view->model()->headerData(cell.column(), Qt::Horizontal).toString());
    const std::unique_ptr<CWjCompanyComboBox> offered = pickerOf(view, cell);
    if (!offered || offered->count() < 2)
        return where + QStringLiteral("no entry offered");
    const QString entry = offered->itemText(1);
    const QVariant id = offered->itemData(1);

    // From the cell before it, or back from the one after it.
    const QModelIndexList cells = editableCells(view, cell.row());
    const int at = cells.indexOf(cell);
    const bool forward = at > 0;
    const QModelIndex from = forward ? cells.at(at - 1) : cells.value(at + 1);
    if (!from.isValid())
        return where + QStringLiteral("no cell beside it");
    QApplication::setActiveWindow(view->window());
    view->setFocus();
    view->setCurrentIndex(from);
    settle();
    if (fromEditor) {
        view->edit(from);
        settle();
    }
    QTest::qWait(delay);
    QWidget *modalBefore = QApplication::activeModalWidget();
    KvxTest::press(forward ? Qt::Key_Tab : Qt::Key_Backtab, delay,
                   forward ? Qt::NoModifier : Qt::ShiftModifier);
    if (view->currentIndex() != cell)
        return where + QStringLiteral("Tab went elsewhere");
    KvxTest::typeAsUser(entry.left(4));
    QTest::qWait(delay);
    QString error;
    if (QApplication::activeModalWidget() != modalBefore)
        error = QStringLiteral("a dialog opened");
    else if (QApplication::activePopupWidget())
        error = QStringLiteral("the typed letters went into the unfolded list");
    KvxTest::press(Qt::Key_Tab, delay);
    if (QApplication::activePopupWidget()) {
        error += QStringLiteral("; Tab stayed in the list");
        QApplication::activePopupWidget()->close();
    }
    settle();
    if (cell.data(Qt::EditRole) != id)
        error += QStringLiteral("; \"%1\" typed, the cell holds %2, not %3")
                     .arg(entry.left(4), cell.data(Qt::EditRole).toString(), id.toString());
    return error.isEmpty() ? QString() : where + error;
}

void TstCompanyPickerKeys::typedAfterTabPicksAnEntry()
{
    QFETCH(bool, fromEditor);
    QFETCH(int, delay);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    QStringList errors;
    QStringList found;
    for (const QString &name : m_report.tableNames()) {
        auto *view = qobject_cast<KVXTableView *>(m_report.tableNamed(name));
        if (!view || view->window() != m_report.window())
            continue;
        KvxTest::showPageOf(view);
        const auto *delegate = qobject_cast<const KVXItemDelegate *>(view->itemDelegate());
        KVXSqlTableModel *model = view->sqlModel();
        if (!view->isVisible() || !delegate || !model || !delegate->isEditable())
            continue;
        QList<int> pickers;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (!view->isColumnHidden(column)
                && KVXItemDelegate::family(delegate->columnType(column))
                    == KVXItemDelegate::CompanyFamily)
                pickers << column;
        }
        if (pickers.isEmpty())
            continue;
        if (model->rowCount() == 0 && view->addButton()->isVisible()
            && view->addButton()->isEnabled()) {
            QTest::mouseClick(view->addButton(), Qt::LeftButton);
            settle();
        }
        if (model->rowCount() == 0) {
            errors << name + QStringLiteral(": no row");
            continue;
        }
        for (int column : qAsConst(pickers)) {
            found << name;
            const QString error = tabInto(view, model->index(0, column), fromEditor, delay);
            if (!error.isEmpty())
                errors << error;
        }
    }
    qDebug().noquote() << found.size() << "picker cells:" << found.join(QStringLiteral(", "));
    // The workforce, the attendees, the tasks, the equipment and more.
    QVERIFY2(found.size() >= 5, qPrintable(found.join(QStringLiteral(", "))));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

void TstCompanyPickerKeys::nameMatchingNoEntryIsSaid_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    QTest::newRow("a name no person has") << QStringLiteral("Ulf Baermann") << false;
    QTest::newRow("a first name and more") << QStringLiteral("Jan Wendtland") << false;
    // Typed up to the second word's first letter.
    QTest::newRow("a person's beginning, space and all") << QString() << true;
}

// "+", a name, Tab, a comment, Tab: the row held no person and no comment.
// The picker says that no person matches what was typed (and how to make
// one), Tab offers it as a new person, and the keys after go into the
// comment.
void TstCompanyPickerKeys::nameMatchingNoEntryIsSaid()
{
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    auto *view
        = qobject_cast<KVXTableView *>(m_report.tableNamed(QStringLiteral("entrydataAttendees")));
    QVERIFY(view);
    KvxTest::showPageOf(view);
    KVXSqlTableModel *model = view->sqlModel();
    QVERIFY(model);
    QApplication::setActiveWindow(view->window());
    const int rowsBefore = model->rowCount();
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    settle();
    QCOMPARE(model->rowCount(), rowsBefore + 1);
    const int row = rowsBefore;
    const QModelIndex person = model->fieldModelIndex(row, QStringLiteral("company_id"));
    QCOMPARE(view->currentIndex(), person);
    QString entry;
    if (matches) {
        const std::unique_ptr<CWjCompanyComboBox> offered = pickerOf(view, person);
        QVERIFY(offered);
        for (int i = 0; i < offered->count(); ++i) {
            if (offered->itemData(i).toInt() == 902)
                entry = offered->itemText(i);
        }
        QVERIFY2(entry.indexOf(QLatin1Char(' ')) > 0, qPrintable(entry));
        typed = entry.left(entry.indexOf(QLatin1Char(' ')) + 2);
    }

    KvxTest::typeAsUser(typed);
    settle();
    const QString said = QToolTip::isVisible() ? QToolTip::text() : QString();
    QVERIFY2(!QApplication::activePopupWidget(), "the letters went into the unfolded list");
    auto *picker = qobject_cast<CWjCompanyComboBox *>(QApplication::focusWidget());
    QVERIFY2(picker, "the letters opened no picker");
    if (matches) {
        QCOMPARE(picker->currentText(), entry);
        QVERIFY2(said.isEmpty(), qPrintable(said));
    } else {
        QVERIFY2(said.contains(QStringLiteral("Keine Person")) && said.contains(typed)
                     && said.contains(QStringLiteral("Neu")),
                 qPrintable(said));
    }
    // Tab offers a name no person has as a new one, with the dialog of
    // "Neu..."; made there, the row names it.
    QString offered;
    if (!matches) {
        KvxTest::whenModal<QDialog>([&](QDialog *dialog) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("le_name"));
            offered = name ? name->text() : QString();
            QVERIFY(KvxTest::untilItTakesKeys(dialog));
            dialog->findChild<QAbstractButton *>(QStringLiteral("pBt_ok"))->click();
        });
    }
    KvxTest::press(Qt::Key_Tab);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // As the window manager does once the dialog is gone.
    QApplication::setActiveWindow(view->window());
    settle();
    if (!matches)
        QCOMPARE(offered, typed);
    QVERIFY2(!QApplication::activePopupWidget(), "Tab stayed in the list");
    QCOMPARE(view->currentIndex(), model->fieldModelIndex(row, QStringLiteral("comment")));
    KvxTest::typeAsUser(QStringLiteral("Bauleiter vor Ort"));
    KvxTest::press(Qt::Key_Tab);
    settle();
    QCOMPARE(model->fieldData(row, QStringLiteral("comment")).toString(),
             QStringLiteral("Bauleiter vor Ort"));
    if (matches)
        QCOMPARE(model->fieldData(row, QStringLiteral("company_id")).toInt(), 902);
    else
        QVERIFY(model->fieldData(row, QStringLiteral("company_id")).toInt() > 902);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

KVX_TEST_MAIN_SERVICES(TstCompanyPickerKeys, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_companypickerkeys.moc"
