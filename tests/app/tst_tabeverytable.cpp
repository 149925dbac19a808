// Tab from the last editable cell of a row and of the table's last row, and
// Shift+Tab from its first editable cell, in every table of every form of the
// main window: its report editor's pages, the project data, the photo tables
// and whatever else it holds, found by walking its widgets, and in the dialogs
// those tables open (the enlarged table, the time recording). After each key a
// word is typed, as a user goes on typing: it must land in a cell or field
// that takes keys and be there afterwards, in the form and, once stored, in
// the file; no button may have been pressed on the way. Through the real
// window with the program's key filter, at 0, 50 and 300 ms between the keys.
#include "core/kvxmessage.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/programkeyfilter.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxtableview.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using KvxTest::fileTexts;
using KvxTest::keyTarget;
using KvxTest::lettersAndDigits;
using KvxTest::settle;
using KvxTest::sqlite;
using KvxTest::typeAsUser;

// One report; two photos in each photo category and one firm. The tables of
// the report get their rows from their own add buttons, as a user adds them.
QString makeDocument(const QString &path)
{
    if (KvxTest::savedDocument(path, 1).isEmpty())
        return QString();
    QString photos;
    for (int category = 1; category <= 5; ++category) {
        for (int pos = 0; pos < 2; ++pos)
            photos += QStringLiteral("INSERT INTO entry_photo (entry_id, pos, type, "
                                     "photo_image_id, caption, comment, company_id, date) VALUES "
                                     "((SELECT max(id) FROM entry), %1, %2, NULL, '', '', NULL, "
                                     "'2026-12-03');")
                          .arg(pos)
                          .arg(category);
    }
    const bool filled = KvxTest::runSql(
        path,
        photos
            + QStringLiteral(
                "INSERT INTO company (id, category, type, firstname, lastname, company, street, "
                "plz, city, telephone, telefax, mobile, email) VALUES (901, 2, 'Rohbau', '', '', "
                "'Hochbau Keller', '', '', '', '', '', '', ''),"
                "(902, 1, 'Statiker', 'Jan', 'Wendt', 'Wendt Ingenieure', '', '', '', '', '', "
                "'', '')"));
    return filled ? path : QString();
}

QString widgetName(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 %2").arg(QLatin1String(widget->metaObject()->className()),
                                       widget->objectName());
}

// The editable cells of a row in the order shown, by the model's own flags.
QModelIndexList editableCells(const QAbstractItemView *view, int row)
{
    const auto *table = qobject_cast<const QTableView *>(view);
    const QAbstractItemModel *model = view->model();
    QModelIndexList cells;
    if (!table || !model || table->isRowHidden(row))
        return cells;
    const QHeaderView *header = table->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        const QModelIndex index = model->index(row, column, view->rootIndex());
        const Qt::ItemFlags flags = model->flags(index);
        if (!table->isColumnHidden(column) && (flags & Qt::ItemIsEditable)
            && (flags & Qt::ItemIsEnabled))
            cells << index;
    }
    return cells;
}

// Whether the keyboard is where typed characters become a value: a field
// that takes them, or an editable cell of a table (or its open editor).
bool takesKeys(QWidget *widget)
{
    if (!widget || qobject_cast<QAbstractButton *>(widget))
        return false;
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<QTextEdit *>(widget))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->isEditable();
    if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        const QModelIndex current = view->currentIndex();
        if (!current.isValid())
            return view->model() && view->model()->rowCount(view->rootIndex()) == 0;
        const Qt::ItemFlags flags = view->model()->flags(current);
        return (flags & Qt::ItemIsEditable) && (flags & Qt::ItemIsEnabled)
            && (view->editTriggers() & QAbstractItemView::AnyKeyPressed);
    }
    return false;
}

