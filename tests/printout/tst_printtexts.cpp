// The print texts: lookups by index, the placeholder check of an edit, texts
// shared by rows of one template, what is stored per language and read back,
// and the editor's ways out (OK, Cancel with its question, factory defaults).
#include "core/cwjsettings.h"
#include "core/kvxmessage.h"
#include "printout/cwjtexts.h"
#include "printout/kvxprinttextmodel.h"
#include "printout/kvxprinttextseditor.h"
#include "tests/common/testmain.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// Drives the one shared text model and the editor on top of it against the real settings store,
// with init() emptying the stored group before each test function and each data row. A test edits
// a cell of the shared model, directly or beneath an open editor, and looks for the effect in the
// lookups of CWjTexts. What reached the store is read either key by key or through a freshly built
// KVXPrintTextModel, which loads from the settings and so knows nothing of the shared model's
// unsaved state. Qt Test runs the slots in the order of their declaration, so their order here
// matters.
class TstPrintTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void defaultsAnswerEveryIndex();
    void editChecksPlaceholders_data();
    void editChecksPlaceholders();
    void sharedTemplateShareOneText();
    void savedTextsComeBackWithEveryRow();
    void unusableStoredTextsAreIgnored_data();
    void unusableStoredTextsAreIgnored();
    void editorOkStoresAndReopens();
    void editorCancelAsksAndRestores();
    void editorFactoryDefaults();
    // Last: the settings store does not recover within the process.
    void failedSaveIsReportedAndEditorStaysOpen();

private:
    // The model belongs to the CWjTexts singleton and is also the one the editor works on. An edit
    // made through it shows up in CWjTexts::text() at once, and it survives into the next test
    // unless init() undoes it.
    KVXPrintTextModel *model() const { return CWjTexts::instance()->model(); }
    // The number is the language set in initTestCase(). Both have to change together, or init()
    // would clear one group while the model reads and writes another.
    static QString group() { return QStringLiteral("printTexts_42"); }
    // Column 1 holds the printed text and accepts edits; column 0 holds the template and refuses
    // them.
    static QModelIndex textCell(KVXPrintTextModel *m, int row) { return m->index(row, 1); }
};

void TstPrintTexts::initTestCase()
{
    CWjSettings().setValue(QStringLiteral("language"), 42);
}

void TstPrintTexts::init()
{
    CWjSettings settings;
    // Texts left by an earlier test, or an earlier run, would otherwise be loaded in place of the
    // templates.
    settings.remove(group());
    settings.sync();
    CWjTexts::instance()->reset();
    // Hands the model its own pairs back, so the texts themselves do not change. The refused rows
    // of editChecksPlaceholders() expect isModified() to be false, so no edit of an earlier test
    // may still count as pending.
    model()->restorePairs(model()->pairs());
}

