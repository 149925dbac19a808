// The main window's form as the user meets it: every menu, submenu and
// toolbar entry in its order, and every action's text, tool tip, icon and
// state right after the window was built.
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "tests/common/testservices.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

namespace {
// The path ends in a slash because the tables hold bare file names, which are appended directly:
// "icon-datei-neu.png" becomes ":/KVXMainWindow/Resources/icon-datei-neu.png". Resource paths are
// case sensitive, so names such as "Datei-drucken-mangelliste.png" must keep their capital.
const QString IconFolder = QStringLiteral(":/KVXMainWindow/Resources/");

// One entry of a menu or toolbar as the tables name it.
QString entryName(QWidget *container, QAction *action)
{
    // This test has to come first. A separator usually carries no object name, so further down it
    // would come out as a "toggle:" entry instead of "|".
    if (action->isSeparator())
        return QStringLiteral("|");
    // A submenu is known by the name of the QMenu and not of the action that opens it, since the
    // menu's own action normally has no object name. The same name lets containers() look the
    // submenu up for its own row.
    if (action->menu())
        return action->menu()->objectName();
    // Only a toolbar can hold embedded widgets. For an ordinary action widgetForAction() gives a
    // tool button, so the inner cast fails and the action falls through to its object name. The
    // number field passes the cast and yields "[gotoNumberEdit]".
    if (auto *bar = qobject_cast<QToolBar *>(container)) {
        if (auto *edit = qobject_cast<QLineEdit *>(bar->widgetForAction(action)))
            return QStringLiteral("[%1]").arg(edit->objectName());
    }
    // An action without an object name is told by its text, as with "toggle:Bautagesberichte" at
    // the end of menuView. An action that loses its name by accident therefore shows up in the
    // comparison as a "toggle:" entry and not as an empty string.
    if (action->objectName().isEmpty())
        return QStringLiteral("toggle:") + action->text();
    return action->objectName();
}

// Compares pixels, because a QIcon does not offer the path it was loaded from. Two resources with
// identical pixels therefore count as the same icon. The icon is drawn in its normal mode, so an
// action that is disabled still matches its plain resource image.
bool sameImage(const QIcon &icon, const QString &resource)
{
    // Both sides are brought to one format, since QImage's comparison treats different formats as
    // different images. The premultiplied form also drops any colour stored beneath fully
    // transparent pixels. The icon is then asked for at the resource's own size, so that no
    // scaling blurs the comparison.
    const QImage expected = QImage(resource).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage shown = icon.pixmap(expected.size())
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The null check is needed because a file that cannot be loaded gives a null image, and two
    // null images compare equal. Without it a misspelt resource name would pass against an empty
    // icon.
    return !expected.isNull() && shown == expected;
}
} // namespace

// QtTest runs the private slots in their declared order, with initTestCase() first and
// cleanupTestCase() last, and each _data slot fills the table for the slot it is named after. All
// tests share one window. They read its state and trigger no action, so a row does not depend on
// the rows before it; a test that changes the window would break this.
class TstMainWindowForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void containers_data();
    void containers();
    void actions_data();
    void actions();
    // Complements the two tables: containers() checks what the menus and the toolbar hold, while
    // this checks which named actions are held by neither.
    void actionsOutsideMenusStayOut();
    void windowAndHeader();

private:
    // Created in initTestCase() and deleted in cleanupTestCase(). It has no parent, so nothing
    // else in this class frees it.
    KVXMainWindow *m_window = nullptr;
};

void TstMainWindowForm::initTestCase()
{
    // Must run before the window is built, so that nothing stored by an earlier run is left for it
    // to read. The expected tables describe a window without history, for instance with an empty
    // menuFileRecent. The default QSettings is chosen by the application's organisation and name,
    // which have to be set by this point.
    QSettings().clear();
    // The window is not shown here. The checks read properties that exist without showing it, such
    // as titles, action flags and size hints.
    m_window = new KVXMainWindow;
}

void TstMainWindowForm::cleanupTestCase()
{
    // The document is closed while the window is still whole; the delete has to stay after it.
    m_window->closeDocument(false);
    delete m_window;
}