// Digits where the field (or the cell's editor) takes a number, a time or a
// date; a word elsewhere.
QString wordFor(QWidget *widget, int serial)
{
    QWidget *field = widget;
    std::unique_ptr<QWidget> editor;
    if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        const QModelIndex current = view->currentIndex();
        if (current.isValid()) {
            editor.reset(view->itemDelegate(current)->createEditor(
                view->viewport(), QStyleOptionViewItem(), current));
            field = editor.get();
        }
    }
    bool digits = qobject_cast<QAbstractSpinBox *>(field) != nullptr;
    if (auto *line = qobject_cast<QLineEdit *>(field))
        digits = line->validator() || !line->inputMask().isEmpty()
            || (line->inputMethodHints() & (Qt::ImhFormattedNumbersOnly | Qt::ImhDigitsOnly));
    if (digits)
        return QStringLiteral("%1").arg(1200 + serial % 60);
    return QStringLiteral("Wort%1x").arg(serial);
}

// Where the keyboard is on a picker, or on a table whose current cell is
// one: the first letters of an entry typed, and what went wrong (empty when
// nothing); a null string elsewhere.
QString pickByLetters(QWidget *target)
{
    auto *view = qobject_cast<QAbstractItemView *>(target);
    QPersistentModelIndex cell = view ? view->currentIndex() : QModelIndex();
    auto *picker = qobject_cast<CWjCompanyComboBox *>(target);
    if (picker) {
        view = nullptr;
        for (QWidget *up = picker->parentWidget(); up && !view; up = up->parentWidget())
            view = qobject_cast<QAbstractItemView *>(up);
        cell = view ? view->currentIndex() : QModelIndex();
    }
    if (!view || !cell.isValid())
        return QString();
    std::unique_ptr<QWidget> editor(
        view->itemDelegate(cell)->createEditor(view->viewport(), QStyleOptionViewItem(), cell));
    const auto *offered = qobject_cast<CWjCompanyComboBox *>(editor.get());
    if (!offered)
        return QString();
    if (offered->count() < 2)
        return QStringLiteral("no entry offered");
    const QString entry = offered->itemText(1);
    const QVariant id = offered->itemData(1);
    editor.reset();
    typeAsUser(entry.left(4));
    if (QApplication::activePopupWidget())
        return QStringLiteral("the letters went into the unfolded list");
    // The picked entry stays as the keyboard goes back to the table.
    view->setFocus();
    settle();
    if (cell.data(Qt::EditRole) != id)
        return QStringLiteral("\"%1\" typed, the cell holds %2, not %3")
            .arg(entry.left(4), cell.data(Qt::EditRole).toString(), id.toString());
    return QLatin1String("");
}

// Every text the window shows in its fields and tables.
QString formTexts(QWidget *window)
{
    QStringList texts;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (auto *line = qobject_cast<QLineEdit *>(widget))
            texts << line->text();
        else if (auto *text = qobject_cast<QTextEdit *>(widget))
            texts << text->toPlainText();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            texts << plain->toPlainText();
        else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            const QAbstractItemModel *model = view->model();
            for (int row = 0; model && row < model->rowCount(view->rootIndex()); ++row) {
                for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
                    texts << model->index(row, column, view->rootIndex()).data().toString();
            }
        }
    }
    return lettersAndDigits(texts.join(QLatin1Char('|')));
}

// Counts the presses of every button of the program's windows.
class ButtonWatch
{
public:
    ButtonWatch()
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                m_connections << QObject::connect(
                    button, &QAbstractButton::pressed, [this, button] {
                        m_pressed << widgetName(button) + QLatin1Char(' ') + button->text();
                    });
        }
    }
    ~ButtonWatch()
    {
        for (const QMetaObject::Connection &connection : qAsConst(m_connections))
            QObject::disconnect(connection);
    }
    const QStringList &pressed() const { return m_pressed; }

private:
    QList<QMetaObject::Connection> m_connections;
    QStringList m_pressed;
};