void TstPrintTexts::defaultsAnswerEveryIndex()
{
    CWjTexts *texts = CWjTexts::instance();
    // The tester checks the model's consistency on construction and again on the signals the model
    // sends; a violation counts as a failure of this test.
    QAbstractItemModelTester tester(model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(CWjTexts::count(), 76);
    QCOMPARE(model()->rowCount(), 76);
    for (int i = 0; i < 76; ++i) {
        QCOMPARE(texts->text(i), CWjTexts::templates().at(i));
        QCOMPARE(model()->headerData(i, Qt::Vertical).toInt(), i);
    }
    // The page variables come back unresolved, because text() returns the stored wording and not
    // the printed one.
    QCOMPARE(texts->text(40), QStringLiteral("Seite ${page.cur}/${page.count}"));
    QCOMPARE(texts->text(44),
             QStringLiteral("Ort") + QString(8, QLatin1Char(' ')) + QStringLiteral("Datum")
                 + QString(8, QLatin1Char(' ')) + QStringLiteral("Unterschrift Bauleitung"));
    QCOMPARE(texts->text(64), QStringLiteral("Einsatzzeiten:\n"));
    // Row 38 exists and its template is empty. It gives the same answer as the two indexes outside
    // 0 to 75 below, so an empty result does not tell a caller that the index was wrong.
    QCOMPARE(texts->text(38), QString());
    QCOMPARE(texts->text(76), QString());
    QCOMPARE(texts->text(-1), QString());
    QCOMPARE(model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Vorlage"));
    QCOMPARE(model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Druckausgabe"));
    QVERIFY(!(model()->flags(model()->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(model()->flags(textCell(model(), 0)) & Qt::ItemIsEditable);
    // The map is keyed by the template's wording, not by the row.
    QCOMPARE(printTextsMap().value(QStringLiteral("Wetter:")), QStringLiteral("Wetter:"));
}

void TstPrintTexts::editChecksPlaceholders_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // The data rows spell out the rule: the numbered placeholders of the template have to occur
    // once each, in whatever order, and no others may be added. Row 1 has the template
    // "Temperatur: %1°C", so a single %1 is required there.
    QTest::newRow("%1 kept, moved") << 1 << "%1 Grad Celsius" << true;
    QTest::newRow("%1 missing") << 1 << "Temperatur" << false;
    QTest::newRow("%1 twice") << 1 << "%1 / %1" << false;
    // The digits are read as one number, so %12 is placeholder 12 and does not count as %1
    // followed by a 2.
    QTest::newRow("%1 became %12") << 1 << "Temperatur %12" << false;
    QTest::newRow("three placeholders in another order") << 5 << "%3 Uhr: %2% und %1°C" << true;
    QTest::newRow("one of three missing") << 5 << "%1 %2" << false;
    QTest::newRow("an extra placeholder") << 0 << "Wetter %1:" << false;
    QTest::newRow("page variables are free") << 40 << "Blatt ${page.count}" << true;
    QTest::newRow("emptied text") << 0 << "" << true;
    // The second % has no digits after it and is plain text, so the single %1 still satisfies the
    // template.
    QTest::newRow("a % without digits") << 2 << "Feuchte %1 %" << true;
}

void TstPrintTexts::editChecksPlaceholders()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QAbstractItemModelTester tester(model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Takes the place of the message box, answers with OK and keeps the request, so a refused edit
    // does not block the run.
    KVXMessage::Recorder messages(QMessageBox::Ok);
    const QString before = CWjTexts::instance()->text(row);
    QCOMPARE(model()->setData(textCell(model(), row), text), accepted);
    // A refused edit leaves the old text in place, and the next check shows that it does not mark
    // the model as modified either.
    QCOMPARE(CWjTexts::instance()->text(row), accepted ? text : before);
    QCOMPARE(model()->isModified(), accepted);
    if (accepted) {
        QVERIFY(messages.requests().isEmpty());
    } else {
        QCOMPARE(messages.requests().size(), 1);
        QCOMPARE(messages.requests().first().title, QStringLiteral("Fehler in Parametern"));
        QCOMPARE(messages.lastText(),
                 QStringLiteral("Anzahl oder Format der Parameter stimmt nicht!"));
    }
    // Only the printed text is editable.
    QVERIFY(!model()->setData(model()->index(row, 0), text));
}

void TstPrintTexts::sharedTemplateShareOneText()
{
    // Rows 10, 17, 74 and 75 have the same template "(siehe Fotos)", so an edit in one of them has
    // to appear in the other three, in the lookup as well as in the cell.
    QVERIFY(model()->setData(textCell(model(), 17), QStringLiteral("(Fotos)")));
    for (int index : { 10, 17, 74, 75 }) {
        QCOMPARE(CWjTexts::instance()->text(index), QStringLiteral("(Fotos)"));
        QCOMPARE(model()->data(textCell(model(), index)).toString(), QStringLiteral("(Fotos)"));
    }
    QVERIFY(model()->setData(textCell(model(), 55), QStringLiteral("%1 h")));
    QCOMPARE(CWjTexts::instance()->text(49), QStringLiteral("%1 h"));
    QCOMPARE(printTextsMap().value(QStringLiteral("(siehe Fotos)")), QStringLiteral("(Fotos)"));
    // Row 19 has a different template and must not be touched by the two edits above.
    QCOMPARE(CWjTexts::instance()->text(19), QStringLiteral("Zusatzleistungen:"));
}

void TstPrintTexts::savedTextsComeBackWithEveryRow()
{
    // Rows 19 and 20 share a template. The edit goes in through row 20 and is looked for in row 19
    // after reloading.
    QVERIFY(model()->setData(textCell(model(), 20), QStringLiteral("Nachträge:")));
    QVERIFY(model()->setData(textCell(model(), 1), QStringLiteral("%1 Grad")));
    QVERIFY(model()->saveTexts());
    QVERIFY(!model()->isModified());

    CWjSettings settings;
    settings.beginGroup(group());
    QCOMPARE(settings.value(QStringLiteral("version")).toInt(), 3);
    // Two cells were edited, yet the store holds an entry for each of the 76 rows, unchanged and
    // shared ones included.
    QCOMPARE(settings.beginReadArray(QStringLiteral("values")), 76);
    // setArrayIndex() counts from 0, so this is row 1, the temperature.
    settings.setArrayIndex(1);
    QCOMPARE(settings.value(QStringLiteral("centry")).toString(),
             QStringLiteral("Temperatur: %1°C"));
    QCOMPARE(settings.value(QStringLiteral("transEntry")).toString(), QStringLiteral("%1 Grad"));
    settings.endArray();
    settings.endGroup();

    // A second model has to get its texts from the settings; asking the shared one would only show
    // what is still in memory.
    KVXPrintTextModel reloaded(CWjTexts::templates());
    QCOMPARE(reloaded.rowCount(), 76);
    QCOMPARE(reloaded.printText(19), QStringLiteral("Nachträge:"));
    QCOMPARE(reloaded.printText(20), QStringLiteral("Nachträge:"));
    QCOMPARE(reloaded.data(reloaded.index(20, 1)).toString(), QStringLiteral("Nachträge:"));
    QCOMPARE(reloaded.printText(1), QStringLiteral("%1 Grad"));
    QCOMPARE(reloaded.printText(0), QStringLiteral("Wetter:"));
}

void TstPrintTexts::unusableStoredTextsAreIgnored_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("expected0");
    QTest::newRow("older version") << 2 << "Wetter:"
                                   << "Wetter:";
    QTest::newRow("template of another language") << 3 << "Weather:"
                                                  << "Wetter:";
    // The counterpart of the two rows above: with the same stored entries but a matching version
    // and template, the text is taken over. Without it, a loader that ignored everything would
    // pass.
    QTest::newRow("current version and template") << 3 << "Wetter:"
                                                  << "Klima:";
}

void TstPrintTexts::unusableStoredTextsAreIgnored()
{
    QFETCH(int, version);
    QFETCH(QString, templateText);
    QFETCH(QString, expected0);
    {
        // The block ends the life of this settings object, which writes its pending values, before
        // the model below reads them.
        CWjSettings settings;
        settings.beginGroup(group());
        settings.setValue(QStringLiteral("version"), version);
        settings.beginWriteArray(QStringLiteral("values"), 2);
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("centry"), templateText);
        settings.setValue(QStringLiteral("transEntry"), QStringLiteral("Klima:"));
        settings.setArrayIndex(1);
        // The second entry repeats the template of the first with another text. The last data row
        // expects "Klima:", so this entry must not replace the first one.
        settings.setValue(QStringLiteral("centry"), templateText);
        settings.setValue(QStringLiteral("transEntry"), QStringLiteral("zweites"));
        settings.endArray();
        settings.endGroup();
    }
    KVXPrintTextModel loaded(CWjTexts::templates());
    QCOMPARE(loaded.rowCount(), 76);
    QCOMPARE(loaded.printText(0), expected0);
    // The store holds two entries for 76 rows; a row without an entry keeps its template.
    QCOMPARE(loaded.printText(6), QStringLiteral("Anwesende:"));
}

void TstPrintTexts::failedSaveIsReportedAndEditorStaysOpen()
{
    // A folder where the settings file belongs makes every write fail.
    const QString file = CWjSettings().fileName();
    const QString moved = file + QStringLiteral(".aside");
    // The settings file has to exist for this; initTestCase() wrote the language to it.
    QVERIFY(QFile::rename(file, moved));
    QVERIFY(QDir().mkdir(file));
    KVXMessage::Recorder messages(QMessageBox::Ok);
    // The outcome is kept and checked after the clean-up. A failing QVERIFY leaves the function at
    // once, and the folder would then stay where the settings file belongs.
    bool stayedOpen = false;
    {
        KVXPrintTextsEditor editor;
        editor.show();
        QVERIFY(model()->setData(textCell(model(), 0), QStringLiteral("Klima:")));
        editor.findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
        stayedOpen = editor.isVisible();
        editor.hide();
    }
    // The folder has to go first, because QFile::rename() does not replace something that already
    // has the new name.
    QDir().rmdir(file);
    QVERIFY(QFile::rename(moved, file));
    QVERIFY(stayedOpen);
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.requests().first().icon, QMessageBox::Critical);
}

void TstPrintTexts::editorOkStoresAndReopens()
{
    {
        KVXPrintTextsEditor editor;
        QCOMPARE(editor.windowTitle(), QStringLiteral("Drucktexte ändern"));
        QCOMPARE(editor.tableView()->model()->rowCount(), 76);
        editor.show();
        // The edit goes to the shared model while the editor is open, which is the same as typing
        // into its table.
        QVERIFY(model()->setData(textCell(model(), 12), QStringLiteral("Störungen:")));
        editor.findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }
    CWjSettings settings;
    QCOMPARE(settings.value(group() + QStringLiteral("/version")).toInt(), 3);
    // QSettings keeps the length of an array under the key "size".
    QCOMPARE(settings.value(group() + QStringLiteral("/values/size")).toInt(), 76);
    QCOMPARE(CWjTexts::instance()->text(12), QStringLiteral("Störungen:"));
    KVXPrintTextModel reopened(CWjTexts::templates());
    QCOMPARE(reopened.rowCount(), 76);
    QCOMPARE(reopened.printText(12), QStringLiteral("Störungen:"));
}

void TstPrintTexts::editorCancelAsksAndRestores()
{
    KVXMessage::Recorder messages;
    KVXPrintTextsEditor editor;
    editor.show();
    QVERIFY(model()->setData(textCell(model(), 13), QStringLiteral("Übernahmen:")));
    QPushButton *cancel = editor.findChild<QPushButton *>(QStringLiteral("pushButtonCancel"));

    // Abort means back to the editor: the window stays open and the edit stays in the shared
    // model.
    messages.setAnswer(QMessageBox::Abort);
    cancel->click();
    QVERIFY(editor.isVisible());
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.requests().first().title, QStringLiteral("Änderungen verwerfen"));
    QCOMPARE(CWjTexts::instance()->text(13), QStringLiteral("Übernahmen:"));

    // OK confirms the loss: the dialog ends as rejected, row 13 returns to its template and
    // nothing is written to the store.
    messages.setAnswer(QMessageBox::Ok);
    cancel->click();
    QVERIFY(!editor.isVisible());
    QCOMPARE(editor.result(), int(QDialog::Rejected));
    QCOMPARE(CWjTexts::instance()->text(13), QStringLiteral("Abnahmen:"));
    QVERIFY(!model()->isModified());
    QVERIFY(!CWjSettings().contains(group() + QStringLiteral("/version")));
}

void TstPrintTexts::editorFactoryDefaults()
{
    // A text that differs from the template is stored first. Only then can "as the editor found
    // them" be told apart from the factory defaults.
    QVERIFY(model()->setData(textCell(model(), 0), QStringLiteral("Klima:")));
    QVERIFY(model()->saveTexts());
    {
        // Defaults, then Escape: the texts stay as the editor found them.
        KVXPrintTextsEditor editor;
        editor.show();
        editor.findChild<QAbstractButton *>(QStringLiteral("pb_factoryDefaults"))->click();
        // The defaults reach the shared model as soon as the button is clicked, before OK, so
        // rejecting the dialog has to put the earlier texts back.
        QCOMPARE(CWjTexts::instance()->text(0), QStringLiteral("Wetter:"));
        editor.reject();
    }
    QCOMPARE(CWjTexts::instance()->text(0), QStringLiteral("Klima:"));
    {
        KVXPrintTextsEditor editor;
        editor.show();
        editor.findChild<QAbstractButton *>(QStringLiteral("pb_factoryDefaults"))->click();
        editor.findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
    }
    KVXPrintTextModel stored(CWjTexts::templates());
    for (int i = 0; i < 76; ++i)
        QCOMPARE(stored.data(stored.index(i, 1)).toString(), CWjTexts::templates().at(i));
    // Accepting the defaults writes a full set of 76 entries again and does not empty the group.
    QCOMPARE(CWjSettings().value(group() + QStringLiteral("/values/size")).toInt(), 76);
}

KVX_TEST_MAIN(TstPrintTexts, KvxTest::DocumentApp)
#include "tst_printtexts.moc"
