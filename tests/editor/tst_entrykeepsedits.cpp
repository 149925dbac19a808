// What the user sees in the report editor must be what reaches the file: a
// company made with the picker's "Neu..." while its list is sorted, the
// spell-check walk over freshly typed text, the keys of the table cells and
// the suggestion lists, all through the real main window.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrylistwidget.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxcompleter.h"
#include "widgets/kvxcompleterlineedit.h"
#include "widgets/kvxcompletertextedit.h"
#include "widgets/kvxdateedit.h"
#include "widgets/kvxspellchecker.h"
#include "widgets/kvxspellcheckercompletertextedit.h"
#include "widgets/kvxspellcheckerdialog.h"
#include "widgets/kvxtableview.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using KvxTest::sqlite;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Answers every box as a user keeping the work would: save, yes, OK.
class Answers
{
public:
    Answers()
    {
        m_previous = KVXMessage::setResponder([this](const KVXMessage::Request &request) {
            texts << request.title + QStringLiteral(": ") + request.text;
            for (QMessageBox::StandardButton button :
                 { QMessageBox::Save, QMessageBox::Yes, QMessageBox::Ok }) {
                if (request.buttons & button)
                    return button;
            }
            return request.defaultButton;
        });
    }
    ~Answers() { KVXMessage::setResponder(m_previous); }

    bool asked(const QString &title) const
    {
        for (const QString &text : texts) {
            if (text.startsWith(title + QStringLiteral(": ")))
                return true;
        }
        return false;
    }

    QStringList texts;

private:
    KVXMessage::Responder m_previous;
};

// Calls answer every few milliseconds while the code under test runs its own
// event loops (a modal dialog opened more than once, say).
class Answerer : public QObject
{
public:
    explicit Answerer(std::function<void()> answer)
        : m_answer(std::move(answer))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { m_answer(); });
        m_timer.start(5);
    }

private:
    std::function<void()> m_answer;
    QTimer m_timer;
};

void showTabOf(Ui::KVXEntryWidgetClass *ui, QWidget *widget)
{
    for (int i = 0; i < ui->tabWidget->count(); ++i) {
        if (ui->tabWidget->widget(i)->isAncestorOf(widget))
            ui->tabWidget->setCurrentIndex(i);
    }
}

QModelIndex cell(KVXTableView *view, int row, const char *field)
{
    return view->model()->index(row, view->fieldIndex(field));
}

// The row of the report list that shows the report of this number.
int listRowOf(KVXEntryListWidget *list, const QString &number)
{
    KVXTableView *view = list->tableView();
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (cell(view, row, "number").data().toString().startsWith(number))
            return row;
    }
    return -1;
}

void clickListRow(KVXEntryListWidget *list, int row)
{
    KVXTableView *view = list->tableView();
    const QPoint where = view->visualRect(cell(view, row, "number")).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, where);
    QCoreApplication::processEvents();
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, where);
    QCoreApplication::processEvents();
}

// The focus change an opening pop-up brings, in the forms the platforms give
// it: Qt's own for a pop-up without a focus widget, and a window manager's
// when it hands the pop-up the active window.
void popupTakesFocus(QWidget *field)
{
    for (Qt::FocusReason reason : { Qt::PopupFocusReason, Qt::ActiveWindowFocusReason }) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(field, &out);
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(field, &in);
    }
}

// The user closes the list and goes on typing; the offscreen platform left the
// pop-up the active window, where a window manager gives it back to the main
// window.
void closePopup(QCompleter *completer, QWidget *window)
{
    completer->popup()->hide();
    QApplication::setActiveWindow(window);
}

} // namespace

class TstEntryKeepsEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void newCompanyOfASortedListReachesTheFile_data();
    void newCompanyOfASortedListReachesTheFile();
    void spellCheckRightAfterTyping();
    void tabInATextCellMovesOn();
    void emptyDateOrEmptyCellStaysEmpty();
    void suggestionPopupStoresNoFragment();