// Brings the form of the view before the user: its window shown and active,
// the page that holds it turned up.
void showForm(QAbstractItemView *view)
{
    QWidget *window = view->window();
    if (!window->isVisible())
        window->show();
    QApplication::setActiveWindow(window);
    KvxTest::showPageOf(view);
}

} // namespace

class TstTabEveryTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void tabLeavesEveryTable_data();
    void tabLeavesEveryTable();

private:
    // The three moves in the view's form; the words typed land in words.
    QStringList movesIn(QAbstractItemView *view, int delay);
    // One move: the cell made current, the key, the word typed.
    QString move(QAbstractItemView *view, const QModelIndex &cell, bool forward, int delay);
    // The dialogs the view opens itself, each walked as a form of its own.
    QStringList dialogsOf(QAbstractItemView *view, int delay);
    // The moves in a modal dialog that opens from act, then its OK.
    QStringList inDialog(const std::function<void()> &act, int delay, bool *opened);

    KvxTest::ReportWindow m_report { QStringLiteral("tabtables"), &makeDocument };
    KvxTest::ProgramKeyFilter m_keys;
    // The words typed in the main window's forms, and in the dialogs opened
    // from them, which close before the save.
    QStringList m_words;
    QStringList m_dialogWords;
    bool m_inDialog = false;
    int m_serial = 0;
};

void TstTabEveryTable::initTestCase()
{
    m_report.makeWindow();
}

void TstTabEveryTable::cleanupTestCase()
{
    m_report.dropWindow();
}

void TstTabEveryTable::init()
{
    m_report.copyDocument();
    m_keys.install();
    m_words.clear();
    m_dialogWords.clear();
}

void TstTabEveryTable::cleanup()
{
    m_keys.remove();
    m_report.hideOtherWindows();
    m_report.closeDocument();
}

// The tables are found in the window's own widgets, not from a list: a
// table added to any of its forms is walked too.
void TstTabEveryTable::tabLeavesEveryTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("delay");
    // A form the window holds more than once (a photo table per category)
    // is walked in each.
    const QStringList names = m_report.tableNames();
    QVERIFY(names.size() >= 16);
    for (const QString &name : qAsConst(names)) {
        for (int delay : { 0, 50, 300 })
            QTest::newRow(qPrintable(QStringLiteral("%1, %2 ms").arg(name).arg(delay)))
                << name << delay;
    }
}

QString TstTabEveryTable::move(QAbstractItemView *view, const QModelIndex &cell, bool forward,
                               int delay)
{
    const QString what
        = QStringLiteral("%1 from row %2, column %3: ")
              .arg(QLatin1String(forward ? "Tab" : "Shift+Tab"))
              .arg(cell.row())
              .arg(view->model()->headerData(cell.column(), Qt::Horizontal).toString());
    QApplication::setActiveWindow(view->window());
    view->setFocus();
    view->setCurrentIndex(cell);
    view->scrollTo(cell);
    settle();
    QTest::qWait(delay);
    QWidget *modalBefore = QApplication::activeModalWidget();
    ButtonWatch buttons;
    QWidget *target = keyTarget();
    if (!target)
        return what + QStringLiteral("no keyboard");
    QTest::keyClick(target, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                    forward ? Qt::NoModifier : Qt::ShiftModifier);
    settle();
    QTest::qWait(delay);
    if (QApplication::activeModalWidget() != modalBefore)
        return what + QStringLiteral("a dialog opened");
    target = keyTarget();
    // A person or firm cell takes the letters an entry begins with and
    // holds that entry.
    if (const QString picked = pickByLetters(target); !picked.isNull())
        return picked.isEmpty() ? picked : what + picked;
    if (!takesKeys(target))
        return what + QStringLiteral("the keyboard is on %1").arg(widgetName(target));
    const QString word = wordFor(target, ++m_serial);
    const QString before = formTexts(view->window());
    typeAsUser(word);
    QTest::qWait(delay);
    // What is typed stays where it went as the keyboard moves on.
    if (QApplication::activePopupWidget())
        QApplication::activePopupWidget()->close();
    // A word the table's first key typed into a picker names no entry: the
    // edit's end offers it in "Neu...", which the user declines here. Only
    // the offer this ending makes; a later dialog is the test's own.
    const auto offered = std::make_shared<bool>(true);
    KvxTest::whenModal<KVXCompanyDialog>([offered](KVXCompanyDialog *dialog) {
        if (*offered)
            dialog->reject();
    });
    if (QWidget *focus = QApplication::focusWidget()) {
        for (auto *table : view->window()->findChildren<QAbstractItemView *>()) {
            if (table->viewport()->isAncestorOf(focus))
                table->setFocus();
        }
    }
    settle();
    *offered = false;
    if (QApplication::activeWindow() != view->window()) {
        QApplication::setActiveWindow(view->window());
        settle();
    }
    if (!buttons.pressed().isEmpty())
        return what + QStringLiteral("pressed ") + buttons.pressed().join(QStringLiteral(", "));
    const QString after = formTexts(view->window());
    if (after.count(word) <= before.count(word)) {
        // An empty table's first key started a row on a picker, which the
        // letters of no entry leave empty: an entry's letters then.
        if (const QString picked = pickByLetters(target); !picked.isNull())
            return picked.isEmpty() ? picked : what + picked;
        return what
            + QStringLiteral("%1 typed on %2 is nowhere in the form").arg(word, widgetName(target));
    }
    (m_inDialog ? m_dialogWords : m_words) << word;
    return QString();
}

