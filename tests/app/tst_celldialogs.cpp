// Every cell editor that shows a dialog, a message box or a menu of its own,
// opened inside its real table in the real main window: every table of the
// window's forms and of the dialogs it holds, and the enlarged table of each.
// The editors are not listed here: each column's editor is opened through the
// view's delegate and poked the ways a user can, its buttons clicked, its
// context menu's own entries chosen, its entries that name no value picked;
// whatever of that brings up a modal window is a path. Each runs twice, once
// with everything working and once with the outside failing (the user
// dictionary cannot be written, no company can be stored, the attached copies
// and the attachment counter are gone).
//
// The dialogs come up for real: the message and file-dialog seams show a real
// modal window with an event loop of its own, and every modal window is
// answered only once it has the focus and its loop has run, as a user's
// answer comes. Each path must leave the editor alive with its value, the
// value in the cell, in the saved file, and the row typed before it.
//
// The walk runs once more where the edit ends under every dialog before it
// is answered (the table read afresh, the window closed), the answer then
// the one that would act: the editor must not touch itself once it went,
// which only a sanitizer build sees for certain. The quick run
// (KvxTest::quickRun) walks one table for each editor type.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxkeysahead.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxdatawidgetmapper.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/quickrun.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxcompletertextedit.h"
#include "widgets/kvxitemdelegatebase.h"
#include "widgets/kvxspellchecker.h"
#include "widgets/kvxspellcheckercompletertextedit.h"
#include "widgets/kvxspellcheckerdialog.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtableviewdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

namespace {

using KvxTest::fileTexts;
using KvxTest::lettersAndDigits;
using KvxTest::settle;
using KvxTest::sqlite;

// A small dictionary: the words typed into text cells are not in it.
const QByteArray Affix = "SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\n";
const QByteArray Words = "5\nHaus\nWand\nFenster\nund\nTuer\n";

QString makeDocument(const QString &path)
{
    if (KvxTest::savedDocument(path, 1).isEmpty())
        return QString();
    const bool filled = KvxTest::runSql(
        path,
        QStringLiteral("INSERT INTO company (id, category, type, firstname, lastname, company, "
                       "street, plz, city, telephone, telefax, mobile, email) VALUES (901, 2, "
                       "'Rohbau', '', '', 'Hochbau Keller', '', '', '', '', '', '', '');"
                       "INSERT INTO company (id, category, type, firstname, lastname, company, "
                       "street, plz, city, telephone, telefax, mobile, email) VALUES (902, 1, "
                       "'Polier', 'Eva', 'Brandt', 'Hochbau Keller', '', '', '', '', '', '', '')"));
    return filled ? path : QString();
}

// The newest report's progress too long to edit whole: its field shows the
// start, and a key typed there asks whether to cut it.
QString makeLongDocument(const QString &path)
{
    if (KvxTest::savedDocument(path, 1).isEmpty())
        return QString();
    const bool filled = KvxTest::runSql(
        path,
        QStringLiteral("UPDATE entry SET progress = replace(hex(zeroblob(%1)), '00', "
                       "'Wort ') || 'Ende' WHERE id = (SELECT max(id) FROM entry)")
            .arg(KVXDataWidgetMapper::WholeTextLimit / 5 + 1000));
    return filled ? path : QString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Letters only, different for every serial: a word no dictionary knows.
QString unknownWord(int serial)
{
    QString word = QStringLiteral("Fenstr");
    do {
        word += QChar('q' + serial % 8);
        serial /= 8;
    } while (serial > 0);
    return word;
}

// The value an editor shows, as the delegate stores it; null for an editor
// that shows none of these.
QVariant shownValue(QWidget *editor)
{
    if (auto *text = qobject_cast<QTextEdit *>(editor))
        return text->toPlainText().simplified();
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->currentData();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    return QVariant();
}

enum class Kind { Text, Choice, Line, Other };

Kind kindOf(QWidget *editor)
{
    if (qobject_cast<QTextEdit *>(editor))
        return Kind::Text;
    if (qobject_cast<QComboBox *>(editor))
        return Kind::Choice;
    if (qobject_cast<QLineEdit *>(editor))
        return Kind::Line;
    return Kind::Other;
}

// The cell's value as the editor of that kind shows it.
QVariant cellValue(Kind kind, const QModelIndex &cell)
{
    const QVariant value = cell.data(Qt::EditRole);
    switch (kind) {
    case Kind::Text:
        return value.toString().simplified();
    case Kind::Choice:
        return value.isNull() ? QVariant() : QVariant(value.toInt());
    default:
        return value.toString();
    }
}

// Qt's own editing entries (undo, copy, paste, select all, ...) show nothing.
bool isOwnEntry(const QAction *action)
{
    const QString name = action->objectName();
    return !action->isSeparator() && !action->menu() && action->isEnabled()
        && !name.startsWith(QLatin1String("edit-")) && name != QLatin1String("select-all")
        && name != QLatin1String("link-copy");
}

} // namespace

class TstCellDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void everyCellDialog_data();
    void everyCellDialog();
    void fieldGoesUnderItsDialog_data();
    void fieldGoesUnderItsDialog();

private:
    // Every path of every editor of the view; the errors found.
    QStringList walk(KVXTableView *view, const QString &name);
    // The editors of one row, each poked twice.
    // firstValue takes the cell's value after the first path, where still
    // invalid.
    QStringList pokeEditor(KVXTableView *view, const QModelIndex &cell, bool failing,
                           QVariant *firstValue);
    // One poke; true where a modal window came up and was answered.
    bool poke(const std::function<void()> &act);
    void answerModal();
    void setFailing(bool failing);
    void typeRowBefore(KVXTableView *view);