private:
    // A document of two reports and two firms, saved at path.
    static QString makeDocument(const QString &path);
    // A fresh copy of that document in the row's folder.
    QString copyOfDocument();
    // Brings the test's window to the front with the document at path open,
    // or with a new document when path is empty.
    void openWindow(const QString &path);

    // The rows share one main window, made again only after a row closed
    // it: the editor inside it is the subject, not the window's making.
    std::unique_ptr<KVXMainWindow> m_window;
    QVariantMap m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstEntryKeepsEdits::initTestCase()
{
    // The document is made before any window: a second document open beside
    // the window's would be a state the program never is in.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(!copyOfDocument().isEmpty());
    m_dir.reset();
}

void TstEntryKeepsEdits::cleanupTestCase()
{
    if (m_window)
        m_window->closeDocument(false);
    m_window.reset();
}

void TstEntryKeepsEdits::init()
{
    // The settings a window of its own would have left for the row.
    QSettings settings;
    settings.clear();
    for (auto it = m_settings.cbegin(); it != m_settings.cend(); ++it)
        settings.setValue(it.key(), it.value());
    clearDocumentModified();
    m_dir = std::make_unique<QTemporaryDir>();
}

void TstEntryKeepsEdits::cleanup()
{
    // A suggestion list left open by the row would keep the window from
    // becoming active again.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    if (m_window) {
        // A failed row may have left its document open; a row that closed
        // the window leaves it for a new one.
        m_window->closeDocument(false);
        if (!m_window->isVisible())
            m_window.reset();
    }
    clearDocumentModified();
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    m_dir.reset();
}

QString TstEntryKeepsEdits::copyOfDocument()
{
    return KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("baustelle.wj2")),
                                   QStringLiteral("baustelle"), &makeDocument);
}

QString TstEntryKeepsEdits::makeDocument(const QString &path)
{
    KVXDocument document;
    if (KvxTest::shown(document.newDocument()))
        return QString();
    if (KvxTest::shown(document.appendEntry()) || !document.modelEntryAll()->submitAll())
        return QString();
    KVXSqlTableModel *firms = document.modelCompany2();
    for (const QString &name :
         { QStringLiteral("Zimmerei Holz"), QStringLiteral("Maurer Stein") }) {
        const KVXResult<int> row = document.appendCompany2();
        if (KvxTest::shown(row)
            || !firms->setFieldData(row.value(), QStringLiteral("company"), name)
            || !firms->submitAll())
            return QString();
    }
    if (KvxTest::shown(document.save(path)) || KvxTest::shown(document.close()))
        return QString();
    return path;
}

