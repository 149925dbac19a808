// The settings exchange dialog as the user meets it: opened by the main
// window's "Einstellungen sichern/laden", answered through the seams.
#include "core/cwjsettings.h"
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "exchange/kvxexchangesettingsdialog.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/testservices.h"
#include "tests/common/verifyok.h"
#include "tests/common/whenmodal.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Looks the button up by its object name, so the names passed in must match those set in the
// dialog. findChild() gives null for an unknown name, and the callers here use the result at once.
QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Truncate replaces an earlier file of the same name, and the QFile destructor closes the file on
// return, so the bytes are on disk before the dialog reads them. A failing QVERIFY leaves only
// this helper: the test is marked failed, but its caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Qt Test calls init() before each test function and before each row of choices_data(), so every
// run starts without stored settings or safety copies. The tests drive the dialog through
// runThroughWindow() and then check what it left behind: stored settings, files and recorded
// requests.
class TstSettingsExchangeDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void opensFromTheMainWindow();
    void choices_data();
    void choices();
    void safetyCopyOfASaveRestores();

private:
    // Opens the dialog through the window's action, runs act on it and
    // reports whether it was still open afterwards.
    bool runThroughWindow(const std::function<void(KVXExchangeSettingsDialog *)> &act);

    // Replacing the pointer deletes the previous QTemporaryDir, which takes its files with it.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TstSettingsExchangeDialog::init()
{
    // With nothing stored, a language of 0 afterwards proves that no file was loaded.
    CWjSettings().clear();
    m_dir.reset(new QTemporaryDir);
    // This folder does not depend on m_dir and would outlive it. A copy left by an earlier run
    // would spoil the row that expects none, and the check for number 01.
    QDir(KVXDocument::settingsBackupFolder()).removeRecursively();
}

// The callback is registered before the action is triggered, and its result is read once trigger()
// has returned. False means either that the dialog closed or that it never appeared, so callers
// expecting it to close must also check its effects.
bool TstSettingsExchangeDialog::runThroughWindow(
    const std::function<void(KVXExchangeSettingsDialog *)> &act)
{
    KVXMainWindow window;
    bool stillOpen = false;
    bool seen = false;
    KvxTest::whenModal<KVXExchangeSettingsDialog>([&](KVXExchangeSettingsDialog *dialog) {
        seen = true;
        act(dialog);
        // Lets events queued by act run before the visibility is read.
        QCoreApplication::processEvents();
        stillOpen = dialog->isVisible();
        // A dialog that act left open has to be dismissed here, or its modal loop would keep
        // trigger() from returning.
        if (stillOpen)
            button(dialog, "cancelButton")->click();
    });
    window.findChild<QAction *>(QStringLiteral("actionExportImportSettings"))->trigger();
    return seen && stillOpen;
}

void TstSettingsExchangeDialog::opensFromTheMainWindow()
{
    // A failing check inside the lambda returns from the lambda only, and the lambda does not run
    // if no dialog appears. The flag is set after the last check, so it catches both cases.
    bool checked = false;
    runThroughWindow([&](KVXExchangeSettingsDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Einstellungen speichern/laden"));
        QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
        // Saving is the preset choice; choices() relies on this and selects nothing for its save
        // rows.
        QVERIFY(dialog->saveChoice()->isChecked());
        QCOMPARE(dialog->saveChoice()->text(), QStringLiteral("Einstellungen speichern"));
        QCOMPARE(dialog->loadChoice()->text(), QStringLiteral("Einstellungen laden"));
        QCOMPARE(dialog->restoreChoice()->text(),
                 QStringLiteral("automatische Sicherung der Einstellungen wiederherstellen"));
        QCOMPARE(button(dialog, "okButton")->text(), QStringLiteral("OK"));
        QCOMPARE(button(dialog, "cancelButton")->text(), QStringLiteral("Abbrechen"));
        QVERIFY(qobject_cast<KVXMainWindow *>(dialog->parentWidget()));
        // The picture is written only when the variable names a folder; otherwise the test leaves
        // no file.
        const QByteArray shots = qgetenv("KVX_SHOT_DIR");
        if (!shots.isEmpty())
            QVERIFY(dialog->grab().save(QDir(QString::fromLocal8Bit(shots))
                                            .filePath(QStringLiteral("settingsexchange.png"))));
        checked = true;
    });
    QVERIFY(checked);
}