    KvxTest::ReportWindow m_report { QStringLiteral("celldialogs"), &makeDocument };
    QTemporaryDir m_files;
    std::unique_ptr<KVXSpellChecker> m_checker;
    QTimer m_answerer;
    QPointer<QWidget> m_context;
    QPointer<QWidget> m_modal;
    int m_modalAge = 0;
    // Where set, ends the edit under the m_endAt-th window of a path
    // before it is answered; the windows before it get the answer that
    // leads on.
    std::function<void()> m_endEdit;
    int m_endAt = 1;
    int m_windowsOfPath = 0;
    bool m_editEnded = false;
    int m_answered = 0;
    int m_serial = 0;
    QString m_chosen;
    QString m_path;
    QStringList m_pathsFound;
    // The cells a path went through: what they hold at the save must be in
    // the file.
    QList<QPersistentModelIndex> m_expected;
    QString m_rowBefore;
    KVXDocument *m_document = nullptr;
};

void TstCellDialogs::initTestCase()
{
    QVERIFY(m_files.isValid());
    const QString base = m_files.filePath(QStringLiteral("kvx_XX"));
    QVERIFY(writeFile(base + QStringLiteral(".aff"), Affix));
    QVERIFY(writeFile(base + QStringLiteral(".dic"), Words));
    // A user dictionary beneath a plain file can never be written.
    QVERIFY(writeFile(m_files.filePath(QStringLiteral("keinordner")), "x"));
    {
        KVXMessage::Recorder loadBox(QMessageBox::Ok);
        m_checker.reset(new KVXSpellChecker(
            m_files.filePath(QStringLiteral("keinordner/kvx_userDict_XX.txt"))));
        QVERIFY(m_checker->load(base));
    }
    m_checker->setActive(true);
    g_spellChecker = m_checker.get();
    m_chosen = m_files.filePath(QStringLiteral("Lageplan.pdf"));
    QVERIFY(writeFile(m_chosen, "%PDF-1.4 Lageplan"));

    m_report.makeWindow();
    connect(&m_answerer, &QTimer::timeout, this, &TstCellDialogs::answerModal);
    m_answerer.start(10);

    // The seams show real modal windows, each with its own event loop, as
    // the program's boxes and file dialogs are.
    KVXMessage::setResponder([](const KVXMessage::Request &request) {
        QMessageBox box(request.icon, request.title, request.text, request.buttons);
        if (request.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(request.defaultButton);
        const int answer = box.exec();
        return QMessageBox::StandardButton(answer);
    });
    KVXFileDialog::setResponder([this](const KVXFileDialog::Request &request) {
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("testFileDialog"));
        dialog.setWindowTitle(request.caption);
        auto *name = new QLineEdit(m_chosen, &dialog);
        name->setFocus();
        return dialog.exec() == QDialog::Accepted ? QStringList(m_chosen) : QStringList();
    });
}