QStringList TstTabEveryTable::movesIn(QAbstractItemView *view, int delay)
{
    QStringList errors;
    QAbstractItemModel *model = view->model();
    const int rows = model ? model->rowCount(view->rootIndex()) : 0;
    if (rows < 2)
        return { QStringLiteral("%1 rows only").arg(rows) };
    const QModelIndexList first = editableCells(view, 0);
    const QModelIndexList last = editableCells(view, rows - 1);
    if (first.isEmpty() || last.isEmpty())
        return { QStringLiteral("no editable cell") };
    const QString fromRow = move(view, first.last(), true, delay);
    const QString fromLastRow = move(view, last.last(), true, delay);
    const QString back = move(view, editableCells(view, 0).first(), false, delay);
    for (const QString &error : { fromRow, fromLastRow, back }) {
        if (!error.isEmpty())
            errors << widgetName(view) + QStringLiteral(": ") + error;
    }
    return errors;
}

QStringList TstTabEveryTable::inDialog(const std::function<void()> &act, int delay, bool *opened)
{
    QStringList errors;
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto done = std::make_shared<bool>(false);
    *opened = false;
    std::function<void(int)> look;
    look = [&, done](int left) {
        if (*done)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != before) {
            *opened = true;
            *done = true;
            auto *dialog = qobject_cast<QDialog *>(modal);
            auto *table = modal->findChild<KVXTableView *>();
            if (table && table->isVisible()) {
                if (table->model() && table->model()->rowCount() < 2
                    && table->addButton()->isVisible()) {
                    for (int i = table->model()->rowCount(); i < 2; ++i) {
                        QTest::mouseClick(table->addButton(), Qt::LeftButton);
                        settle();
                    }
                }
                const int first = m_dialogWords.size();
                const QString shownAtOpen = formTexts(modal);
                m_inDialog = true;
                errors << movesIn(table, delay);
                m_inDialog = false;
                // Only what the dialog still shows as it closes is kept: a
                // word typed here, or in a dialog before over the same rows.
                const QString shown = formTexts(modal);
                for (int i = m_dialogWords.size() - 1; i >= 0; --i) {
                    const QString &word = m_dialogWords.at(i);
                    if (!shown.contains(word) && (i >= first || shownAtOpen.contains(word)))
                        m_dialogWords.removeAt(i);
                }
            }
            if (QPushButton *ok = KvxTest::buttonWithText(modal, QStringLiteral("OK")))
                ok->click();
            else if (dialog)
                dialog->accept();
            return;
        }
        if (left > 0)
            QTimer::singleShot(10, [look, left] { look(left - 1); });
    };
    QTimer::singleShot(0, [look] { look(300); });
    act();
    *done = true;
    settle();
    return errors;
}

