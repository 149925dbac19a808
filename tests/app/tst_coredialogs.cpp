// The small core dialogs driven through their buttons: file exists, file
// size, file-size settings and the printout font dialog with its samples.
#include "app/cwjconfigdialog.h"
#include "app/kvxfilesizeconfigdialog.h"
#include "app/kvxfilesizedialog.h"
#include "core/cwjconfig.h"
#include "core/kvxfileexistsdialog.h"
#include "core/kvxfonts.h"
#include "printout/cwjtextdemo.h"
#include "tests/common/testmain.h"
#include "tests/common/whenmodal.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
using KvxTest::buttonWithText;
using KvxTest::whenModal;
} // namespace

// Each dialog runs its real modal loop: a test hands whenModal() a callback that sets boxes and
// presses buttons, then calls exec(), and afterwards compares the result, the getters and what
// QSettings and CWjConfig hold. The callback has to be handed over before exec(), which returns
// only once the dialog is closed. Tests with a _data() partner run once per row, and init()
// empties the settings before each run. The shared CWjConfig instance lives on between tests, so
// tests that need certain fonts in it set them or call readSettings(). The last tests check the
// sample field by itself and the room the texts get.
class TstCoreDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so no stored threshold or
    // font reaches the next row.
    void init() { QSettings().clear(); }
    void fileExistsTexts();
    void fileExistsAnswers_data();
    void fileExistsAnswers();
    void fileSizeAnswers_data();
    void fileSizeAnswers();
    void fileSizeThreshold_data();
    void fileSizeThreshold();
    void fileSizeConfig_data();
    void fileSizeConfig();
    void fileSizeConfigRange();
    void fontDialogCancelStoresNothing();
    void fontDialogDefaultsThenOk();
    void fontDialogChoosesFont_data();
    void fontDialogChoosesFont();
    void fontDialogWidth();
    void fontDialogOpensOnStoredFont_data();
    void fontDialogOpensOnStoredFont();
    void textDemoShowsNoSelection();
    void textsShowInFull_data();
    void textsShowInFull();
};

// Empty title and message fall back to the built-in German texts, given ones are shown as they
// are.
void TstCoreDialogs::fileExistsTexts()
{
    KVXFileExistsDialog plain(nullptr, QString(), QString());
    QCOMPARE(plain.windowTitle(), QStringLiteral("Datei existiert"));
    QCOMPARE(
        plain.findChild<QLabel *>(QStringLiteral("labelMessage"))->text(),
        QStringLiteral(
            "Es existiert bereits eine Datei mit diesem Namen.\nMöchten Sie die Datei ersetzen?"));
    // Before any answer the choice counts for one file only.
    QVERIFY(!plain.forAll());

    KVXFileExistsDialog given(nullptr, QStringLiteral("Bilder Export"), QStringLiteral("Datei x"));
    QCOMPARE(given.windowTitle(), QStringLiteral("Bilder Export"));
    QCOMPARE(given.findChild<QLabel *>(QStringLiteral("labelMessage"))->text(),
             QStringLiteral("Datei x"));
    // Without the close button in the title bar the dialog is answered by its buttons or by
    // Escape.
    QVERIFY(!(given.windowFlags() & Qt::WindowCloseButtonHint));
}

// Result 1 means replace, 0 means keep.
void TstCoreDialogs::fileExistsAnswers_data()
{
    QTest::addColumn<QString>("button"); // "" presses Escape
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("forAll");

    QTest::newRow("replace") << "pushButtonReplaceFile" << false << 1 << false;
    QTest::newRow("replace for all") << "pushButtonReplaceFile" << true << 1 << true;
    QTest::newRow("keep for all") << "pushButtonKeepFile" << true << 0 << true;
    // Escape gives the same 0 as keeping the file, but the ticked box is dropped: forAll() stays
    // false, so the answer does not spread to further files. "keep for all" returns 0 with
    // forAll() true.
    QTest::newRow("Escape with box ticked") << "" << true << 0 << false;
}