void TstCellDialogs::cleanupTestCase()
{
    KVXMessage::setResponder(nullptr);
    KVXFileDialog::setResponder(nullptr);
    m_answerer.stop();
    m_report.dropWindow();
    g_spellChecker = nullptr;
    m_checker.reset();
    // The number of paths, for whoever reads the log.
    qInfo("cell editor dialog paths found: %d", int(m_pathsFound.size()));
    for (const QString &path : qAsConst(m_pathsFound))
        qInfo("  %s", qPrintable(path));
}

void TstCellDialogs::init()
{
    m_report.copyDocument();
    m_expected.clear();
    m_rowBefore.clear();
}

void TstCellDialogs::cleanup()
{
    setFailing(false);
    m_endEdit = nullptr;
    m_endAt = 1;
    m_document = nullptr;
    m_report.hideOtherWindows();
    m_report.closeDocument();
}

// Answers the modal window on top once it has the focus and its own event
// loop has run a while, as a user's answer comes.
void TstCellDialogs::answerModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == m_context) {
        m_modal = nullptr;
        return;
    }
    if (modal != m_modal) {
        m_modal = modal;
        m_modalAge = 0;
        ++m_windowsOfPath;
        return;
    }
    if (!modal->isActiveWindow()) {
        QApplication::setActiveWindow(modal);
        return;
    }
    if (++m_modalAge < 3)
        return;
    if (m_endEdit && !m_editEnded && m_windowsOfPath == m_endAt) {
        // The editor goes on the next turns of the dialog's loop, as it
        // does when its table is read afresh while the user reads.
        m_editEnded = true;
        m_modalAge = 0;
        // Counted as answered: a dialog that is the editor's child goes
        // with it unanswered.
        ++m_answered;
        m_endEdit();
        return;
    }
    m_modal = nullptr;
    ++m_answered;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        QAbstractButton *button = nullptr;
        // Where the edit ends, the answer that leads on before it and the
        // one that would act on the editor after it.
        for (QMessageBox::StandardButton acting :
             { QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Save, QMessageBox::Retry }) {
            if (m_endEdit && !button)
                button = box->button(acting);
        }
        if (!button)
            button = box->defaultButton();
        if (!button)
            button = box->escapeButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button)
            button->click();
        else
            box->done(QMessageBox::Ok);
        return;
    }
    if (auto *company = qobject_cast<KVXCompanyDialog *>(modal)) {
        const QString name = QStringLiteral("Neufirma%1").arg(++m_serial);
        company->findChild<QLineEdit *>(QStringLiteral("le_company"))->setText(name);
        company->findChild<QLineEdit *>(QStringLiteral("le_name"))->setText(name);
        company->findChild<QAbstractButton *>(QStringLiteral("pBt_ok"))->click();
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(modal)) {
        if (dialog->objectName() == QLatin1String("testFileDialog"))
            dialog->accept();
        else
            dialog->reject();
        return;
    }
    modal->close();
}