void TstEntryKeepsEdits::openWindow(const QString &path)
{
    if (!m_window) {
        QSettings().clear();
        m_window = std::make_unique<KVXMainWindow>();
        m_window->resize(1400, 900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The window wrote its suggestion lists' settings as it was made;
        // each later row starts from them, as it would with a window of its
        // own.
        QSettings settings;
        m_settings.clear();
        for (const QString &key : settings.allKeys())
            m_settings.insert(key, settings.value(key));
    }
    // The offscreen platform activates each floating dock as it appears, and
    // a dialog of the row before may have been the active window last; the
    // user works in the main window.
    m_window->activateWindow();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    if (!path.isEmpty())
        QCOMPARE(m_window->openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    else if (!m_window->document()->state_valid())
        QVERIFY(m_window->newDocument());
    // The editor's tables take what the opening posted (whether the report
    // can be edited) before the row works in them.
    QCoreApplication::processEvents();
    clearDocumentModified();
}

void TstEntryKeepsEdits::newCompanyOfASortedListReachesTheFile_data()
{
    QTest::addColumn<QString>("leave");
    QTest::newRow("switch by click") << "click";
    QTest::newRow("switch by arrow key") << "arrow";
    QTest::newRow("Speichern unter") << "saveAs";
    QTest::newRow("close") << "close";
}

// The project data dialog sorts the firm list by name; a firm made in a
// picker cell then sorts before the others, and the cell must still take the
// new firm's id, in the working copy and in the file.
void TstEntryKeepsEdits::newCompanyOfASortedListReachesTheFile()
{
    QFETCH(QString, leave);
    const QString path = copyOfDocument();
    QVERIFY(!path.isEmpty());
    Answers answers;
    openWindow(path);
    KVXMainWindow &window = *m_window;
    KVXDocument *document = window.document();
    KVXSqlTableModel *firms = document->modelCompany2();
    firms->sort(firms->fieldIndex(QStringLiteral("company")), Qt::AscendingOrder);

    KVXEntryListWidget *list = window.entryListWidget();
    clickListRow(list, listRowOf(list, QStringLiteral("001")));
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    QVERIFY(ui->labelEntryInfo->text().contains(QStringLiteral("001")));

    KVXTableView *view = ui->entrydataEquipment;
    showTabOf(ui, view);
    view->addButton()->click();
    QCOMPARE(view->model()->rowCount(), 1);
    const QModelIndex index = cell(view, 0, "company_id");
    view->setCurrentIndex(index);
    view->edit(index);
    auto *picker = view->findChild<CWjCompanyComboBox *>();
    QVERIFY(picker);

    KvxTest::whenModal<KVXCompanyDialog>([](KVXCompanyDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("le_company"))
            ->setText(QStringLiteral("Aachen Bau"));
        dialog->findChild<QLineEdit *>(QStringLiteral("le_name"))->setText(QStringLiteral("Rau"));
        dialog->findChild<QPushButton *>(QStringLiteral("pBt_ok"))->click();
    });
    // The picker opens with its list unfolded: "Neu..." is its first line.
    QAbstractItemView *entries = picker->view();
    QVERIFY(entries->isVisible());
    entries->setCurrentIndex(entries->model()->index(0, 0));
    QTest::keyClick(entries, Qt::Key_Return);
    QTRY_VERIFY(picker->currentText().contains(QStringLiteral("Aachen Bau")));

    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.exec(QStringLiteral("SELECT id FROM company WHERE company = 'Aachen Bau'")));
    QVERIFY(query.next());
    const QString newId = query.value(0).toString();
    query.finish();
    QCOMPARE(picker->currentData().toString(), newId);

    QString file = path;
    if (leave == QLatin1String("click")) {
        clickListRow(list, listRowOf(list, QStringLiteral("002")));
        QVERIFY(ui->labelEntryInfo->text().contains(QStringLiteral("002")));
    } else if (leave == QLatin1String("arrow")) {
        KVXTableView *reports = list->tableView();
        reports->setFocus();
        const int from = reports->currentIndex().row();
        const int to = listRowOf(list, QStringLiteral("002"));
        QTest::keyClick(reports, to < from ? Qt::Key_Up : Qt::Key_Down);
        QCoreApplication::processEvents();
        QVERIFY(ui->labelEntryInfo->text().contains(QStringLiteral("002")));
    } else if (leave == QLatin1String("saveAs")) {
        file = m_dir->filePath(QStringLiteral("kopie.wj2"));
        KVXFileDialog::setResponder(
            [&file](const KVXFileDialog::Request &) { return QStringList { file }; });
        window.findChild<QAction *>(QStringLiteral("actionFileSaveAs"))->trigger();
        KVXFileDialog::setResponder(nullptr);
        QCOMPARE(document->filepath(), file);
    }
    if (leave == QLatin1String("close")) {
        QVERIFY(window.close());
        QVERIFY(answers.asked(QStringLiteral("Dokument geändert")));
    } else if (leave != QLatin1String("saveAs")) {
        // What closing the window does first; the window stays for the
        // next row.
        QVERIFY(window.closeDocument(true));
        QVERIFY(answers.asked(QStringLiteral("Dokument geändert")));
    } else {
        window.closeDocument(false);
    }

    QCOMPARE(sqlite(file, "select company_id from entry_equipment"), newId);
    QCOMPARE(sqlite(file, "select company from company where id = " + newId),
             QStringLiteral("Aachen Bau"));
}