// The columns must keep the names and types that containers() fetches, and each row must stream
// its values in column order. Title, icon and shellFont are compared for QMenu objects only, so in
// the rows menuBar and mainToolBar they are fillers and just the entries count.
void TstMainWindowForm::containers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("icon");
    // True when the menu's font family must be "MS Shell Dlg 2". False is checked as well: the
    // family must then be a different one.
    QTest::addColumn<bool>("shellFont");
    QTest::addColumn<QStringList>("entries");

    // Menu bar, menus and toolbar: entries top to bottom (left to right), "|" a separator.
    QTest::newRow("menuBar") << "menuBar" << QString() << QString() << false
                             << QStringList { "menuFile",    "menuMasterData", "menuEntry",
                                              "menuDrucken", "menuSettings",   "menuView",
                                              "menuHelp" };
    // Submenus stand here under their own object names and have rows of their own, so this row
    // checks only their position. The flag for the font is set menu by menu: it is false here but
    // true for the three submenus menuFileRecent, menuSyncFiles and menuSynchronisation.
    QTest::newRow("menuFile") << "menuFile" << QStringLiteral("Datei") << QString() << false
                              << QStringList { "actionFileNew",
                                               "actionFileOpen",
                                               "menuFileRecent",
                                               "menuSyncFiles",
                                               "|",
                                               "actionFileSave",
                                               "actionFileSaveAs",
                                               "|",
                                               "menuSynchronisation",
                                               "|",
                                               "actionCompactDB",
                                               "|",
                                               "actionFileExit" };
    // The form's placeholders give way to the (here empty) lists of recent and
    // synchronised documents when the window is built.
    QTest::newRow("menuFileRecent")
        << "menuFileRecent" << QStringLiteral("Vorherige Dateien...")
        << QStringLiteral("icon-datei-oeffnen.png") << true << QStringList();
    // The umlaut in the icon's file name is part of the resource path. If the source were read in
    // another encoding than the resource file, the image would not load and sameImage() would
    // fail.
    QTest::newRow("menuSynchronisation")
        << "menuSynchronisation" << QStringLiteral("Synchronisation mit anderen Geräten")
        << QStringLiteral("icon-datei-synchronisieren-menü.png") << true
        << QStringList { "actionStartDropboxSync",
                         "actionStopDropboxSync",
                         "actionSyncNewDropboxFile",
                         "actionShowDropboxSyncFiles",
                         "|",
                         "actionDropboxSyncShortHelpMobile",
                         "actionDropboxSyncShortHelpNotebook" };
    // The empty list is a real expectation: a single action left in the menu makes the comparison
    // fail. The placeholder actions themselves still exist as children of the window, which is why
    // they have rows in actions_data() and appear in actionsOutsideMenusStayOut().
    QTest::newRow("menuSyncFiles")
        << "menuSyncFiles" << QStringLiteral("Synchronisierte Dateien...")
        << QStringLiteral("icon-datei-oeffnen.png") << true << QStringList();
    // The submenu sits between ordinary actions without separators around it, and its place in the
    // list is the third entry.
    QTest::newRow("menuMasterData")
        << "menuMasterData" << QStringLiteral("Stammdaten") << QString() << false
        << QStringList { "actionSettingsProjectData", "actionSettingsCompanyList",
                         "menuFirmenliste_Im_Export", "actionSettingsProjectLogo",
                         "actionExportMasterData" };
    // Both this submenu and its parent menuMasterData expect a font other than the shell font,
    // unlike the submenus of menuFile.
    QTest::newRow("menuFirmenliste_Im_Export")
        << "menuFirmenliste_Im_Export" << QStringLiteral("Firmenliste Im-/Export")
        << QStringLiteral("icon-baubericht-export-ppc-firmen.png") << false
        << QStringList { "actionEntryImportTextCompany", "actionEntryExportTextCompany" };
    // The closing "|" is intended. QMenu may hide a trailing separator when it draws the menu, but
    // actions() still returns it, so leaving it out here would make the lists differ.
    QTest::newRow("menuEntry") << "menuEntry" << QStringLiteral("Baubericht") << QString() << false
                               << QStringList { "actionEntryNew",
                                                "actionEntryCopy",
                                                "actionEntryDelete",
                                                "actionEntryInsert",
                                                "|",
                                                "actionSettingsSearch",
                                                "actionEntrySearchByDate",
                                                "actionEntryAlterNumber",
                                                "|",
                                                "actionEntrySendAsEmail",
                                                "|" };
    // The first entry is a plain action, the other two are the submenus checked in the next two
    // rows.
    QTest::newRow("menuDrucken") << "menuDrucken" << QStringLiteral("Drucken") << QString() << true
                                 << QStringList { "actionFilePreviewEntry", "menuFilePrint",
                                                  "menuFilePDF" };
    // Each action here has a PDF counterpart in menuFilePDF at the matching place, except
    // actionFilePrintEmptyEntry. That makes 16 actions and 3 separators here against 15 and 3
    // there. A list added to one menu usually calls for a look at the other.
    QTest::newRow("menuFilePrint") << "menuFilePrint" << QStringLiteral("Druck-Ausgabe")
                                   << QStringLiteral("icon-datei-drucken-aktuellen.png") << true
                                   << QStringList { "actionFilePrintCurEntry",
                                                    "actionFilePrintEntries",
                                                    "actionFilePrintEmptyEntry",
                                                    "|",
                                                    "actionProjektdatenblatt",
                                                    "actionFilePrintCompanyList",
                                                    "|",
                                                    "actionTimeRecording",
                                                    "actionEquipment",
                                                    "actionMangelListe",
                                                    "actionObstructionList",
                                                    "actionDelayList",
                                                    "actionDirectiveList",
                                                    "actionAuxiliaryServiceList",
                                                    "actionMaterialList",
                                                    "actionMeasureList",
                                                    "actionDeliveryList",
                                                    "|",
                                                    "actionEigene_Berichte" };
    // The object names do not follow one pattern: most add "PDF" to the print name, but
    // actionProjektdatenblatt2PDF and actionReport2PDF do not. Lookups go by the exact name, so it
    // cannot be derived from the print action.
    QTest::newRow("menuFilePDF") << "menuFilePDF" << QStringLiteral("PDF-Ausgabe")
                                 << QStringLiteral("icon-datei-pdf.png") << true
                                 << QStringList { "actionFilePDFCurEntry",
                                                  "actionFilePDFEntries",
                                                  "|",
                                                  "actionProjektdatenblatt2PDF",
                                                  "actionCompanyListPDF",
                                                  "|",
                                                  "actionTimeRecordingPDF",
                                                  "actionEquipmentPDF",
                                                  "actionMangelListePDF",
                                                  "actionObstructionListPDF",
                                                  "actionDelayListPDF",
                                                  "actionDirectiveListPDF",
                                                  "actionAuxiliaryServiceListPDF",
                                                  "actionMaterialListPDF",
                                                  "actionMeasureListPDF",
                                                  "actionDeliveryListPDF",
                                                  "|",
                                                  "actionReport2PDF" };
    // The names are laid out two to a line but the menu order runs row by row:
    // actionFormatCompany, actionFotos_verkleinern, actionSettingsSketchSize and so on.
    QTest::newRow("menuSettings") << "menuSettings" << QStringLiteral("Einstellungen") << QString()
                                  << true
                                  << QStringList {
                                         "actionFormatCompany",       "actionFotos_verkleinern",
                                         "actionSettingsSketchSize",  "actionSettingsLanguage",
                                         "actionPrintoutSettings",    "actionSchriftarten",
                                         "actionDrucktexte",          "actionVorschlagtexte",
                                         "actionBerichte_bearbeiten", "actionNumberOfBackups",
                                         "actionFileSizeWarning",     "|",
                                         "actionStartSpellChecking",  "|",
                                         "actionExportImportSettings"
                                     };
    // actionViewSaveRevertButtons is listed although actions_data() expects it to be hidden,
    // because actions() on a widget returns hidden actions too. The last entry is an unnamed
    // action and so is told by its text; the named actionViewEntryList has the same text but
    // belongs to no menu.
    QTest::newRow("menuView") << "menuView" << QStringLiteral("Ansicht") << QString() << true
                              << QStringList { "actionViewToolbar",
                                               "actionViewStatusbar",
                                               "actionViewSaveRevertButtons",
                                               "|",
                                               "actionViewPhotoAlbum",
                                               "actionUploadPhotoAlbum",
                                               "|",
                                               "toggle:Bautagesberichte" };
    // The separators stand between all four actions, giving seven entries.
    QTest::newRow("menuHelp") << "menuHelp" << QStringLiteral("Hilfe") << QString() << true
                              << QStringList { "actionHelpHints",  "|", "actionHelpShowHelp",  "|",
                                               "actionUpdateTest", "|", "actionHelpInfoDialog" };
    // The row holds 31 entries: 24 buttons, 6 separators and the number field. containers() checks
    // these counts again, so adding or removing a button means changing the numbers there as well.
    QTest::newRow("mainToolBar") << "mainToolBar" << QString() << QString() << false
                                 << QStringList { "actionFileNew",
                                                  "actionFileOpen",
                                                  "actionFileSave",
                                                  "|",
                                                  "actionSettingsProjectLogo",
                                                  "actionSettingsCompanyList",
                                                  "actionSettingsProjectData",
                                                  "|",
                                                  "actionFilePreviewEntry",
                                                  "actionFilePrintEntries",
                                                  "actionFilePrintCurEntry",
                                                  "actionFilePrintEmptyEntry",
                                                  "actionFilePDFCurEntry",
                                                  "actionFilePrintCompanyList",
                                                  "|",
                                                  "actionEntrySendAsEmail",
                                                  "actionUploadPhotoAlbum",
                                                  "actionViewPhotoAlbum",
                                                  "|",
                                                  "actionEntryNew",
                                                  "actionEntryCopy",
                                                  "actionEntryDelete",
                                                  "actionEntryInsert",
                                                  "|",
                                                  "[gotoNumberEdit]",
                                                  "actionEntryGotoNumber",
                                                  "actionEntrySearchByDate",
                                                  "actionSettingsSearch",
                                                  "|",
                                                  "actionStartSpellCheckerDialog",
                                                  "actionHelpShowHelp" };
}