void TstCellDialogs::setFailing(bool failing)
{
    if (!m_document)
        return;
    // No company can be stored.
    for (KVXSqlTableModel *model : { m_document->modelCompany1(), m_document->modelCompany2() }) {
        if (model)
            model->setReadOnly(failing);
    }
    QDir folder(QFileInfo(m_report.path()).absolutePath() + QLatin1Char('/')
                + QFileInfo(m_report.path()).completeBaseName() + QStringLiteral("_files"));
    if (!failing) {
        folder.rmdir(QStringLiteral("counter.txt"));
        return;
    }
    // The copies went, and the counter is no file that can be read.
    for (const QString &name : folder.entryList(QDir::Files))
        QFile::remove(folder.filePath(name));
    folder.mkpath(QStringLiteral("counter.txt"));
}

bool TstCellDialogs::poke(const std::function<void()> &act)
{
    const int before = m_answered;
    m_windowsOfPath = 0;
    m_editEnded = false;
    act();
    // What the poke opened and nothing answered: a menu, a calendar.
    for (int i = 0; i < 5; ++i) {
        settle();
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
    // A dialog the poke queued came and was answered; no keys wait for one.
    const bool settled = QTest::qWaitFor(
        [this] {
            QWidget *modal = QApplication::activeModalWidget();
            return !KVXKeysAhead::isHolding() && (!modal || modal == m_context);
        },
        30000);
    if (!settled)
        qWarning("a dialog the poke set off is still up after 30 s");
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window != m_report.window() && window != m_context
            && !window->isModal() && (window->windowFlags() & Qt::Tool) == Qt::Tool)
            window->hide();
    }
    settle();
    return m_answered > before;
}

void TstCellDialogs::everyCellDialog_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("enlarged");
    // 0, or the window of each path under which the edit ends.
    QTest::addColumn<int>("endAt");
    QStringList names;
    for (const QString &name : m_report.tableNames()) {
        if (qobject_cast<KVXTableView *>(m_report.tableNamed(name)))
            names << name;
    }
    QVERIFY(names.size() >= 16);
    if (KvxTest::quickRun()) {
        // One table for each editor type, as the open document gives them.
        m_report.copyDocument();
        m_report.open();
        // The fewest tables that hold them all: the one adding most first.
        QMap<QString, QSet<int>> typesOf;
        for (const QString &name : qAsConst(names)) {
            auto *view = qobject_cast<KVXTableView *>(m_report.tableNamed(name));
            if (auto *delegate = qobject_cast<KVXItemDelegateBase *>(view->itemDelegate())) {
                for (int type : delegate->columnTypes()) {
                    if (type != 0)
                        typesOf[name].insert(type);
                }
            }
        }
        QSet<int> types;
        QStringList covering;
        for (;;) {
            QString best;
            int adds = 0;
            for (const QString &name : qAsConst(names)) {
                const int more = (typesOf.value(name) - types).size();
                if (more > adds) {
                    best = name;
                    adds = more;
                }
            }
            if (best.isEmpty())
                break;
            covering << best;
            types += typesOf.value(best);
        }
        m_report.closeDocument();
        QVERIFY(covering.size() >= 3);
        names = covering;
    }
    for (const QString &name : qAsConst(names)) {
        QTest::newRow(qPrintable(name)) << name << false << 0;
        QTest::newRow(qPrintable(name + QStringLiteral(", Bearbeitung endet")))
            << name << false << 1;
        // A path's later windows come where the first one led on: a failed
        // store after the company dialog, the counter's box after the file
        // chosen.
        for (int endAt = 2; endAt <= 3 && !KvxTest::quickRun(); ++endAt)
            QTest::newRow(
                qPrintable(name + QStringLiteral(", Bearbeitung endet im %1. Fenster").arg(endAt)))
                << name << false << endAt;
        auto *view = qobject_cast<KVXTableView *>(m_report.tableNamed(name));
        if (!KvxTest::quickRun() && view && view->bigviewButton()->isVisibleTo(view))
            QTest::newRow(qPrintable(name + QStringLiteral(", vergrößert"))) << name << true << 0;
    }
}