void TstSettingsExchangeDialog::choices_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("chosenFile"); // "" cancels the file dialog
    QTest::addColumn<int>("answer"); // to the question before loading
    QTest::addColumn<bool>("safetyCopies"); // a copy lies in the data folder
    QTest::addColumn<bool>("stillOpen");
    // The only box expected besides questions, or "" for none. %1 stands for the chosen path with
    // native separators.
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("language"); // stored afterwards, 0 for none
    QTest::newRow("save, file dialog cancelled") << "save"
                                                 << "" << 0 << false << true << "" << 0;
    QTest::newRow("save") << "save"
                          << "neu.sxf" << 0 << false << false << "" << 0;
    // The folder "fehlt" is never created, so the write fails and the dialog stays open.
    QTest::newRow("save into a missing folder")
        << "save"
        << "fehlt/neu.sxf" << 0 << false << true << "Die Datei %1 konnte nicht geschrieben werden."
        << 0;
    // da.sxf is queued here too, so a load that ignored the Cancel would show up as language 31.
    QTest::newRow("load, question cancelled")
        << "load"
        << "da.sxf" << int(QMessageBox::Cancel) << false << true << "" << 0;
    QTest::newRow("load, file dialog cancelled")
        << "load"
        << "" << int(QMessageBox::Ok) << false << true << "" << 0;
    QTest::newRow("load") << "load"
                          << "da.sxf" << int(QMessageBox::Ok) << false << false << "" << 31;
    QTest::newRow("load a file that is no settings file")
        << "load"
        << "brief.sxf" << int(QMessageBox::Ok) << false << true
        << "Die Datei %1 ist keine Einstellungsdatei." << 0;
    QTest::newRow("load a cut file") << "load"
                                     << "kurz.sxf" << int(QMessageBox::Ok) << false << true
                                     << "unerwartetes Dateiende in Zeile 2!" << 0;
    // The backup folder exists but holds only a subfolder, so the message must depend on copies
    // being there, not on the folder.
    QTest::newRow("restore without safety copies")
        << "restore"
        << "da.sxf" << int(QMessageBox::Ok) << false << true
        << "Es existieren keine gespeicherten Einstellungen." << 0;
    // The safety copy holds 7 and the queued da.sxf holds 31. Ending with 31 shows that the file
    // picked in the dialog is loaded, not simply the copy found.
    QTest::newRow("restore") << "restore"
                             << "da.sxf" << int(QMessageBox::Ok) << true << false << "" << 31;
}