// Runs once per row of containers_data(). The order of entries is compared for every container;
// what follows applies only to the type that the casts find. The menu bar is a QMenuBar and
// neither a QMenu nor a QToolBar, so for it the test ends after the entries.
void TstMainWindowForm::containers()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, icon);
    QFETCH(bool, shellFont);
    QFETCH(QStringList, entries);

    // The search covers all descendants, so nested submenus are found by name just like the
    // top-level ones. Object names must therefore be unique among the window's widgets.
    auto *container = m_window->findChild<QWidget *>(name);
    // QVERIFY leaves the function on failure, so the pointer is not used when the container does
    // not exist.
    QVERIFY(container);
    QStringList shown;
    for (QAction *action : container->actions())
        shown << entryName(container, action);
    // The whole list is compared at once, so an added, missing, renamed or moved entry fails
    // alike, and QtTest reports the first index that differs.
    QCOMPARE(shown, entries);

    if (auto *menu = qobject_cast<QMenu *>(container)) {
        QCOMPARE(menu->title(), title);
        // The action that opens the menu must have no shortcut; an empty key sequence stands for
        // none.
        QCOMPARE(menu->menuAction()->shortcut(), QKeySequence());
        // An empty icon name demands that the menu has no icon at all, so an icon added by mistake
        // fails too.
        if (icon.isEmpty())
            QVERIFY(menu->icon().isNull());
        else
            QVERIFY(sameImage(menu->icon(), IconFolder + icon));
        // family() returns the family that was asked for and not the one the system put in its
        // place, so the check also works where this font is not installed. Comparing with the flag
        // tests both directions.
        QCOMPARE(menu->font().family() == QStringLiteral("MS Shell Dlg 2"), shellFont);
    }
    if (auto *bar = qobject_cast<QToolBar *>(container)) {
        QCOMPARE(bar->windowTitle(), QStringLiteral("Symbolleiste"));
        QCOMPARE(bar->iconSize(), QSize(32, 32));
        QCOMPARE(m_window->toolBarArea(bar), Qt::TopToolBarArea);
        // By now the shown entries equal the table, so counting in the table counts the toolbar
        // itself. The two numbers guard against a change made to the window and the row together
        // without notice.
        QCOMPARE(entries.count(QStringLiteral("|")), 6);
        // With 31 entries, 6 separators and 1 field taken off, 24 buttons remain.
        QCOMPARE(entries.size() - 6 - 1, 24); // buttons, without the number field
    }
}