// A word typed into the first cell of row 0 that takes text, the user's way.
void TstCellDialogs::typeRowBefore(KVXTableView *view)
{
    QAbstractItemModel *model = view->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        const QModelIndex cell = model->index(0, column);
        if (view->isColumnHidden(column) || !(model->flags(cell) & Qt::ItemIsEditable))
            continue;
        view->setFocus();
        view->setCurrentIndex(cell);
        view->edit(cell);
        settle();
        QWidget *editor = view->indexWidget(cell);
        auto *line = qobject_cast<QLineEdit *>(editor);
        auto *text = qobject_cast<QTextEdit *>(editor);
        const bool takesWords
            = (line && !line->isReadOnly() && !line->validator()
               && line->metaObject()->className() == QByteArray("KVXCompleterLineEdit"))
            || (text && !text->isReadOnly());
        if (takesWords) {
            m_rowBefore = QStringLiteral("Zeilevorher%1").arg(++m_serial);
            editor->setFocus();
            QTest::keyClicks(editor, m_rowBefore);
        }
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        settle();
        view->setFocus();
        settle();
        if (takesWords)
            return;
    }
}

QStringList TstCellDialogs::pokeEditor(KVXTableView *view, const QModelIndex &cell, bool failing,
                                       QVariant *firstValue)
{
    QStringList errors;
    const QString where
        = QStringLiteral("%1, %2%3")
              .arg(view->window()->windowTitle().isEmpty() ? view->objectName()
                                                           : view->window()->windowTitle(),
                   view->model()->headerData(cell.column(), Qt::Horizontal).toString(),
                   failing ? QStringLiteral(" (Fehlerfall)") : QString());
    setFailing(failing);
    view->setFocus();
    view->setCurrentIndex(cell);
    view->edit(cell);
    settle();
    QPointer<QWidget> editor = view->indexWidget(cell);
    if (!editor)
        return errors;
    const Kind kind = kindOf(editor);
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    settle();

    struct Poke
    {
        QString what;
        std::function<void()> act;
    };
    QSet<QString> done;
    // A path whose edit ended under a window, to run once more without
    // ending: the editor then holds what the path leads to, as in the walk
    // without ending, and the next paths find what they find there.
    QString redo;
    const auto reopen = [&]() -> QWidget * {
        view->setCurrentIndex(cell);
        view->edit(cell);
        settle();
        QWidget *opened = view->indexWidget(cell);
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        settle();
        return opened;
    };
    // One poke after another, each found afresh: what an editor offers
    // changes with what it holds.
    for (int round = 0; round < 24 && editor; ++round) {
        std::unique_ptr<Poke> next;
        for (QAbstractButton *button : editor->findChildren<QAbstractButton *>()) {
            const QString what
                = QStringLiteral("Knopf „%1“")
                      .arg(button->toolTip().isEmpty() ? button->objectName() : button->toolTip());
            // Buttons of the cell itself, not those of a window it opens.
            if (button->window() == editor->window() && button->isVisibleTo(editor)
                && button->isEnabled() && !done.contains(what)) {
                QPointer<QAbstractButton> alive(button);
                next.reset(new Poke { what, [alive] {
                                         if (alive)
                                             QTest::mouseClick(alive, Qt::LeftButton);
                                     } });
                break;
            }
        }
        if (!next) {
            if (auto *combo = qobject_cast<QComboBox *>(editor.data())) {
                for (int i = 0; i < combo->count() && !next; ++i) {
                    const QString what = QStringLiteral("Eintrag „%1“").arg(combo->itemText(i));
                    if (combo->itemData(i).toInt() < 0 && !done.contains(what)) {
                        QPointer<QComboBox> alive(combo);
                        next.reset(new Poke { what, [alive, i] {
                                                 if (!alive)
                                                     return;
                                                 alive->setCurrentIndex(i);
                                                 emit alive->activated(i);
                                             } });
                    }
                }
            }
        }
        if (!next) {
            if (auto *text = qobject_cast<QTextEdit *>(editor.data())) {
                // A word the dictionary does not know, and the menu over it.
                const QString words = unknownWord(++m_serial) + QStringLiteral(" Tuerr");
                QPointer<QTextEdit> alive(text);
                QString found;
                const auto menuAt = [alive]() {
                    QTextCursor start(alive->document());
                    start.setPosition(2);
                    const QPoint at = alive->cursorRect(start).center();
                    QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                            alive->viewport()->mapToGlobal(at));
                    QCoreApplication::sendEvent(alive->viewport(), &event);
                };
                // Which of the menu's own entries are left, last first: the
                // entries that change the text come before it.
                QTimer::singleShot(0, [&found, &done] {
                    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                    if (!menu)
                        return;
                    const QList<QAction *> actions = menu->actions();
                    for (int i = actions.size() - 1; i >= 0 && found.isEmpty(); --i) {
                        const QString what = QStringLiteral("Menü „%1“").arg(actions.at(i)->text());
                        if (isOwnEntry(actions.at(i)) && !done.contains(what))
                            found = actions.at(i)->text();
                    }
                    menu->close();
                });
                if (!text->isReadOnly() && text->toPlainText().simplified().isEmpty()) {
                    text->selectAll();
                    QTest::keyClicks(text, words);
                }
                menuAt();
                settle();
                if (!found.isEmpty()) {
                    const QString what = QStringLiteral("Menü „%1“").arg(found);
                    next.reset(new Poke { what, [alive, menuAt, found] {
                                             if (!alive)
                                                 return;
                                             QTimer::singleShot(0, [found] {
                                                 auto *menu = qobject_cast<QMenu *>(
                                                     QApplication::activePopupWidget());
                                                 if (!menu)
                                                     return;
                                                 for (QAction *action : menu->actions()) {
                                                     if (action->text() == found) {
                                                         menu->setActiveAction(action);
                                                         QTest::keyClick(menu, Qt::Key_Return);
                                                         return;
                                                     }
                                                 }
                                                 menu->close();
                                             });
                                             menuAt();
                                         } });
                }
            }
        }
        if (!next)
            break;
        done.insert(next->what);
        const bool again = next->what == redo;
        redo.clear();
        const std::function<void()> endEdit = again ? std::exchange(m_endEdit, nullptr) : m_endEdit;
        const QVariant before = cellValue(kind, cell);
        const bool opened = poke(next->act);
        m_endEdit = endEdit;
        if (!opened)
            continue;
        const QString path = QStringLiteral("%1: %2").arg(where, next->what);
        m_pathsFound << path;
        // A path with fewer windows than the one to end the edit under goes
        // on as it does without ending.
        if (m_endEdit && m_editEnded) {
            m_pathsFound.last()
                += QStringLiteral(", Bearbeitung endete im %1. Fenster").arg(m_endAt);
            // The edit ended under the dialog: the answer reaches nothing.
            if (editor)
                errors << path + QStringLiteral(": the edit did not end under the dialog");
            else if (cellValue(kind, cell) != before)
                errors << path
                        + QStringLiteral(
                              ": the cell holds „%1“ after its editor went (before: „%2“)")
                              .arg(cellValue(kind, cell).toString(), before.toString());
            done.remove(next->what);
            redo = next->what;
            // The path again in a new editor of the cell.
            QApplication::setActiveWindow(view->window());
            view->setFocus();
            settle();
            editor = reopen();
            continue;
        }
        if (!editor) {
            errors << path + QStringLiteral(": the editor did not outlive its dialog");
            break;
        }
        const QVariant shown = shownValue(editor);
        // The edit goes on where the dialog left it; the value reaches the
        // cell as the keyboard leaves it.
        QApplication::setActiveWindow(view->window());
        editor->setFocus();
        settle();
        view->setFocus();
        settle();
        const QVariant stored = cellValue(kind, cell);
        // What a new editor of the cell shows: the value as the cell holds it.
        QVariant reopened;
        {
            std::unique_ptr<QWidget> fresh(view->itemDelegate(cell)->createEditor(
                view->viewport(), QStyleOptionViewItem(), cell));
            if (fresh) {
                fresh->hide();
                view->itemDelegate(cell)->setEditorData(fresh.get(), cell);
                reopened = shownValue(fresh.get());
            }
        }
        // An entry that names no value (a company that could not be stored)
        // leaves the cell as it was.
        const bool noValue = kind == Kind::Choice && shown.toInt() < 0;
        if (firstValue && !firstValue->isValid())
            *firstValue = cell.data(Qt::EditRole);
        if (editor && view->indexWidget(cell) == editor) {
            errors << path + QStringLiteral(": the edit did not end as the keyboard left");
            break;
        }
        if (noValue ? stored != before : (shown.isValid() && reopened != shown))
            errors << path
                    + QStringLiteral(": the cell holds „%1“, the editor showed „%2“ (before: „%3“)")
                          .arg(stored.toString(), shown.toString(), before.toString());
        if (kind == Kind::Choice || cell.data(Qt::EditRole).userType() == QMetaType::QString)
            m_expected << QPersistentModelIndex(cell);
        // Back into the same editor for the next poke.
        editor = reopen();
    }
    if (editor) {
        view->setFocus();
        settle();
    }
    return errors;
}

