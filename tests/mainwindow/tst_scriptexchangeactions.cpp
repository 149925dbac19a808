// The window's two mobile-device actions run the exchange scripts: with a
// tiny script set of the test's own, the export runs for the current report
// and writes the file the user picks, the import runs with no report, a
// script error reaches the user as plain text, and tr prints the user's
// wording of the printouts' texts.
#include "core/kvxfiledialog.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "printout/cwjtexts.h"
#include "printout/kvxprinttextmodel.h"
#include "script/kvxscriptenv.h"
#include "tests/common/testservices.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Runs the window's export and import actions from trigger to result and judges them by what
// reaches the user. For each test init() builds a fresh window, points the program's script folder
// at a temporary one and fills it with small scripts. A test may replace one of them with
// script(), queues the path that the script's file dialog shall return, triggers the action and
// reads the file back with written(). The message recorder answers the question and error boxes,
// so their number and wording can be compared too.
class TstScriptExchangeActions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exportRunsForCurrentReport();
    void exportAnsweredNoRunsNothing();
    void importRunsWithoutReport();
    void scriptErrorShownAsPlainText();
    void trPrintsUsersWording();

private:
    void script(const QString &name, const QString &text);
    QString written() const;
    QAction *action(const char *name) const { return m_window->findChild<QAction *>(name); }

    QTemporaryDir *m_scripts = nullptr;
    QTemporaryDir *m_files = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
    KVXMainWindow *m_window = nullptr;
};

void TstScriptExchangeActions::init()
{
    m_scripts = new QTemporaryDir;
    m_files = new QTemporaryDir;
    // This setting belongs to the program, not to the window, so cleanup() has to clear it;
    // otherwise it would go on naming a folder already removed.
    kvxHooks().scriptFolder = m_scripts->path();
    // Yes lets the export's question pass; the test for No changes the answer before it triggers
    // the action.
    m_messages = new KVXMessage::Recorder(QMessageBox::Yes);
    m_window = new KVXMainWindow;
    // The device file: the scripts ask where it goes and write what they
    // were given.
    script(QStringLiteral("common.js"),
           QStringLiteral("function writeDeviceFile(text) {\n"
                          "  var path = gui.api.getSaveFileName('Bericht (*.txt)');\n"
                          "  var out = io.api.openFileStream(path, io.flags.WriteOnly);\n"
                          "  out.write(text);\n"
                          "}\n"));
    // The export script uses kind and writeDeviceFile() without defining them, so "geraet" in its
    // output shows that both common files were loaded ahead of it.
    script(QStringLiteral("importexport-common.js"), QStringLiteral("var kind = 'geraet';\n"));
    script(QStringLiteral("export-pocketpc-entry.js"),
           QStringLiteral("var all = document.modelEntryAll();\n"
                          "writeDeviceFile(kind + ' ' + task.entry_id + ' ' + "
                          "task.entry_ids.length);\n"));
    script(QStringLiteral("import-pocketpc-entry.js"),
           QStringLiteral("writeDeviceFile('import ' + task.entry_id);\n"));
}

void TstScriptExchangeActions::cleanup()
{
    m_window->closeDocument(false);
    delete m_window;
    m_window = nullptr;
    // The recorder goes after the window, so a box raised while the window closes still meets it.
    delete m_messages;
    m_messages = nullptr;
    kvxHooks().scriptFolder.clear();
    // After a failed test both folders stay on disk, with the scripts and the written file to look
    // at.
    for (QTemporaryDir *dir : { m_scripts, m_files })
        dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_scripts;
    delete m_files;
    m_scripts = m_files = nullptr;
}

// Truncates, so a test can replace a script that init() wrote. The text goes out as Latin-1, one
// byte for the "ä" of "Gerät", and the error test expects that letter back intact. A failed
// QVERIFY here marks the test as failed but returns only from this helper.
void TstScriptExchangeActions::script(const QString &name, const QString &text)
{
    QFile file(m_scripts->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toLatin1());
}