// Columns and row values must match what actions() fetches by name and type. For tool tip and icon
// a null QString() has a meaning of its own, since actions() asks isNull(); an empty but non-null
// string would be taken as a value and compared. The order of the rows does not matter.
void TstMainWindowForm::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip"); // null: none of its own
    QTest::addColumn<QString>("icon"); // null: none
    // The action's own flag, which does not depend on whether the window or the menu is on screen.
    QTest::addColumn<bool>("visible");
    // The state the action has apart from being hidden. actions() combines it with the visible
    // column, so a hidden action may have true here and is still expected to be disabled.
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checkable");

    // As the window shows them once built: the save/revert switch is turned
    // off and the spell-checking switch offers "ein" without a spell checker.
    QTest::newRow("actionFileNew") << "actionFileNew" << QStringLiteral("Neu")
                                   << QStringLiteral("Erstellt ein neues Werkjournal")
                                   << QStringLiteral("icon-datei-neu.png") << true << true << false;
    // The blank at the end of the tool tip belongs to the expected value. A tool tip of its own is
    // compared exactly as written, without trimming.
    QTest::newRow("actionFileOpen")
        << "actionFileOpen" << QStringLiteral("Öffnen")
        << QStringLiteral("Öffnet ein bestehendes Werkjournal ")
        << QStringLiteral("icon-datei-oeffnen.png") << true << true << false;
    QTest::newRow("actionFileSave")
        << "actionFileSave" << QStringLiteral("Speichern")
        << QStringLiteral("Speichert das aktive Werkjournal")
        << QStringLiteral("icon-datei-speichern.png") << true << true << false;
    // With no tool tip given, the expected one is derived from the text, here "Speichern unter".
    QTest::newRow("actionFileSaveAs")
        << "actionFileSaveAs" << QStringLiteral("Speichern unter") << QString()
        << QStringLiteral("icon-datei-speichern-unter.png") << true << true << false;
    QTest::newRow("actionCompactDB")
        << "actionCompactDB" << QStringLiteral("Datenbank bereinigen") << QString()
        << QStringLiteral("icon-datei-datenbank-bereinigen.png") << true << true << false;
    QTest::newRow("actionFileExit")
        << "actionFileExit" << QStringLiteral("Beenden") << QString()
        << QStringLiteral("icon-datei-beenden.png") << true << true << false;
    // This action was taken out of its menu but not deleted: it is still found by name and is
    // visible and enabled. The same holds for the next row.
    QTest::newRow("actionFileRecentPlaceholder")
        << "actionFileRecentPlaceholder" << QStringLiteral("Platzhalter") << QString() << QString()
        << true << true << false;
    QTest::newRow("actionSyncFilePlaceholder")
        << "actionSyncFilePlaceholder" << QStringLiteral("Platzhalter") << QString() << QString()
        << true << true << false;
    QTest::newRow("actionStartDropboxSync")
        << "actionStartDropboxSync"
        << QStringLiteral("Für geöffnetes Werkjournal Dropbox-Synchronisation einschalten")
        << QString() << QStringLiteral("icon-datei-synchronisieren-einschalten.png") << true << true
        << false;
    // The new untitled document is not synchronised.
    QTest::newRow("actionStopDropboxSync")
        << "actionStopDropboxSync"
        << QStringLiteral("Für geöffnetes Werkjournal Dropbox-Synchronisation ausschalten")
        << QString() << QStringLiteral("icon-datei-synchronisieren-ausschalten.png") << true
        << false << false;
    QTest::newRow("actionSyncNewDropboxFile")
        << "actionSyncNewDropboxFile"
        << QStringLiteral("Neues Werkjournal von anderem Gerät per Dropbox synchronisieren")
        << QString() << QStringLiteral("icon-datei-synchronisieren-neu.png") << true << true
        << false;
    QTest::newRow("actionShowDropboxSyncFiles")
        << "actionShowDropboxSyncFiles"
        << QStringLiteral("Liste der Dateien mit eingeschalteter Synchronisation anzeigen")
        << QString() << QStringLiteral("icon-datei-synchronisieren-liste.png") << true << true
        << false;
    // The question mark in the text stays in the derived tool tip; only "..." and surrounding
    // blanks are removed.
    QTest::newRow("actionDropboxSyncShortHelpMobile")
        << "actionDropboxSyncShortHelpMobile"
        << QStringLiteral("Wie synchronisiere ich Werkjournale mit einem Mobilgerät?") << QString()
        << QStringLiteral("icon-hilfe-hilfe.png") << true << true << false;
    QTest::newRow("actionDropboxSyncShortHelpNotebook")
        << "actionDropboxSyncShortHelpNotebook"
        << QStringLiteral("Wie synchronisiere ich Werkjournale mit einem Notebook?") << QString()
        << QStringLiteral("icon-hilfe-hilfe.png") << true << true << false;
    QTest::newRow("actionSettingsProjectData")
        << "actionSettingsProjectData" << QStringLiteral("Projektdaten bearbeiten")
        << QStringLiteral("Öffnet die Projektdaten zur Bearbeitung")
        << QStringLiteral("icon-einstellungen-projektdaten2.png") << true << true << false;
    QTest::newRow("actionSettingsCompanyList")
        << "actionSettingsCompanyList" << QStringLiteral("Firmenliste bearbeiten") << QString()
        << QStringLiteral("icon-einstellungen-projektdaten.png") << true << true << false;
    QTest::newRow("actionSettingsProjectLogo")
        << "actionSettingsProjectLogo" << QStringLiteral("Logo hinzufügen / bearbeiten")
        << QString() << QStringLiteral("icon-einstellungen-logo.png") << true << true << false;
    QTest::newRow("actionExportMasterData")
        << "actionExportMasterData" << QStringLiteral("Stammdaten in neue Datei kopieren")
        << QString() << QStringLiteral("icon-datei-stammdaten.png") << true << true << false;
    QTest::newRow("actionEntryImportTextCompany")
        << "actionEntryImportTextCompany" << QStringLiteral("Import") << QString()
        << QStringLiteral("icon-baubericht-export-ppc-firmen.png") << true << true << false;
    QTest::newRow("actionEntryExportTextCompany")
        << "actionEntryExportTextCompany" << QStringLiteral("Export") << QString()
        << QStringLiteral("icon-baubericht-export-ppc-firmen.png") << true << true << false;
    QTest::newRow("actionEntryNew")
        << "actionEntryNew" << QStringLiteral("Neu")
        << QStringLiteral("Erstellt einen neuen Bautagesbericht")
        << QStringLiteral("icon-baubericht-neu.png") << true << true << false;
    QTest::newRow("actionEntryCopy")
        << "actionEntryCopy" << QStringLiteral("Kopieren")
        << QStringLiteral("Kopiert einen bestehenden Bautagesbericht")
        << QStringLiteral("icon-baubericht-kopieren.png") << true << true << false;
    QTest::newRow("actionEntryDelete")
        << "actionEntryDelete" << QStringLiteral("Löschen")
        << QStringLiteral("Löscht einen bestehenden Bautagesbericht")
        << QStringLiteral("icon-baubericht-loeschen.png") << true << true << false;
    QTest::newRow("actionEntryInsert")
        << "actionEntryInsert" << QStringLiteral("Nachtragen")
        << QStringLiteral("Fügt einen neuen Bautagesbericht ein")
        << QStringLiteral("icon-baubericht-einfuegen.png") << true << true << false;
    QTest::newRow("actionSettingsSearch")
        << "actionSettingsSearch" << QStringLiteral("Suchen")
        << QStringLiteral("Startet die Suchfunktion")
        << QStringLiteral("icon-einstellungen-suchen.png") << true << true << false;
    // The tool tip repeats the text, so a null value would lead to the same expectation. The same
    // is true of actionPrintoutSettings and actionStartSpellCheckerDialog.
    QTest::newRow("actionEntrySearchByDate")
        << "actionEntrySearchByDate" << QStringLiteral("Suche nach Datum")
        << QStringLiteral("Suche nach Datum") << QStringLiteral("icon-baubericht-suche-datum.png")
        << true << true << false;
    QTest::newRow("actionEntryAlterNumber")
        << "actionEntryAlterNumber" << QStringLiteral("Nummer ändern") << QString()
        << QStringLiteral("icon-baubericht-anzeigen.png") << true << true << false;
    QTest::newRow("actionEntrySendAsEmail")
        << "actionEntrySendAsEmail" << QStringLiteral("Per E-Mail versenden")
        << QStringLiteral("Emailversand des aktuellen Bautagesberichtes")
        << QStringLiteral("icon-baubericht-senden-email.png") << true << true << false;
    QTest::newRow("actionFilePreviewEntry")
        << "actionFilePreviewEntry" << QStringLiteral("Seitenansicht Baubericht")
        << QStringLiteral("Zeigt die Seitenansicht")
        << QStringLiteral("icon-datei-seitenansicht.png") << true << true << false;
    // Print and PDF actions share their texts, as here and in actionFilePDFCurEntry. They are told
    // apart by object name, so a test that searched by text could pick the wrong one.
    QTest::newRow("actionFilePrintCurEntry")
        << "actionFilePrintCurEntry" << QStringLiteral("Aktuellen Bautagesbericht")
        << QStringLiteral("Druckt den aktuellen Bautagesbericht")
        << QStringLiteral("icon-datei-drucken-aktuellen.png") << true << true << false;
    QTest::newRow("actionFilePDFCurEntry")
        << "actionFilePDFCurEntry" << QStringLiteral("Aktuellen Bautagesbericht")
        << QStringLiteral("PDF-Datei vom aktuellen Bautagesbericht")
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    QTest::newRow("actionFilePrintEntries")
        << "actionFilePrintEntries" << QStringLiteral("Mehrere Bautagesberichte")
        << QStringLiteral("Druckt mehrere oder alle Bautagesberichte")
        << QStringLiteral("icon-datei-drucken-mehrere.png") << true << true << false;
    QTest::newRow("actionFilePDFEntries")
        << "actionFilePDFEntries" << QStringLiteral("Mehrere Bautagesberichte") << QString()
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    QTest::newRow("actionFilePrintEmptyEntry")
        << "actionFilePrintEmptyEntry" << QStringLiteral("Leeres Formblatt")
        << QStringLiteral("Druckt ein leeres Formblatt")
        << QStringLiteral("icon-datei-drucken-formblatt.png") << true << true << false;
    QTest::newRow("actionProjektdatenblatt")
        << "actionProjektdatenblatt" << QStringLiteral("Projektdatenblatt") << QString()
        << QStringLiteral("icon-datei-drucken-firmenliste.png") << true << true << false;
    QTest::newRow("actionProjektdatenblatt2PDF")
        << "actionProjektdatenblatt2PDF" << QStringLiteral("Projektdatenblatt") << QString()
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    QTest::newRow("actionFilePrintCompanyList")
        << "actionFilePrintCompanyList" << QStringLiteral("Firmenliste")
        << QStringLiteral("Druckt die Firmenliste")
        << QStringLiteral("icon-datei-drucken-firmenliste.png") << true << true << false;
    QTest::newRow("actionCompanyListPDF")
        << "actionCompanyListPDF" << QStringLiteral("Firmenliste") << QString()
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    // The ten list actions of menuFilePrint from here to actionDeliveryList share one icon, and
    // their PDF counterparts share icon-datei-pdf.png. An exchange of icons within either group
    // would go unseen.
    QTest::newRow("actionTimeRecording")
        << "actionTimeRecording" << QStringLiteral("Baubesetzung Stundenlisten") << QString()
        << QStringLiteral("Datei-drucken-mangelliste.png") << true << true << false;
    QTest::newRow("actionTimeRecordingPDF")
        << "actionTimeRecordingPDF" << QStringLiteral("Baubesetzung Stundenlisten") << QString()
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    QTest::newRow("actionEquipment")
        << "actionEquipment" << QStringLiteral("Geräteeinsatz") << QString()
        << QStringLiteral("Datei-drucken-mangelliste.png") << true << true << false;
    QTest::newRow("actionEquipmentPDF")
        << "actionEquipmentPDF" << QStringLiteral("Geräteeinsatz") << QString()
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    QTest::newRow("actionMangelListe")
        << "actionMangelListe" << QStringLiteral("Mängelliste") << QString()
        << QStringLiteral("Datei-drucken-mangelliste.png") << true << true << false;
    QTest::newRow("actionMangelListePDF")
        << "actionMangelListePDF" << QStringLiteral("Mängelliste") << QString()
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    QTest::newRow("actionObstructionList")
        << "actionObstructionList" << QStringLiteral("Behinderungen") << QString()
        << QStringLiteral("Datei-drucken-mangelliste.png") << true << true << false;
    QTest::newRow("actionObstructionListPDF")
        << "actionObstructionListPDF" << QStringLiteral("Behinderungen") << QString()
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    QTest::newRow("actionDelayList")
        << "actionDelayList" << QStringLiteral("Verzüge") << QString()
        << QStringLiteral("Datei-drucken-mangelliste.png") << true << true << false;
    QTest::newRow("actionDelayListPDF")
        << "actionDelayListPDF" << QStringLiteral("Verzüge") << QString()
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    QTest::newRow("actionDirectiveList")
        << "actionDirectiveList" << QStringLiteral("Weisungen") << QString()
        << QStringLiteral("Datei-drucken-mangelliste.png") << true << true << false;
    QTest::newRow("actionDirectiveListPDF")
        << "actionDirectiveListPDF" << QStringLiteral("Weisungen") << QString()
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    QTest::newRow("actionAuxiliaryServiceList")
        << "actionAuxiliaryServiceList" << QStringLiteral("Zusatzleistungen") << QString()
        << QStringLiteral("Datei-drucken-mangelliste.png") << true << true << false;
    QTest::newRow("actionAuxiliaryServiceListPDF")
        << "actionAuxiliaryServiceListPDF" << QStringLiteral("Zusatzleistungen") << QString()
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    QTest::newRow("actionMaterialList")
        << "actionMaterialList" << QStringLiteral("Baustoffe") << QString()
        << QStringLiteral("Datei-drucken-mangelliste.png") << true << true << false;
    QTest::newRow("actionMaterialListPDF")
        << "actionMaterialListPDF" << QStringLiteral("Baustoffe") << QString()
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    QTest::newRow("actionMeasureList")
        << "actionMeasureList" << QStringLiteral("Wichtige Baumaßnahmen") << QString()
        << QStringLiteral("Datei-drucken-mangelliste.png") << true << true << false;
    QTest::newRow("actionMeasureListPDF")
        << "actionMeasureListPDF" << QStringLiteral("Wichtige Baumaßnahmen") << QString()
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    QTest::newRow("actionDeliveryList")
        << "actionDeliveryList" << QStringLiteral("Pläne und Dokumente") << QString()
        << QStringLiteral("Datei-drucken-mangelliste.png") << true << true << false;
    QTest::newRow("actionDeliveryListPDF")
        << "actionDeliveryListPDF" << QStringLiteral("Pläne und Dokumente") << QString()
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    // The text ends in "...", which the derived tool tip loses: "Eigene Berichte..." gives "Eigene
    // Berichte".
    QTest::newRow("actionEigene_Berichte")
        << "actionEigene_Berichte" << QStringLiteral("Eigene Berichte...") << QString()
        << QStringLiteral("icon-texte.png") << true << true << false;
    QTest::newRow("actionReport2PDF")
        << "actionReport2PDF" << QStringLiteral("Eigene Berichte...") << QString()
        << QStringLiteral("icon-datei-pdf.png") << true << true << false;
    QTest::newRow("actionFormatCompany")
        << "actionFormatCompany" << QStringLiteral("Firmendaten Ausgabeformat") << QString()
        << QStringLiteral("icon-einstellungen-firmenformat.png") << true << true << false;
    QTest::newRow("actionFotos_verkleinern")
        << "actionFotos_verkleinern" << QStringLiteral("Bildgröße Fotos einstellen") << QString()
        << QStringLiteral("Einstellungen-foto.png") << true << true << false;
    QTest::newRow("actionSettingsSketchSize")
        << "actionSettingsSketchSize" << QStringLiteral("Bildgröße Skizzen einstellen") << QString()
        << QStringLiteral("icon-skizze.png") << true << true << false;
    QTest::newRow("actionSettingsLanguage")
        << "actionSettingsLanguage" << QStringLiteral("Sprache wählen") << QString()
        << QStringLiteral("icon-einstellungen-sprache.png") << true << true << false;
    QTest::newRow("actionPrintoutSettings")
        << "actionPrintoutSettings" << QStringLiteral("Druckeinstellungen")
        << QStringLiteral("Druckeinstellungen")
        << QStringLiteral("Einstellungen-druckeinstellungen.png") << true << true << false;
    QTest::newRow("actionSchriftarten")
        << "actionSchriftarten" << QStringLiteral("Schriftarten ändern") << QString()
        << QStringLiteral("icon-schriftformat.png") << true << true << false;
    QTest::newRow("actionDrucktexte")
        << "actionDrucktexte" << QStringLiteral("Texte ändern - Druck") << QString()
        << QStringLiteral("icon-texte.png") << true << true << false;
    QTest::newRow("actionVorschlagtexte")
        << "actionVorschlagtexte" << QStringLiteral("Texte ändern - Eingabe") << QString()
        << QStringLiteral("icon-einstellungen-combo.png") << true << true << false;
    QTest::newRow("actionBerichte_bearbeiten")
        << "actionBerichte_bearbeiten" << QStringLiteral("Eigene Berichte erstellen") << QString()
        << QStringLiteral("icon-ansicht-bautagesberichte.png") << true << true << false;
    QTest::newRow("actionNumberOfBackups")
        << "actionNumberOfBackups" << QStringLiteral("Datensicherung Backups") << QString()
        << QStringLiteral("icon-datei-speichern.png") << true << true << false;
    // The leading blank is part of the text and is compared exactly, whereas the derived tool tip
    // is trimmed: " Stammdaten Export" gives "Stammdaten Export".
    QTest::newRow("actionFileSizeWarning")
        << "actionFileSizeWarning" << QStringLiteral(" Stammdaten Export") << QString()
        << QStringLiteral("icon-datei-stammdaten.png") << true << true << false;
    QTest::newRow("actionStartSpellChecking")
        << "actionStartSpellChecking" << QStringLiteral("Rechtschreibprüfung ein") << QString()
        << QStringLiteral("icon-einstellungen-rechtschreibung.png") << true << true << false;
    QTest::newRow("actionExportImportSettings")
        << "actionExportImportSettings" << QStringLiteral("Einstellungen sichern/laden")
        << QString() << QStringLiteral("icon-einstellungen-einstellungen-export-import.png") << true
        << true << false;
    // Not checkable, just like the status bar entry below, so neither of them shows a tick in the
    // menu.
    QTest::newRow("actionViewToolbar")
        << "actionViewToolbar" << QStringLiteral("Symbolleiste") << QString()
        << QStringLiteral("icon-ansicht-symbolleiste.png") << true << true << false;
    QTest::newRow("actionViewStatusbar")
        << "actionViewStatusbar" << QStringLiteral("Statusleiste") << QString()
        << QStringLiteral("icon-ansicht-statusleiste.png") << true << true << false;
    // The only row that expects a checkable action. It is hidden and disabled, yet keeps its place
    // in menuView.
    QTest::newRow("actionViewSaveRevertButtons")
        << "actionViewSaveRevertButtons" << QStringLiteral("Speichern/Verwerfen-Knöpfe")
        << QString() << QString() << false << false << true;
    QTest::newRow("actionViewPhotoAlbum")
        << "actionViewPhotoAlbum" << QStringLiteral("Fotoalbum öffnen")
        << QStringLiteral("Öffnet das Fotoalbum") << QStringLiteral("icon-ansicht-fotoalbum.png")
        << true << true << false;
    QTest::newRow("actionUploadPhotoAlbum")
        << "actionUploadPhotoAlbum" << QStringLiteral("Fotoalbum hochladen") << QString()
        << QStringLiteral("icon-fotoalbum-net.png") << true << true << false;
    QTest::newRow("actionHelpHints")
        << "actionHelpHints" << QStringLiteral("Tips und Tricks") << QString()
        << QStringLiteral("icon-hilfe-tipps.png") << true << true << false;
    QTest::newRow("actionHelpShowHelp")
        << "actionHelpShowHelp" << QStringLiteral("Hilfe")
        << QStringLiteral("Startet die Werkjournal Hilfe") << QStringLiteral("icon-hilfe-hilfe.png")
        << true << true << false;
    QTest::newRow("actionUpdateTest")
        << "actionUpdateTest" << QStringLiteral("Auf Updates prüfen") << QString()
        << QStringLiteral("icon-baubericht-anzeigen.png") << true << true << false;
    QTest::newRow("actionHelpInfoDialog")
        << "actionHelpInfoDialog" << QStringLiteral("Info über Werkjournal") << QString()
        << QStringLiteral("icon-hilfe-info-werkjournal.png") << true << true << false;
    // Found in the toolbar but in no menu, next to the number field; the same goes for
    // actionStartSpellCheckerDialog below.
    QTest::newRow("actionEntryGotoNumber")
        << "actionEntryGotoNumber" << QStringLiteral("Anzeigen")
        << QStringLiteral("Geht zum eingegebenen Bautagesbericht")
        << QStringLiteral("icon-baubericht-anzeigen.png") << true << true << false;
    QTest::newRow("actionStartSpellCheckerDialog")
        << "actionStartSpellCheckerDialog" << QStringLiteral("Rechtschreibung prüfen")
        << QStringLiteral("Rechtschreibung prüfen")
        << QStringLiteral("icon-einstellungen-rechtschreibung.png") << true << true << false;
    // From here to the end the rows cover actions that are in neither a menu nor the toolbar.
    // Together with the two placeholders further up they make the 18 names listed in
    // actionsOutsideMenusStayOut(), and both places have to change together.
    QTest::newRow("actionFilePrintSettings")
        << "actionFilePrintSettings" << QStringLiteral("Druckereinstellungen") << QString()
        << QStringLiteral("icon-datei-drucken-einstellungen.png") << true << true << false;
    QTest::newRow("actionEntryExportPocketPCEntry")
        << "actionEntryExportPocketPCEntry" << QStringLiteral("Baubericht") << QString()
        << QStringLiteral("icon-baubericht-export-ppc-baubericht.png") << true << true << false;
    QTest::newRow("actionEntryExportPocketPCCompanyList")
        << "actionEntryExportPocketPCCompanyList" << QStringLiteral("Firmenliste") << QString()
        << QStringLiteral("icon-baubericht-export-ppc-firmen.png") << true << true << false;
    QTest::newRow("actionEntryImportPocketPCEntry")
        << "actionEntryImportPocketPCEntry" << QStringLiteral("Baubericht") << QString()
        << QStringLiteral("icon-baubericht-import-ppc-baubericht.png") << true << true << false;
    // Hidden but with enabled set to true: actions() then expects isEnabled() to be false, since
    // true && false is false. The rows actionEntryImportPocketPC and
    // actionEntryExportPocketPCCompany work the same way.
    QTest::newRow("actionEntryExportPocketPC")
        << "actionEntryExportPocketPC" << QStringLiteral("Baubericht für Pocket PC") << QString()
        << QStringLiteral("icon-baubericht-import-ppc.png") << false << true << false;
    QTest::newRow("actionEntryImportPocketPC")
        << "actionEntryImportPocketPC" << QStringLiteral("Baubericht aus Pocket PC") << QString()
        << QStringLiteral("icon-baubericht-export-ppc.png") << false << true << false;
    QTest::newRow("actionEntryExportPocketPCCompany")
        << "actionEntryExportPocketPCCompany" << QStringLiteral("Firmenliste für Pocket PC")
        << QString() << QStringLiteral("icon-baubericht-export-ppc-firmen.png") << false << true
        << false;
    // Has the same text as the unnamed toggle at the end of menuView but is a separate action.
    QTest::newRow("actionViewEntryList")
        << "actionViewEntryList" << QStringLiteral("Bautagesberichte") << QString()
        << QStringLiteral("icon-ansicht-bautagesberichte.png") << true << true << false;
    QTest::newRow("actionEntryGotoFirst")
        << "actionEntryGotoFirst" << QStringLiteral("Erster Baubericht")
        << QStringLiteral("Geht zum ersten Bautagesbericht")
        << QStringLiteral("icon-navigation-erster.png") << true << true << false;
    QTest::newRow("actionEntryGotoPrevious")
        << "actionEntryGotoPrevious" << QStringLiteral("Vorheriger Baubericht")
        << QStringLiteral("Geht zum vorherigen Bautagesbericht")
        << QStringLiteral("icon-navigation-vor.png") << true << true << false;
    QTest::newRow("actionEntryGotoNext")
        << "actionEntryGotoNext" << QStringLiteral("Nächster Baubericht")
        << QStringLiteral("Geht zum nächsten Bautagesbericht")
        << QStringLiteral("icon-navigation-zurueck.png") << true << true << false;
    QTest::newRow("actionEntryGotoLast")
        << "actionEntryGotoLast" << QStringLiteral("Letzter Baubericht")
        << QStringLiteral("Geht zum letzten Bautagesbericht")
        << QStringLiteral("icon-navigation-letzter.png") << true << true << false;
    // actions() checks in addition that this action is not checked.
    QTest::newRow("actionCompleter")
        << "actionCompleter" << QStringLiteral("Textvorschläge verwenden") << QString() << QString()
        << true << true << false;
    QTest::newRow("actionProjektdatenblatt_2")
        << "actionProjektdatenblatt_2" << QStringLiteral("Projektdatenblatt") << QString()
        << QString() << true << true << false;
    QTest::newRow("actionImportSettings")
        << "actionImportSettings" << QStringLiteral("Import der Einstellungen") << QString()
        << QString() << true << true << false;
    // The derived tool tip is "Synchronisierte Dateien". The submenu menuSyncFiles bears the same
    // title, but this action does not open it.
    QTest::newRow("actionSynchronisierte_Dateien")
        << "actionSynchronisierte_Dateien" << QStringLiteral("Synchronisierte Dateien...")
        << QString() << QString() << true << true << false;
}