QStringList TstCellDialogs::walk(KVXTableView *view, const QString &name)
{
    QStringList errors;
    QAbstractItemModel *model = view->model();
    if (!model)
        return errors;
    for (int i = model->rowCount();
         i < 2 && view->addButton()->isVisible() && view->addButton()->isEnabled(); ++i) {
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        settle();
    }
    if (model->rowCount() == 0)
        return errors;
    typeRowBefore(view);
    const int row = model->rowCount() - 1;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QModelIndex cell = model->index(row, column);
        if (view->isColumnHidden(column) || !(model->flags(cell) & Qt::ItemIsEnabled))
            continue;
        // The outside fails with the cell as the first path left it: a
        // document named whose copy then went, say.
        QVariant first;
        errors << pokeEditor(view, cell, false, &first);
        if (first.isValid() && model->data(cell, Qt::EditRole) != first)
            model->setData(cell, first, Qt::EditRole);
        // The quick run leaves the failing outside to the whole walk.
        if (!KvxTest::quickRun())
            errors << pokeEditor(view, model->index(row, column), true, nullptr);
    }
    setFailing(false);
    for (QString &error : errors)
        error.prepend(name + QStringLiteral(": "));
    return errors;
}

void TstCellDialogs::everyCellDialog()
{
    QFETCH(QString, table);
    QFETCH(bool, enlarged);
    QFETCH(int, endAt);
    KVXMessage::setResponder([](const KVXMessage::Request &request) {
        QMessageBox box(request.icon, request.title, request.text, request.buttons);
        if (request.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(request.defaultButton);
        return QMessageBox::StandardButton(box.exec());
    });
    m_report.open();
    m_document = m_report.window()->document();
    auto *view = qobject_cast<KVXTableView *>(m_report.tableNamed(table));
    QVERIFY(view);
    if (!view->window()->isVisible())
        view->window()->show();
    QApplication::setActiveWindow(view->window());
    KvxTest::showPageOf(view);
    if (!view->isVisible())
        QSKIP("the table is not shown in its form");
    if (!view->model() || view->editTriggers() == QAbstractItemView::NoEditTriggers)
        QSKIP("no cell of the table is edited");

    QStringList errors;
    if (enlarged) {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<KVXTableViewDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            opened = true;
            m_context = dialog;
            errors << walk(dialog->tableView(), table + QStringLiteral(", vergrößert"));
            m_context = nullptr;
            dialog->accept();
        });
        QTest::mouseClick(view->bigviewButton(), Qt::LeftButton);
        settle();
        QVERIFY(opened);
    } else if (endAt > 0) {
        const QPointer<KVXTableView> read(view);
        m_endEdit = [read] {
            if (read)
                read->reset();
        };
        m_endAt = endAt;
        errors << walk(view,
                       table + QStringLiteral(", Bearbeitung endet im %1. Fenster").arg(endAt));
        m_endEdit = nullptr;
    } else {
        errors << walk(view, table);
    }

    QApplication::setActiveWindow(m_report.window());
    auto *save = m_report.window()->findChild<QAction *>(QStringLiteral("actionFileSave"));
    QVERIFY(save);
    QStringList values;
    for (const QPersistentModelIndex &cell : qAsConst(m_expected)) {
        const QString value = cell.data(Qt::EditRole).toString();
        if (cell.isValid() && !lettersAndDigits(value).isEmpty())
            values << value;
    }
    save->trigger();
    settle();
    const QString stored = fileTexts(m_report.path());
    if (!m_rowBefore.isEmpty() && !stored.contains(m_rowBefore))
        errors << QStringLiteral("the row typed before, %1, is not in the file").arg(m_rowBefore);
    for (const QString &value : qAsConst(values)) {
        if (!stored.contains(lettersAndDigits(value)))
            errors << QStringLiteral("%1 is not in the file").arg(value);
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("\n"))));
}