// Typed text is stored when the spell-check dialog takes the focus, and the
// field is filled anew; the walk must still change each word where it stands.
void TstEntryKeepsEdits::spellCheckRightAfterTyping()
{
    const QString base = m_dir->filePath(QStringLiteral("kvx_XX"));
    writeFile(base + QStringLiteral(".aff"), "SET UTF-8\nTRY esianrtolcdugmphbyfvkwzäöüß\n");
    writeFile(base + QStringLiteral(".dic"), "6\nDas\nHaus\nist\nsauber\nund\nsteht\n");
    KVXSpellChecker checker(m_dir->filePath(QStringLiteral("user.txt")));
    QVERIFY(checker.load(base));
    checker.setActive(true);

    Answers answers;
    openWindow(QString());
    KVXMainWindow &window = *m_window;
    KVXSpellChecker *before = g_spellChecker;
    g_spellChecker = &checker;
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    KVXSpellCheckerCompleterTextEdit *field = ui->entrydataProgress;
    showTabOf(ui, field);
    field->setFocus();
    QVERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("Das Hauss ist saubr und steht"));

    QStringList shown;
    QStringList replacements { QStringLiteral("Haus"), QStringLiteral("sauber") };
    Answerer answerer([&] {
        auto *dialog = qobject_cast<KVXSpellCheckerDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        QString word = dialog->findChild<QLabel *>(QStringLiteral("lblUnknownWord"))->text();
        shown << word.remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
        if (replacements.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->findChild<QLineEdit *>(QStringLiteral("ledtReplaceWith"))
            ->setText(replacements.takeFirst());
        dialog->findChild<QPushButton *>(QStringLiteral("btnReplaceOnce"))->click();
    });
    field->slot_checkSpelling();
    g_spellChecker = before;

    QCOMPARE(shown, QStringList({ "Hauss", "saubr" }));
    QCOMPARE(field->toPlainText(), QStringLiteral("Das Haus ist sauber und steht"));
    QVERIFY(answers.asked(QStringLiteral("Rechtschreibprüfung")));
    // The window is active again once the dialog has gone, with the focus back
    // in the field; leaving it stores the corrected text.
    QApplication::setActiveWindow(&window);
    QVERIFY(field->hasFocus());
    ui->entrydataDeficiencies->setFocus();
    KVXSqlTableModel *all = window.document()->modelEntryAll();
    QCOMPARE(
        all->fieldData(window.entryWidget()->currentRow(), QStringLiteral("progress")).toString(),
        QStringLiteral("Das Haus ist sauber und steht"));
    window.closeDocument(false);
}

// Tab in a multi-line cell commits it and moves on to the next cell.
void TstEntryKeepsEdits::tabInATextCellMovesOn()
{
    Answers answers;
    openWindow(QString());
    KVXMainWindow &window = *m_window;
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    KVXTableView *view = ui->entrydataDfcy;
    showTabOf(ui, view);
    view->addButton()->click();
    const QModelIndex index = cell(view, 0, "description");
    view->setCurrentIndex(index);
    view->edit(index);
    auto *editor = qobject_cast<QTextEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Riss in Wand B"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();

    QCOMPARE(view->sqlModel()->fieldData(0, QStringLiteral("description")).toString(),
             QStringLiteral("Riss in Wand B"));
    QVERIFY(view->currentIndex().column() != index.column());
    QVERIFY(!view->findChild<QTextEdit *>() || !view->findChild<QTextEdit *>()->isVisible());
    window.closeDocument(false);
}