// Runs once per row of actions_data() and stops at the first failed check of that row; the other
// rows still run.
void TstMainWindowForm::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QString, icon);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    QFETCH(bool, checkable);

    auto *action = m_window->findChild<QAction *>(name);
    QVERIFY(action);
    // The window itself must be the direct parent. actionsOutsideMenusStayOut() looks at direct
    // children only, so an action moved under another object would drop out of that test
    // unnoticed.
    QCOMPARE(action->parent(), m_window);
    QCOMPARE(action->text(), text);
    // Without a tool tip of its own an action shows its text, trimmed and
    // without a trailing "...".
    QCOMPARE(action->toolTip(),
             toolTip.isNull() ? QString(text).remove(QStringLiteral("...")).trimmed() : toolTip);
    // Here the test is isNull(), so a row without an icon must pass QString(). In the other case
    // the file name is given as the failure message, because the image comparison alone would not
    // say which icon was meant.
    if (icon.isNull())
        QVERIFY(action->icon().isNull());
    else
        QVERIFY2(sameImage(action->icon(), IconFolder + icon), qPrintable(icon));
    QCOMPARE(action->isVisible(), visible);
    // Qt keeps a hidden action disabled while it is hidden.
    QCOMPARE(action->isEnabled(), enabled && visible);
    QCOMPARE(action->isCheckable(), checkable);
    // shortcuts() covers alternative key sequences as well as the main one, so no action in the
    // table may have any key assigned.
    QVERIFY(action->shortcuts().isEmpty());
    // An ampersand would mark a mnemonic letter in Qt, and the texts must have none.
    QVERIFY(!action->text().contains(QLatin1Char('&')));
    // The icon text differs from the menu text "Nachtragen", so it has to be set explicitly:
    // without one of its own, an action returns an icon text derived from its text.
    if (name == QLatin1String("actionEntryInsert")) {
        QCOMPARE(action->iconText(), QStringLiteral("Einfügen"));
        QCOMPARE(action->statusTip(), QString());
    }
    // Here the icon text equals the text, so the check also holds when none was set and Qt derives
    // it.
    if (name == QLatin1String("actionFotos_verkleinern"))
        QCOMPARE(action->iconText(), QStringLiteral("Bildgröße Fotos einstellen"));
    if (name == QLatin1String("actionPrintoutSettings"))
        QCOMPARE(action->iconText(), QStringLiteral("Druckeinstellungen"));
    // A separate check, because the table has a column for checkable but none for the checked
    // state.
    if (name == QLatin1String("actionCompleter"))
        QVERIFY(!action->isChecked());
}