// A field of the report's form shows a box of its own: the question before
// it cuts a text too long to edit, the failure of "Zum Wörterbuch
// hinzufügen" (the user dictionary cannot be written). The window closes
// while the box is up, and the answer comes after the field went: nothing of
// the field is touched again.
void TstCellDialogs::fieldGoesUnderItsDialog_data()
{
    QTest::addColumn<bool>("longText");
    QTest::newRow("Langen Text kürzen") << true;
    QTest::newRow("Zum Wörterbuch hinzufügen") << false;
}

void TstCellDialogs::fieldGoesUnderItsDialog()
{
    QFETCH(bool, longText);
    QTemporaryDir dir;
    const QString path = longText
        ? KvxTest::copyOfDocument(dir.filePath(QStringLiteral("lang.wj2")), QStringLiteral("lang"),
                                  &makeLongDocument)
        : m_report.path();
    QVERIFY(!path.isEmpty());
    auto window = std::make_unique<KVXMainWindow>();
    window->resize(1366, 768);
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QCOMPARE(window->openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    clearDocumentModified();
    QPointer<KVXCompleterTextEdit> field;
    if (longText) {
        field = window->entryWidget()->findChild<KVXCompleterTextEdit *>(
            QStringLiteral("entrydataProgress"));
        QVERIFY(field && field->showsTextHead());
    } else {
        for (auto *text :
             window->entryWidget()->findChildren<KVXSpellCheckerCompleterTextEdit *>()) {
            if (!field && text->isEnabled() && !text->isReadOnly())
                field = text;
        }
        QVERIFY(field);
        KvxTest::showPageOf(field);
        field->setPlainText(unknownWord(++m_serial));
    }
    field->setFocus();

    m_windowsOfPath = 0;
    m_editEnded = false;
    m_endEdit = [&window] {
        if (!window)
            return;
        window->closeDocument(false);
        window.reset();
    };
    const int before = m_answered;
    if (longText) {
        // Only the press: the field is gone before its key would be let go.
        QTest::keyPress(field.data(), Qt::Key_X);
    } else {
        QTimer::singleShot(0, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction *add = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->text() == QStringLiteral("Zum Wörterbuch hinzufügen"))
                    add = action;
            }
            menu->close();
            if (add)
                add->trigger();
        });
        QTextCursor start(field->document());
        start.setPosition(2);
        const QPoint at = field->cursorRect(start).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(field->viewport(), &event);
    }
    settle();
    m_endEdit = nullptr;
    QVERIFY(m_answered > before);
    QVERIFY(!window);
    QVERIFY(field.isNull());
    QVERIFY(!KVXDocumentModified::isModified());
    m_pathsFound << QStringLiteral("Formular: %1, Fenster geschlossen")
                        .arg(QString::fromLatin1(QTest::currentDataTag()));
}

KVX_TEST_MAIN_SERVICES(TstCellDialogs,
                       KvxTest::DocumentApp | KvxTest::PrintLocale | KvxTest::QuietOpener)
#include "tst_celldialogs.moc"