// A file that was never written gives an empty string, so a script that did not run shows up as a
// failed comparison.
QString TstScriptExchangeActions::written() const
{
    QFile file(m_files->filePath(QStringLiteral("geraet.txt")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

void TstScriptExchangeActions::exportRunsForCurrentReport()
{
    KVXDocument *document = m_window->document();
    // With three reports the middle one is neither the first nor the last, so exporting the wrong
    // one of those gives another id.
    while (document->modelEntryAll()->rowCount(QModelIndex(), true) < 3)
        QVERIFY(!KvxTest::shown(document->appendEntry()));
    QVERIFY(document->modelEntryAll()->submitAll());
    m_window->entryWidget()->actionGoto(1, -1);
    const int id = document->modelEntryAll()->fieldData(1, "id").toInt();
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(m_files->filePath(QStringLiteral("geraet.txt")));
    action("actionEntryExportPocketPC")->trigger();
    // The window's question, then nothing but the scripts' file dialog.
    QCOMPARE(m_messages->requests().size(), 1);
    QCOMPARE(m_messages->requests().first().title, QStringLiteral("Export"));
    QCOMPARE(dialogs.requests().size(), 1);
    // For a report with id 2 the file reads "geraet 2 0": the kind, the report's id and the length
    // of entry_ids, which is empty here.
    QCOMPARE(written(), QStringLiteral("geraet %1 0").arg(id));
}

void TstScriptExchangeActions::exportAnsweredNoRunsNothing()
{
    m_messages->setAnswer(QMessageBox::No);
    KVXFileDialog::Recorder dialogs;
    action("actionEntryExportPocketPC")->trigger();
    QCOMPARE(m_messages->requests().size(), 1);
    // The export script begins by asking for a path, so no file dialog means that it did not run.
    QCOMPARE(dialogs.requests().size(), 0);
}

void TstScriptExchangeActions::importRunsWithoutReport()
{
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(m_files->filePath(QStringLiteral("geraet.txt")));
    action("actionEntryImportPocketPC")->trigger();
    // The import asks no question first; a script error would also be counted here, as a box.
    QCOMPARE(m_messages->requests().size(), 0);
    QCOMPARE(written(), QStringLiteral("import -1"));
}

void TstScriptExchangeActions::scriptErrorShownAsPlainText()
{
    script(QStringLiteral("import-pocketpc-entry.js"),
           QStringLiteral("var a = 1;\nthrow new Error('<b>kein</b> Gerät');\n"));
    action("actionEntryImportPocketPC")->trigger();
    QCOMPARE(m_messages->requests().size(), 1);
    const KVXMessage::Request box = m_messages->requests().first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Fehler"));
    QCOMPARE(box.textFormat, Qt::PlainText);
    const QString path = m_scripts->filePath(QStringLiteral("import-pocketpc-entry.js"));
    // Only the start is compared, up to the blank line after the message. The tags must appear as
    // typed, which the plain text format ensures.
    QVERIFY2(box.text.startsWith(QStringLiteral("Fehler in Datei %1 Zeile 2!\n\nNachricht:\n"
                                                "Error: <b>kein</b> Gerät\n\n")
                                     .arg(path)),
             qPrintable(box.text));
}

void TstScriptExchangeActions::trPrintsUsersWording()
{
    KVXPrintTextModel *texts = CWjTexts::instance()->model();
    QVERIFY(texts);
    int row = 0;
    // Column 0 holds the text as the printouts know it, column 1 the user's wording. Without a
    // match row ends at rowCount(), which the next check catches.
    while (row < texts->rowCount() && texts->index(row, 0).data().toString() != "Wetter:")
        ++row;
    QVERIFY(row < texts->rowCount());
    const QVariant before = texts->index(row, 1).data(Qt::EditRole);
    QVERIFY(texts->setData(texts->index(row, 1), QStringLiteral("Witterung:")));
    script(QStringLiteral("import-pocketpc-entry.js"),
           QStringLiteral("writeDeviceFile(tr('Wetter:') + ' ' + tr('Bau-Besetzung:'));\n"));
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(m_files->filePath(QStringLiteral("geraet.txt")));
    action("actionEntryImportPocketPC")->trigger();
    // The text model is a single instance that outlives this test. The old wording is put back
    // before the comparison, because a failing QCOMPARE returns at once.
    texts->setData(texts->index(row, 1), before);
    QCOMPARE(written(), QStringLiteral("Witterung: Bau-Besetzung:"));
}

KVX_TEST_MAIN_SERVICES(TstScriptExchangeActions, KvxTest::DocumentApp)

#include "tst_scriptexchangeactions.moc"