// Collects every action reachable from the menu bar and the toolbar, then compares the named
// actions left over among the window's own children with a fixed list. It fails in both
// directions: when an action is missing from all menus unexpectedly, and when one that should stay
// out has been placed.
void TstMainWindowForm::actionsOutsideMenusStayOut()
{
    QSet<QAction *> placed;
    // Serves as the work list of the walk. The toolbar has to be a start point too, since actions
    // such as actionEntryGotoNumber are found only there.
    QList<QWidget *> containers { m_window->menuBar(),
                                  m_window->findChild<QToolBar *>("mainToolBar") };
    // Submenus are appended while the list is worked off from the front, so every level is
    // reached, for example menuBar, then menuMasterData, then menuFirmenliste_Im_Export. The loop
    // ends once no container is left to add.
    while (!containers.isEmpty()) {
        QWidget *container = containers.takeFirst();
        for (QAction *action : container->actions()) {
            // Separators and the actions that open submenus get into the set as well. That does no
            // harm, as the set is only asked whether it contains an action.
            placed << action;
            if (action->menu())
                containers << action->menu();
        }
    }
    QStringList outside;
    // Restricting the search to direct children leaves out actions that belong to other widgets
    // inside the window, such as those a dock or an input field creates for itself.
    for (QAction *action :
         m_window->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Actions without an object name are passed over, because the expected list could not name
        // them.
        if (!placed.contains(action) && !action->objectName().isEmpty())
            outside << action->objectName();
    }
    // Children come back in the order they were attached, which means nothing here. Both lists are
    // sorted so that only their content counts.
    outside.sort();
    // These 18 names may be written in any order. An action that gets a place in a menu or the
    // toolbar must be removed here, and its name added to the container's row in
    // containers_data().
    QStringList expected { "actionFilePrintSettings",
                           "actionEntryExportPocketPCEntry",
                           "actionEntryExportPocketPCCompanyList",
                           "actionEntryImportPocketPCEntry",
                           "actionEntryExportPocketPC",
                           "actionEntryImportPocketPC",
                           "actionEntryExportPocketPCCompany",
                           "actionViewEntryList",
                           "actionEntryGotoFirst",
                           "actionEntryGotoPrevious",
                           "actionEntryGotoNext",
                           "actionEntryGotoLast",
                           "actionCompleter",
                           "actionProjektdatenblatt_2",
                           "actionImportSettings",
                           "actionSynchronisierte_Dateien",
                           "actionFileRecentPlaceholder",
                           "actionSyncFilePlaceholder" };
    expected.sort();
    // Compared as lists and not as sets, so a name that occurs twice among the window's children
    // would fail too.
    QCOMPARE(outside, expected);
}