// The box is set first and the button pressed second, because either button ends exec() and with
// it the chance to tick.
void TstCoreDialogs::fileExistsAnswers()
{
    QFETCH(QString, button);
    QFETCH(bool, ticked);
    QFETCH(int, result);
    QFETCH(bool, forAll);

    KVXFileExistsDialog dialog(nullptr, QString(), QString());
    whenModal([&](QWidget *modal) {
        modal->findChild<QCheckBox *>(QStringLiteral("checkBoxForAll"))->setChecked(ticked);
        if (button.isEmpty())
            QTest::keyClick(modal, Qt::Key_Escape);
        else
            QTest::mouseClick(modal->findChild<QPushButton *>(button), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), result);
    QCOMPARE(dialog.forAll(), forAll);
}

// "Abbrechen" and closing the window both return 0 and are not confirmed. They differ in the
// ticked box: "Abbrechen" keeps it as the wish not to be asked again, closing the window discards
// it.
void TstCoreDialogs::fileSizeAnswers_data()
{
    QTest::addColumn<QString>("button"); // "close" closes the window
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("dontShowAgain");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("OK") << "OK" << false << 1 << false << true;
    QTest::newRow("OK ticked") << "OK" << true << 1 << true << true;
    QTest::newRow("Abbrechen ticked") << "Abbrechen" << true << 0 << true << false;
    QTest::newRow("closed ticked") << "close" << true << 0 << false << false;
    // Escape is "Abbrechen", the ticked box included.
    QTest::newRow("Escape ticked") << "Escape" << true << 0 << true << false;
}

// The rows tell three ways out apart by two getters besides the result: dontShowAgain() and
// wasConfirmed().
void TstCoreDialogs::fileSizeAnswers()
{
    QFETCH(QString, button);
    QFETCH(bool, ticked);
    QFETCH(int, result);
    QFETCH(bool, dontShowAgain);
    QFETCH(bool, confirmed);

    KVXFileSizeDialog dialog(nullptr, QStringLiteral("Diese Datei hat eine Größe von 101 MB."));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Datei-Information"));
    whenModal([&](QWidget *modal) {
        // Found by type alone, which relies on the dialog having a single check box.
        modal->findChild<QCheckBox *>()->setChecked(ticked);
        if (button == QLatin1String("close"))
            modal->close();
        else if (button == QLatin1String("Escape"))
            QTest::keyClick(modal, Qt::Key_Escape);
        else
            QTest::mouseClick(buttonWithText(modal, button), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), result);
    QCOMPARE(dialog.dontShowAgain(), dontShowAgain);
    QCOMPARE(dialog.wasConfirmed(), confirmed);
}

// A megabyte here is 1,024,000 bytes, cut down to whole numbers, and the warning comes only when
// that number is greater than the threshold.
void TstCoreDialogs::fileSizeThreshold_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<qint64>("megabytes");
    QTest::addColumn<bool>("warn");

    QTest::newRow("101 x 1,024,000") << Q_INT64_C(103424000) << 100 << Q_INT64_C(101) << true;
    // 103,423,999 / 1,024,000 is cut to 100, and 100 does not exceed 100. One byte more makes 101
    // and warns.
    QTest::newRow("one byte less") << Q_INT64_C(103423999) << 100 << Q_INT64_C(100) << false;
    // Threshold 0 does not mean "warn for every file": below 1,024,000 bytes the size counts as 0,
    // which is not above 0.
    QTest::newRow("threshold 0, below 1 MB") << Q_INT64_C(1023999) << 0 << Q_INT64_C(0) << false;
    QTest::newRow("threshold 0, 1 MB") << Q_INT64_C(1024000) << 0 << Q_INT64_C(1) << true;
    // Cut to 32 bits, 5,000,000,000 would become 705,032,704, or 688 MB, and the warning at 2000
    // would be missed.
    QTest::newRow("beyond 32 bits") << Q_INT64_C(5000000000) << 2000 << Q_INT64_C(4882) << true;
}

void TstCoreDialogs::fileSizeThreshold()
{
    QFETCH(qint64, bytes);
    QFETCH(int, threshold);
    QFETCH(qint64, megabytes);
    QFETCH(bool, warn);
    QCOMPARE(KVXFileSizeDialog::sizeInMegabytes(bytes), megabytes);
    QCOMPARE(KVXFileSizeDialog::exceedsThreshold(bytes, threshold), warn);
}

// An invalid QVariant stands for a key that is not in the settings, both before the dialog
// ("stored") and after it ("after"). "shown" is the number the spin box starts with.
void TstCoreDialogs::fileSizeConfig_data()
{
    QTest::addColumn<QVariant>("stored");
    // "default", "value:N", then "OK" or "Abbrechen"; "typed:N" types N and presses Enter
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QVariant>("after");

    QTest::newRow("absent shows 100, Abbrechen writes nothing")
        << QVariant() << QStringList { "Abbrechen" } << 100 << QVariant();
    // "Standardeinstellung" changes only the spin box. The stored 250 is replaced by 100 in the
    // next row, where OK follows.
    QTest::newRow("default then Abbrechen keeps 250")
        << QVariant(250) << QStringList { "default", "Abbrechen" } << 250 << QVariant(250);
    QTest::newRow("default then OK writes 100")
        << QVariant(250) << QStringList { "default", "OK" } << 250 << QVariant(100);
    // 1234 is no multiple of the step of 10, so this also shows that the value is not rounded to a
    // step.
    QTest::newRow("typed value stored unchanged")
        << QVariant(100) << QStringList { "value:1234", "OK" } << 100 << QVariant(1234);
    QTest::newRow("typed value and Enter stores it")
        << QVariant(100) << QStringList { "typed:250" } << 100 << QVariant(250);
    // Pressing OK on a text that is no number replaces it with the 100 that was shown.
    QTest::newRow("no number reads as the default")
        << QVariant(QStringLiteral("viel")) << QStringList { "OK" } << 100 << QVariant(100);
    // The number in front is not picked out: 50 would be a valid threshold, yet 100 is shown.
    // "Abbrechen" leaves the text in place.
    QTest::newRow("number with a word reads as the default")
        << QVariant(QStringLiteral("50 MB")) << QStringList { "Abbrechen" } << 100
        << QVariant(QStringLiteral("50 MB"));
    // A QVariant made from an empty QString is still valid, so the key does get written here,
    // unlike in the first row.
    QTest::newRow("empty reads as the default")
        << QVariant(QString()) << QStringList { "Abbrechen" } << 100 << QVariant(QString());
    // Edited by hand outside the spin box's range: shown, and warned by,
    // as the nearest value the dialog can hold.
    QTest::newRow("negative reads as 0")
        << QVariant(-5) << QStringList { "Abbrechen" } << 0 << QVariant(-5);
    QTest::newRow("above the range reads as 2000")
        << QVariant(99999) << QStringList { "Abbrechen" } << 2000 << QVariant(99999);
}

// Stores the row's value, opens the dialog, carries out the steps in order and reads the settings
// again. The last step of a row has to close the dialog, or exec() would not return.
void TstCoreDialogs::fileSizeConfig()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, steps);
    QFETCH(int, shown);
    QFETCH(QVariant, after);

    if (stored.isValid())
        QSettings().setValue(QStringLiteral("file/FileSize"), stored);
    // The threshold the warning at open uses is the one the dialog shows.
    QCOMPARE(KVXFileSizeConfigDialog::storedFileSize(), shown);
    KVXFileSizeConfigDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Einstellungen Stammdaten Export"));
    // Lies outside the spin box's range of 0 to 2000, so a callback that never ran cannot pass as
    // a value seen.
    int seen = -1;
    whenModal([&](QWidget *modal) {
        auto *spin = modal->findChild<QSpinBox *>();
        // Read before the first step, since the steps change it.
        seen = spin->value();
        for (const QString &step : steps) {
            if (step == QLatin1String("default"))
                QTest::mouseClick(buttonWithText(modal, QStringLiteral("Standardeinstellung")),
                                  Qt::LeftButton);
            else if (step.startsWith(QLatin1String("value:")))
                spin->setValue(step.mid(6).toInt());
            else if (step.startsWith(QLatin1String("typed:"))) {
                spin->setFocus();
                // With the old number selected, the typed digits replace it. Otherwise 250 would
                // be added to the 100 already there.
                spin->selectAll();
                QTest::keyClicks(spin, step.mid(6));
                QTest::keyClick(spin, Qt::Key_Return);
                // Fail rather than hang when Enter does not close the dialog.
                QTimer::singleShot(500, modal, [modal]() {
                    // The rejected dialog stores nothing, so the row then fails on 100 where 250
                    // is expected. The timer is bound to the dialog and lapses if the dialog is
                    // destroyed first.
                    if (modal->isVisible())
                        static_cast<QDialog *>(modal)->reject();
                });
            } else
                QTest::mouseClick(buttonWithText(modal, step), Qt::LeftButton);
        }
    });
    dialog.exec();
    QCOMPARE(seen, shown);
    const QVariant value = QSettings().value(QStringLiteral("file/FileSize"));
    // Compared before the numbers, because toInt() gives 0 for a missing key as well as for a
    // stored 0.
    QCOMPARE(value.isValid(), after.isValid());
    // Texts such as "50 MB" turn into 0 on both sides. Had "Abbrechen" written the default, 100
    // would stand against 0.
    if (after.isValid())
        QCOMPARE(value.toInt(), after.toInt());
}