void TstSettingsExchangeDialog::choices()
{
    QFETCH(QString, choice);
    QFETCH(QString, chosenFile);
    QFETCH(int, answer);
    QFETCH(bool, safetyCopies);
    QFETCH(bool, stillOpen);
    QFETCH(QString, message);
    QFETCH(int, language);

    // A key line is followed by its value line; loading this file stores 31 under "language".
    writeFile(m_dir->filePath(QStringLiteral("da.sxf")), "$KVX$Language\n31\n");
    writeFile(m_dir->filePath(QStringLiteral("kurz.sxf")), "$KVX$Language\n");
    writeFile(m_dir->filePath(QStringLiteral("brief.sxf")), "Sehr geehrte Damen und Herren,\n");
    // The folder is there either way, as once a new document was made.
    const QDir copies(KVXDocument::settingsBackupFolder());
    QVERIFY(QDir().mkpath(copies.filePath(QStringLiteral("new-documents"))));
    if (safetyCopies)
        writeFile(copies.filePath(QStringLiteral("WJT-Settings.01.sxf")), "$KVX$Language\n7\n");
    const QString chosen = chosenFile.isEmpty() ? QString() : m_dir->filePath(chosenFile);

    // Both recorders must exist before the dialog opens and outlive it, since their requests are
    // checked afterwards.
    KVXFileDialog::Recorder files;
    if (!chosen.isEmpty())
        files.queueAnswer(chosen);
    // Rows with answer 0 expect no question, so any box that does appear gets Ok.
    KVXMessage::Recorder boxes(QMessageBox::StandardButton(answer ? answer : QMessageBox::Ok));
    const bool open = runThroughWindow([&](KVXExchangeSettingsDialog *dialog) {
        if (choice == QLatin1String("load"))
            dialog->loadChoice()->setChecked(true);
        else if (choice == QLatin1String("restore"))
            dialog->restoreChoice()->setChecked(true);
        button(dialog, "okButton")->click();
    });
    QCOMPARE(open, stillOpen);

    QStringList texts;
    // Questions are skipped because the load rows may ask one; what remains must match the
    // expected message exactly.
    for (const KVXMessage::Request &request : boxes.requests()) {
        if (request.icon != QMessageBox::Question)
            texts << request.text;
    }
    if (message.isEmpty())
        QCOMPARE(texts, QStringList());
    else
        QCOMPARE(texts, QStringList(message.arg(QDir::toNativeSeparators(chosen))));

    if (choice == QLatin1String("save")) {
        // The file must exist only if one was chosen and the dialog closed. For "fehlt/neu.sxf" a
        // path was chosen but the dialog stays open, so the expected value is false.
        QCOMPARE(QFileInfo::exists(chosen), !chosen.isEmpty() && !stillOpen);
        if (!files.requests().isEmpty()) {
            QCOMPARE(files.requests().first().caption, QStringLiteral("Einstellungen speichern"));
            QCOMPARE(files.requests().first().filter,
                     QStringLiteral("Settings Exchange Files (*.sxf)"));
        }
    } else if (!files.requests().isEmpty()) {
        // Rows that stop before the file dialog have no request to check. Restoring starts in the
        // backup folder, loading beside the application.
        const KVXFileDialog::Request &request = files.requests().first();
        QCOMPARE(request.caption, QStringLiteral("Einstellungen laden"));
        QCOMPARE(request.start,
                 choice == QLatin1String("restore") ? KVXDocument::settingsBackupFolder()
                                                    : QCoreApplication::applicationDirPath());
    }
    QCOMPARE(CWjSettings().value(QStringLiteral("language"), 0).toInt(), language);
}

// A document save leaves a safety copy through the real writer; restoring it
// brings the settings of that moment back.
void TstSettingsExchangeDialog::safetyCopyOfASaveRestores()
{
    // One plain key and one nested key, so the round trip covers both kinds.
    CWjSettings().setValue(QStringLiteral("language"), 31);
    CWjSettings().setValue(QStringLiteral("completer_42/T/F/regIdx"), 5);
    {
        // The block ends this recorder and the document before the restore sets up its own
        // recorder.
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        KVXDocument document;
        KVX_VERIFY_OK(document.newDocument());
        QVERIFY(!KvxTest::shown(document.save(m_dir->filePath(QStringLiteral("doc.wj2")))));
        QVERIFY(!KvxTest::shown(document.close()));
    }
    // init() removed the folder, so the first copy written gets number 01.
    const QString copy
        = QDir(KVXDocument::settingsBackupFolder()).filePath(QStringLiteral("WJT-Settings.01.sxf"));
    QVERIFY(QFileInfo::exists(copy));
    // Both values are changed after the copy was made, so 31 and 5 can only come back from the
    // copy.
    CWjSettings().setValue(QStringLiteral("language"), 42);
    CWjSettings().remove(QStringLiteral("completer_42"));

    KVXFileDialog::Recorder files;
    files.queueAnswer(copy);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    const bool open = runThroughWindow([](KVXExchangeSettingsDialog *dialog) {
        dialog->restoreChoice()->setChecked(true);
        button(dialog, "okButton")->click();
    });
    QVERIFY(!open);
    QCOMPARE(CWjSettings().value(QStringLiteral("language")).toInt(), 31);
    QCOMPARE(CWjSettings().value(QStringLiteral("completer_42/T/F/regIdx")).toInt(), 5);
}

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp and not in
// a header.
KVX_TEST_MAIN_SERVICES(TstSettingsExchangeDialog, KvxTest::DocumentApp)
#include "tst_settingsexchangedialog.moc"