// Covers properties of the window and of single widgets that fit neither table.
void TstMainWindowForm::windowAndHeader()
{
    QCOMPARE(m_window->objectName(), QStringLiteral("KVXMainWindowClass"));
    // Only the width has a lower limit of 800; a height of 0 means that no minimum height was set.
    QCOMPARE(m_window->minimumSize(), QSize(800, 0));
    QVERIFY(m_window->isDockNestingEnabled());
    QVERIFY(sameImage(m_window->windowIcon(), IconFolder + "icon-programm.png"));
    QCOMPARE(m_window->statusBar()->font().family(), QStringLiteral("MS Shell Dlg 2"));
    // text() returns the markup as it was set, so the bold tags are part of the expected value.
    QCOMPARE(m_window->findChild<QLabel *>("label")->text(), QStringLiteral("<b>Projekt:</b>"));
    // The check below compares the field's upper width limit with the width of five zeros plus 8
    // pixels to spare. With digits 7 pixels wide the limit must be at least 5 * 7 + 8 = 43.
    // Measuring with the field's own font keeps the check valid for other fonts and sizes.
    auto *edit = m_window->findChild<QLineEdit *>("gotoNumberEdit");
    // A five-digit report number fits whole with the field's own font.
    QVERIFY(edit->maximumWidth()
            >= edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8);
    // With this policy the size hint is the greatest height, so a layout does not stretch the
    // field vertically.
    QCOMPARE(edit->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    // No floor of its own: the editor's minimum is what its labels and
    // fields need, so the docks never squeeze it below that.
    auto *editor = m_window->findChild<QWidget *>("widgetEntry");
    // A minimum of 0 by 0 means none was set by hand, which leaves the layout's own minimum in
    // force.
    QCOMPARE(editor->minimumSize(), QSize(0, 0));
    // Makes sure that the content really supplies a minimum. A widget without a layout reports an
    // invalid hint with width -1 and would fail here; 100 is a coarse lower bound and not the
    // exact width.
    QVERIFY(editor->minimumSizeHint().width() > 100);
}

// The moc include that follows must stay after the class: a Q_OBJECT class declared in a .cpp file
// needs its generated code compiled in the same place, and QtTest finds the test slots through
// that meta-object.
KVX_TEST_MAIN_SERVICES(TstMainWindowForm, KvxTest::DocumentApp)

#include "tst_mainwindowform.moc"