// These bounds are the ones storedFileSize() keeps to for values edited by hand: -5 reads as 0 and
// 99999 as 2000.
void TstCoreDialogs::fileSizeConfigRange()
{
    KVXFileSizeConfigDialog dialog;
    auto *spin = dialog.findChild<QSpinBox *>();
    QCOMPARE(spin->minimum(), 0);
    QCOMPARE(spin->maximum(), 2000);
    QCOMPARE(spin->singleStep(), 10);
    // QSpinBox pulls a value beyond its range back to the nearest bound.
    spin->setValue(2001);
    QCOMPARE(spin->value(), 2000);
    spin->setValue(100);
    spin->stepUp();
    QCOMPARE(spin->value(), 110);
}

void TstCoreDialogs::fontDialogCancelStoresNothing()
{
    CWjConfig *config = CWjConfig::instance();
    const QFont before = config->headerFont();
    // With the group emptied here, any key found in it at the end was written while the dialog was
    // in use.
    QSettings().remove(QStringLiteral("Printout"));

    CWjConfigDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Schriftarten ändern"));
    QCOMPARE(dialog.headerSample()->font().toString(), before.toString());
    whenModal([](QWidget *modal) {
        // Changes the sample directly, without a font dialog. "Abbrechen" must carry this font
        // neither into CWjConfig nor into the settings.
        static_cast<CWjConfigDialog *>(modal)->headerSample()->setFont(
            QFont(QStringLiteral("DejaVu Serif"), 30));
        QTest::mouseClick(buttonWithText(modal, QStringLiteral("&Abbrechen")), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(config->headerFont().toString(), before.toString());
    QSettings settings;
    settings.beginGroup(QStringLiteral("Printout"));
    QVERIFY(settings.childKeys().isEmpty());
}

// "Standardeinstellungen" leaves the dialog open, and the OK after it brings the default fonts
// into CWjConfig and the settings.
void TstCoreDialogs::fontDialogDefaultsThenOk()
{
    CWjConfig *config = CWjConfig::instance();
    // One conspicuous font for all four roles, so that a role the button passed over would still
    // show it.
    QFont odd(QStringLiteral("DejaVu Serif"), 21);
    odd.setBold(true);
    config->setHeaderFont(odd);
    config->setTitleFont(odd);
    config->setContentsFont(odd);
    config->setFooterFont(odd);
    // Read after the four setters, so that it is the size the dialog starts from.
    const qreal smallSize = config->smallFooterFont().pointSizeF();

    CWjConfigDialog dialog;
    whenModal([](QWidget *modal) {
        QTest::mouseClick(buttonWithText(modal, QStringLiteral("&Standardeinstellungen")),
                          Qt::LeftButton);
        QTest::mouseClick(buttonWithText(modal, QStringLiteral("&OK")), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(config->headerFont().toString(), config->defaultHeaderFont().toString());
    QCOMPARE(config->titleFont().toString(), config->defaultTitleFont().toString());
    QCOMPARE(config->contentsFont().toString(), config->defaultContentsFont().toString());
    QCOMPARE(config->footerFont().toString(), config->defaultFooterFont().toString());
    // The small footer follows the body font but keeps its size.
    QCOMPARE(config->smallFooterFont().family(), config->defaultContentsFont().family());
    // The body font passes on its family but not its weight.
    QCOMPARE(config->smallFooterFont().weight(), int(QFont::Normal));
    QCOMPARE(config->smallFooterFont().pointSizeF(), smallSize);

    QSettings settings;
    QFont stored;
    // fromString() returns false for a text that is no font description, so a missing key fails
    // here.
    QVERIFY(stored.fromString(settings.value(QStringLiteral("Printout/Kopfzeile")).toString()));
    QCOMPARE(stored.toString(), config->defaultHeaderFont().toString());
    // OK stores the page margins of the group along with the fonts.
    QVERIFY(settings.contains(QStringLiteral("Printout/Left Margin")));
}

void TstCoreDialogs::fontDialogChoosesFont_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("changed");

    QTest::newRow("Kopfzeile chosen") << "Kopfzeile" << true << true;
    QTest::newRow("Fußzeile chosen") << "Fußzeile" << true << true;
    QTest::newRow("font dialog cancelled") << "Überschriften" << false << false;
}

// Two modal dialogs are nested here: the button in the outer one opens the font dialog. Exactly
// the sample belonging to that button may change, and none if the font dialog is cancelled.
void TstCoreDialogs::fontDialogChoosesFont()
{
    QFETCH(QString, button);
    QFETCH(bool, accept);
    QFETCH(bool, changed);

    CWjConfigDialog dialog;
    const QList<CWjTextDemo *> samples { dialog.headerSample(), dialog.titleSample(),
                                         dialog.contentsSample(), dialog.footerSample() };
    // Same order as the samples, since both lists are compared by index below.
    QList<QFont> before;
    for (CWjTextDemo *sample : samples)
        before << sample->font();

    QFont chosen(QStringLiteral("DejaVu Sans Mono"), 13);
    QString fontDialogTitle;
    whenModal([&](QWidget *modal) {
        // Set up before the click on the button, because that click does not return until the font
        // dialog is closed.
        whenModal([&](QWidget *fontDialog) {
            auto *dialogWidget = qobject_cast<QFontDialog *>(fontDialog);
            QVERIFY(dialogWidget);
            fontDialogTitle = fontDialog->windowTitle();
            dialogWidget->setCurrentFont(chosen);
            // Read back because the font dialog may settle on a slightly different font than the
            // one handed to it, and the sample receives the dialog's version.
            chosen = dialogWidget->currentFont();
            if (accept)
                dialogWidget->accept();
            else
                dialogWidget->reject();
        });
        QTest::mouseClick(buttonWithText(modal, button), Qt::LeftButton);
        // Ends the outer dialog without storing anything. The samples keep their new font, which
        // is what gets compared afterwards.
        QTest::mouseClick(buttonWithText(modal, QStringLiteral("&Abbrechen")), Qt::LeftButton);
    });
    dialog.exec();
    // The font dialog carries the button's text as its title. The text also stays empty if no font
    // dialog came up.
    QCOMPARE(fontDialogTitle, button);

    int changedSamples = 0;
    for (int i = 0; i < samples.size(); ++i) {
        if (samples.at(i)->font().toString() != before.at(i).toString()) {
            ++changedSamples;
            QCOMPARE(samples.at(i)->font().toString(), chosen.toString());
        }
    }
    // Counting also catches a font that reached a second sample.
    QCOMPARE(changedSamples, changed ? 1 : 0);
}

void TstCoreDialogs::fontDialogWidth()
{
    CWjConfigDialog dialog;
    dialog.show();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The offscreen screen is small: the dialog cannot shrink below its layout.
    QCOMPARE(dialog.width(), qMax(available.width() * 35 / 100, dialog.minimumSizeHint().width()));
    // Centred across the available width: with 1920 pixels and no larger minimum, the dialog is
    // 672 wide and starts at 624.
    QCOMPARE(dialog.pos().x(), (available.width() - dialog.width()) / 2);
}

// Each font is given in the text form of QFont::toString(): family, point size, pixel size, style
// hint, weight, italic and further flags. Weight 75 is bold, 50 normal.
void TstCoreDialogs::fontDialogOpensOnStoredFont_data()
{
    QTest::addColumn<QStringList>("stored"); // header, title, contents, footer, small footer
    QTest::addColumn<int>("headerSize"); // chosen in the font dialog; 0: unchanged
    QTest::addColumn<QString>("storedHeader"); // afterwards; empty: as before

    const QStringList defaults { CWjConfig::DefaultHeaderFontText, CWjConfig::DefaultTitleFontText,
                                 CWjConfig::DefaultContentsFontText,
                                 CWjConfig::DefaultFooterFontText,
                                 CWjConfig::DefaultSmallFooterFontText };
    // Sizes 12, 20, 8 and 6 and four different mixes of bold and italic, so that a button opening
    // on another role's font is noticed.
    const QStringList own { "Arial,12,-1,5,75,1,0,0,0,0", "Arial,20,-1,5,50,1,0,0,0,0",
                            "Arial,8,-1,5,75,0,0,0,0,0", "Arial,6,-1,5,50,0,0,0,0,0",
                            "Arial,4,-1,5,75,0,0,0,0,0" };
    QTest::newRow("stored defaults, with their blanks") << defaults << 0 << "";
    QTest::newRow("own bold and italic fonts") << own << 0 << "";
    // The font dialog returns the substitute family at 14 points, yet "Arial" has to be stored:
    // only what the user changed is taken over, here 14 in place of the old size.
    QTest::newRow("only the size changed: Arial stays")
        << defaults << 14 << "Arial,14,-1,5,75,0,0,0,0,0";
}

// The font dialog does not know the substitution of Arial: it must open on
// the family Arial is drawn with, at the stored size and style, and an OK
// without a change must leave every stored font as it was, byte for byte.
void TstCoreDialogs::fontDialogOpensOnStoredFont()
{
    QFETCH(QStringList, stored);
    QFETCH(int, headerSize);
    QFETCH(QString, storedHeader);

    // Same order as the "stored" column. The first four also match the buttons below, while the
    // small footer has no button.
    const QStringList keys { "Printout/Kopfzeile", "Printout/Überschriften", "Printout/Normaltext",
                             "Printout/Fußzeile", "Printout/Fußzeile klein" };
    CWjConfig *config = CWjConfig::instance();
    {
        QSettings settings;
        settings.clear();
        for (int i = 0; i < keys.size(); ++i)
            settings.setValue(keys.at(i), stored.at(i));
    }
    // Loads the row's fonts into the shared instance and writes everything back. The file then
    // already holds the other keys that writeSettings() adds, and a later difference can only come
    // from the dialog.
    config->readSettings();
    config->writeSettings();
    // QSettings may hold changes in memory for a while, and the comparison reads the file itself.
    QSettings().sync();
    auto settingsBytes = [] {
        QFile file(QSettings().fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = settingsBytes();
    // An unreadable file gives empty bytes, and two empty results would pass as equal.
    QVERIFY(!before.isEmpty());

    const QString substitute = KVXFonts::usedFamily(QFont(QStringLiteral("Arial")));
    // If Arial were drawn as itself, opening on the right family would prove nothing.
    QVERIFY(substitute != QLatin1String("Arial"));
    QStringList opened;
    CWjConfigDialog dialog;
    const QStringList buttons { "Kopfzeile", "Überschriften", "Normaltext", "Fußzeile" };
    whenModal([&](QWidget *modal) {
        for (int i = 0; i < buttons.size(); ++i) {
            whenModal([&, i](QWidget *fontDialog) {
                auto *fonts = qobject_cast<QFontDialog *>(fontDialog);
                QFont current = fonts->currentFont();
                QFont wanted;
                wanted.fromString(stored.at(i));
                // Compared with the text from the row rather than with CWjConfig, so an error in
                // reading the settings shows up too. A button is noted only if family, size and
                // style all fit.
                if (current.family() == substitute && current.pointSize() == wanted.pointSize()
                    && current.bold() == wanted.bold() && current.italic() == wanted.italic())
                    opened << buttons.at(i);
                if (i == 0 && headerSize > 0) {
                    // Only the size is touched; the family stays the substitute the dialog opened
                    // on.
                    current.setPointSize(headerSize);
                    fonts->setCurrentFont(current);
                }
                fonts->accept();
            });
            QTest::mouseClick(buttonWithText(modal, buttons.at(i)), Qt::LeftButton);
        }
        QTest::mouseClick(buttonWithText(modal, QStringLiteral("&OK")), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // Holds only if all four font dialogs opened on the right font, in the order of the buttons.
    QCOMPARE(opened, buttons);

    QSettings().sync();
    if (storedHeader.isEmpty()) {
        QCOMPARE(settingsBytes(), before);
    } else {
        QSettings settings;
        QCOMPARE(settings.value(keys.at(0)).toString(), storedHeader);
        // Runs over the small footer too, which must not move when only the header changed.
        for (int i = 1; i < keys.size(); ++i)
            QCOMPARE(settings.value(keys.at(i)).toString(), stored.at(i));
    }
}

// The sample is a line edit that should look like plain text: neither code nor mouse may leave a
// selection in it, and a click must not give it the focus.
void TstCoreDialogs::textDemoShowsNoSelection()
{
    CWjTextDemo demo(QStringLiteral("Beispiel Normaltext"));
    demo.show();
    QVERIFY(demo.isReadOnly());
    QCOMPARE(demo.focusPolicy(), Qt::NoFocus);
    demo.setSelection(0, 5);
    QVERIFY(!demo.hasSelectedText());
    // Drags from just inside the left edge to just inside the right one, which would mark the text
    // in an ordinary line edit.
    QTest::mousePress(&demo, Qt::LeftButton, Qt::NoModifier, QPoint(2, demo.height() / 2));
    QTest::mouseMove(&demo, QPoint(demo.width() - 2, demo.height() / 2));
    QTest::mouseRelease(&demo, Qt::LeftButton, Qt::NoModifier,
                        QPoint(demo.width() - 2, demo.height() / 2));
    QVERIFY(!demo.hasSelectedText());
    QVERIFY(!demo.hasFocus());
}

void TstCoreDialogs::textsShowInFull_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("file exists") << "exists";
    QTest::newRow("file exists, long message") << "exists long";
    QTest::newRow("file size") << "size";
    QTest::newRow("file-size settings") << "size config";
    QTest::newRow("printout fonts") << "fonts";
}

// No label or button of the dialogs may be narrower than its text.
void TstCoreDialogs::textsShowInFull()
{
    QFETCH(QString, dialog);
    std::unique_ptr<QDialog> shown;
    if (dialog == QLatin1String("exists")) {
        shown.reset(new KVXFileExistsDialog(nullptr, QString(), QString()));
    } else if (dialog == QLatin1String("exists long")) {
        // The long path in the second line has few places to break, which puts the width of the
        // label to the test.
        shown.reset(new KVXFileExistsDialog(
            nullptr, QStringLiteral("Bilder Export"),
            QStringLiteral("Es existiert bereits eine Datei\n/home/bauleiter/Bilder/Export/"
                           "Baustelle Nordring/Foto 0012.jpg\nim Zielordner.\nMöchten Sie die "
                           "Datei ersetzen?")));
    } else if (dialog == QLatin1String("size")) {
        shown.reset(new KVXFileSizeDialog(
            nullptr,
            QStringLiteral("Diese Datei hat eine Größe von 101 MB.\nSie können eine "
                           "Folgedatei anlegen, indem Sie die Stammdaten exportieren.")));
    } else if (dialog == QLatin1String("size config")) {
        shown.reset(new KVXFileSizeConfigDialog);
    } else {
        shown.reset(new CWjConfigDialog);
    }
    shown->show();
    // The layout gives the widgets their final sizes when the dialog is shown, so measuring has to
    // wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));

    const auto labels = shown->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        QVERIFY2(label->height() >= label->sizeHint().height(), qPrintable(label->text()));
    }
    // QAbstractButton takes in the check boxes as well as the push buttons.
    const auto buttons = shown->findChildren<QAbstractButton *>();
    for (const QAbstractButton *button : buttons) {
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        // A button's position counts from its own parent, which may be a container inside the
        // dialog, so it is converted to the dialog's coordinates first.
        const QRect inDialog(button->mapTo(shown.get(), QPoint()), button->size());
        // A button can have its full width and still stick out beyond the edge of a dialog that is
        // too narrow.
        QVERIFY2(shown->rect().contains(inDialog), qPrintable(button->text()));
    }
}

KVX_TEST_MAIN(TstCoreDialogs, KvxTest::Names | KvxTest::Fonts)

#include "tst_coredialogs.moc"