// The deficiency's "date or empty" cell shows nothing while empty, and only a
// chosen or typed date is written.
void TstEntryKeepsEdits::emptyDateOrEmptyCellStaysEmpty()
{
    Answers answers;
    openWindow(QString());
    KVXMainWindow &window = *m_window;
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    KVXTableView *view = ui->entrydataDfcy;
    showTabOf(ui, view);
    view->addButton()->click();
    KVXSqlTableModel *model = view->sqlModel();
    QVERIFY(model->fieldData(0, QStringLiteral("date")).isNull());

    const QModelIndex index = cell(view, 0, "date");
    view->setCurrentIndex(index);
    view->edit(index);
    auto *editor = qobject_cast<KVXDateEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString());
    view->setFocus(); // leaving the cell commits it
    QCoreApplication::processEvents();
    QVERIFY(model->fieldData(0, QStringLiteral("date")).isNull());

    view->edit(index);
    editor = qobject_cast<KVXDateEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("3.4.2026"));
    view->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(model->fieldData(0, QStringLiteral("date")).toDate(), QDate(2026, 4, 3));
    QVERIFY(answers.texts.isEmpty());
    window.closeDocument(false);
}

// The suggestion pop-up opening takes the focus from the field for a moment;
// what was typed so far is no text the user left the field with.
void TstEntryKeepsEdits::suggestionPopupStoresNoFragment()
{
    Answers answers;
    openWindow(QString());
    KVXMainWindow &window = *m_window;
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();

    KVXCompleterLineEdit *weather = ui->entrydataEnvWeather1;
    showTabOf(ui, weather);
    QVERIFY(weather->completer());
    weather->completer()->appendEntry(QStringLiteral("Nieselregen am Morgen"));
    const QStringList weatherBefore = weather->completer()->fullTexts();
    weather->setFocus();
    QTest::keyClicks(weather, QStringLiteral("Niesel"));
    QVERIFY(weather->completer()->popup()->isVisible());
    popupTakesFocus(weather);
    QCOMPARE(weather->completer()->fullTexts(), weatherBefore);
    closePopup(weather->completer(), &window);
    QTest::keyClicks(weather, QStringLiteral("regen ab Mittag"));
    ui->entrydataEnvTemperature->setFocus();
    QCOMPARE(weather->completer()->fullTexts(),
             weatherBefore + QStringList { QStringLiteral("Nieselregen ab Mittag") });

    KVXSpellCheckerCompleterTextEdit *progress = ui->entrydataProgress;
    showTabOf(ui, progress);
    QVERIFY(progress->completer());
    progress->completer()->appendEntry(QStringLiteral("Erdarbeiten Baugrube"));
    const QStringList progressBefore = progress->completer()->fullTexts();
    progress->setFocus();
    QTest::keyClicks(progress, QStringLiteral("Erdarbeiten B"));
    QVERIFY(progress->completer()->popup()->isVisible());
    popupTakesFocus(progress);
    QCOMPARE(progress->completer()->fullTexts(), progressBefore);
    closePopup(progress->completer(), &window);

    // A cell of a report table: its edit ends, and the cell's text becomes a
    // suggestion, only when the user leaves the cell.
    KVXTableView *view = ui->entrydataDfcy;
    showTabOf(ui, view);
    view->addButton()->click();
    const QModelIndex index = cell(view, 0, "description");
    view->setCurrentIndex(index);
    view->edit(index);
    auto *editor = qobject_cast<KVXCompleterTextEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QVERIFY(editor->completer());
    editor->completer()->appendEntry(QStringLiteral("Riss in Wand A"));
    const QStringList cellBefore = editor->completer()->fullTexts();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Riss in W"));
    QVERIFY(editor->completer()->popup()->isVisible());
    popupTakesFocus(editor);
    QCOMPARE(editor->completer()->fullTexts(), cellBefore);
    closePopup(editor->completer(), &window);
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("and B"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QCOMPARE(view->sqlModel()->fieldData(0, QStringLiteral("description")).toString(),
             QStringLiteral("Riss in Wand B"));
    window.closeDocument(false);
}

KVX_TEST_MAIN_SERVICES(TstEntryKeepsEdits, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_entrykeepsedits.moc"