QStringList TstTabEveryTable::dialogsOf(QAbstractItemView *view, int delay)
{
    QStringList errors;
    auto *table = qobject_cast<KVXTableView *>(view);
    if (!table)
        return errors;
    bool opened = false;
    if (table->bigviewButton()->isVisibleTo(table) && table->bigviewButton()->isEnabled()) {
        errors << inDialog([table] { QTest::mouseClick(table->bigviewButton(), Qt::LeftButton); },
                           delay, &opened);
        if (!opened)
            errors << QStringLiteral("the enlarged table did not open");
    }
    // A cell whose Return opens a dialog with a table of its own.
    for (const QModelIndex &cell : editableCells(view, 0)) {
        showForm(view);
        view->setFocus();
        view->setCurrentIndex(cell);
        settle();
        errors << inDialog([] { QTest::keyClick(keyTarget(), Qt::Key_Return); }, delay, &opened);
        // Whatever opened in the cell instead closes unchanged.
        for (int i = 0; i < 2 && view->isAncestorOf(keyTarget()) && keyTarget() != view; ++i) {
            QTest::keyClick(keyTarget(), Qt::Key_Escape);
            settle();
        }
        if (QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
    }
    return errors;
}

void TstTabEveryTable::tabLeavesEveryTable()
{
    QFETCH(QString, table);
    QFETCH(int, delay);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    QAbstractItemView *view = m_report.tableNamed(table);
    QVERIFY(view);
    showForm(view);
    if (!view->isVisible())
        QSKIP("the table is not shown in its form");
    auto *kvx = qobject_cast<KVXTableView *>(view);
    const int rows = view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
    for (int i = rows;
         kvx && i < 2 && kvx->addButton()->isVisible() && kvx->addButton()->isEnabled(); ++i) {
        QTest::mouseClick(kvx->addButton(), Qt::LeftButton);
        settle();
    }
    if (!view->model()
        || (editableCells(view, 0).isEmpty() && (view->model()->rowCount(view->rootIndex()) == 0)))
        QSKIP("the table has no editable cell");
    bool any = false;
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
        any = any || !editableCells(view, row).isEmpty();
    if (!any || !(view->editTriggers() & QAbstractItemView::AnyKeyPressed))
        QSKIP("no cell of the table takes typed keys");

    QStringList errors = movesIn(view, delay);
    errors << dialogsOf(view, delay);

    // A dialog keeps its edits by its OK; the report by the window's save.
    QWidget *window = view->window();
    if (window != m_report.window()) {
        if (QPushButton *ok = KvxTest::buttonWithText(window, QStringLiteral("OK")))
            ok->click();
        else if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->accept();
        settle();
    }
    QApplication::setActiveWindow(m_report.window());
    auto *save = m_report.window()->findChild<QAction *>(QStringLiteral("actionFileSave"));
    QVERIFY(save);
    save->trigger();
    settle();
    // A later move may have typed over an earlier word in the same cell:
    // what the window still shows is what must be stored.
    const QString shown = formTexts(m_report.window());
    QStringList kept = m_dialogWords;
    for (const QString &word : qAsConst(m_words)) {
        if (shown.contains(word))
            kept << word;
    }
    const QString stored = fileTexts(m_report.path());
    for (const QString &word : qAsConst(kept)) {
        if (!stored.contains(word))
            errors << QStringLiteral("%1 is not in the file").arg(word);
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("\n"))));
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

KVX_TEST_MAIN_SERVICES(TstTabEveryTable, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_tabeverytable.moc"
