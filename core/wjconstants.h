#ifndef WJCONSTANTS_H
#define WJCONSTANTS_H

#include <QColor>
#include <QString>

// Values shared across the program. Settings keys, file-format tokens and
// display formats live here once so that a writer and its reader can never
// drift apart. All settings keys are relative to the store of organisation
// "Tarnholm - Software", application "Werkjournal".

namespace Wj {

// The settings store of the program.
inline const QString OrganisationName = QStringLiteral("Tarnholm - Software");
inline const QString ApplicationName = QStringLiteral("Werkjournal");

// Display and print
inline const QColor FirmListHeaderColor(235, 235, 235);
// The height of this text's bounding rectangle is one line of a printout.
inline const QString LineHeightSample = QStringLiteral("Xy");
inline const QString TableDateFormat = QStringLiteral("dd.MM.yyyy");
inline const QString TableLongDateFormat = QStringLiteral("dddd dd.MM.yyyy");
inline const QString TableTimeFormat = QStringLiteral("hh:mm");
inline const QString PixelSuffix = QStringLiteral(" Pixel");
inline const QString SplashResource = QStringLiteral(":/KVXMainWindow/Resources/splash.jpg");
// Name of company field 0, "no field", in the person and company output formats.
inline const QString EmptyFieldName = QStringLiteral("empty");

} // namespace Wj

namespace WjKey {

// The interface language code.
inline const QString Language = QStringLiteral("language");
inline const QString TipsShowOnStart = QStringLiteral("tips/showTipsOnStart");
// Documents opened or saved, newest first.
inline const QString RecentFileList = QStringLiteral("recentFileList");
inline const QString MainWindowGeometry = QStringLiteral("MainWindow/geometry");
// The main window's tool bars and docks, as QMainWindow::saveState gives them.
inline const QString MainWindowState = QStringLiteral("MainWindow/windowState");
inline const QString SpellCheckerActive = QStringLiteral("spellCheckerActive");
// Where the spell checker's dialog stood when it was last closed.
inline const QString SpellCheckerDialogX = QStringLiteral("spellCheckerDialogX");
inline const QString SpellCheckerDialogY = QStringLiteral("spellCheckerDialogY");
inline const QString TipsLastShown = QStringLiteral("tips/lastShownTip");
// The option string of the company-list text export.
inline const QString CompanyListExportOptions = QStringLiteral("exportoptions_companylist");

// The choices of the list-printout selection dialog, shared by all lists.
inline const QString ListPrintCurrentReport = QStringLiteral("MangelPrintDialog/Current Report");
inline const QString ListPrintSelectedCompany = QStringLiteral("MangelPrintDialog/Selected Firma");
inline const QString ListPrintAnonymous = QStringLiteral("MangelPrintDialog/Anonymous");
inline const QString ListPrintSortByDate = QStringLiteral("MangelPrintDialog/Sort By Date");
inline const QString ListPrintSortAscending = QStringLiteral("MangelPrintDialog/Sort Ascending");
inline const QString ListPrintDateFilter = QStringLiteral("MangelPrintDialog/dateFilter");
inline const QString ListPrintFromDate = QStringLiteral("MangelPrintDialog/fromDate");
inline const QString ListPrintToDate = QStringLiteral("MangelPrintDialog/toDate");
inline const QString ListPrintCompanies = QStringLiteral("MangelPrintDialog/Firms");
// Never carried by the settings exchange file.
inline const QString ListPrintCompanyOutput = QStringLiteral("MangelPrintDialog/companyOutput");

inline const QString NumberOfBackups = QStringLiteral("file/NumberOfBackups");
inline const QString FileSize = QStringLiteral("file/FileSize");
inline const QString ReopenFilename = QStringLiteral("file/reopenFilename");
inline const QString ImageSize = QStringLiteral("foto/imagesize");
// "colums" is misspelt in the stored keys; existing settings depend on it.
inline const QString ImageManagerColumns = QStringLiteral("image_manager/colums");
inline const QString ImageManagerRows = QStringLiteral("image_manager/rows");
inline const QString ImageExportPath = QStringLiteral("fileDialogPaths/imageExportPath");

inline const QString PhotoAlbumLayoutIndex = QStringLiteral("PhotoAlbumUploadDialog/Layout-Index");
inline const QString PhotoAlbumLayout = QStringLiteral("PhotoAlbumUploadDialog/Layout");
inline const QString PhotoAlbumHost = QStringLiteral("PhotoAlbumUploadDialog/Host");
inline const QString PhotoAlbumUserId = QStringLiteral("PhotoAlbumUploadDialog/User-ID");
inline const QString PhotoAlbumFilename = QStringLiteral("PhotoAlbumUploadDialog/Filename");
// Never carried by the settings exchange file.
inline const QString PhotoAlbumPassword = QStringLiteral("PhotoAlbumUploadDialog/LIP");
inline const QString PhotoAlbumRemember = QStringLiteral("PhotoAlbumUploadDialog/remember");

inline const QString CompanyOutputFormats = QStringLiteral("CompanyOutputFormats");
inline const QString Format1Field1 = QStringLiteral("format1Field1");
inline const QString Format1Field2 = QStringLiteral("format1Field2");
inline const QString Format1Field3 = QStringLiteral("format1Field3");
inline const QString Format1Field2InBrackets = QStringLiteral("format1Field2InBrackets");
inline const QString Format1Field3InBrackets = QStringLiteral("format1Field3InBrackets");
inline const QString Format2Field1 = QStringLiteral("format2Field1");
inline const QString Format2Field2 = QStringLiteral("format2Field2");
inline const QString Format2Field3 = QStringLiteral("format2Field3");
inline const QString Format2Field4 = QStringLiteral("format2Field4");
inline const QString Format2Field3InBrackets = QStringLiteral("format2Field3InBrackets");
inline const QString Format2Field4InBrackets = QStringLiteral("format2Field4InBrackets");

inline const QString Company1ColumnWidths
    = QStringLiteral("Geometries/ProjectData/Company1ColumnWidths");
inline const QString Company2ColumnWidths
    = QStringLiteral("Geometries/ProjectData/Company2ColumnWidths");

inline const QString SketchWidth = QStringLiteral("sketch/width");
inline const QString SketchHeight = QStringLiteral("sketch/height");

inline const QString TimeRecordingWidth = QStringLiteral("TimeRecordingWidget/width");
inline const QString TimeRecordingHeight = QStringLiteral("TimeRecordingWidget/height");
inline const QString TimeRecordingColumns = QStringLiteral("TimeRecordingWidget/colums");
inline const QString TimeRecordingRows = QStringLiteral("TimeRecordingWidget/rows");

// The printout configuration (fonts, margins, folders) and its order of
// reading and writing.
inline const QString PrintoutHeaderFont = QStringLiteral("Printout/Kopfzeile");
inline const QString PrintoutTitleFont = QStringLiteral("Printout/Überschriften");
inline const QString PrintoutContentsFont = QStringLiteral("Printout/Normaltext");
inline const QString PrintoutFooterFont = QStringLiteral("Printout/Fußzeile");
inline const QString PrintoutSmallFooterFont = QStringLiteral("Printout/Fußzeile klein");
inline const QString PrintoutPdfDirectory = QStringLiteral("Printout/PDF directory");
inline const QString PrintoutLeftMargin = QStringLiteral("Printout/Left Margin");
inline const QString PrintoutRightMargin = QStringLiteral("Printout/Right Margin");
inline const QString PrintoutTopMargin = QStringLiteral("Printout/Top Margin");
inline const QString PrintoutBottomMargin = QStringLiteral("Printout/Bottom Margin");
inline const QString LogoDirectory = QStringLiteral("Logo/logo directory");

} // namespace WjKey

// Tokens of the settings exchange file. The section tokens are listed in the
// order in which the sections are written.
namespace WjToken {

inline const QString ExportCompanylistSettings
    = QStringLiteral("$KVX$TOK_ExportCompanylistSettings");
inline const QString PrintoutTableSettings = QStringLiteral("$KVX$TOK_PrintoutTableSettings");
inline const QString SelectedCompanies = QStringLiteral("$KVX$TOK_SelectedCompanies");
inline const QString NumberOfBackups = QStringLiteral("$KVX$NumberOfBackups");
inline const QString FileSize4Warning = QStringLiteral("$KVX$FileSize4Warning");
inline const QString ImageSize = QStringLiteral("$KVX$ImageSize");
inline const QString SketchSize = QStringLiteral("$KVX$SketchSize");
inline const QString TipSetting = QStringLiteral("$KVX$TipSetting");
inline const QString PhotoalbumUploadSettings = QStringLiteral("$KVX$TOK_PhotoalbumUploadSettings");
inline const QString Language = QStringLiteral("$KVX$Language");
inline const QString PrintSettings = QStringLiteral("$KVX$PrintSettings");
inline const QString UserTexts = QStringLiteral("$KVX$UserTexts");
inline const QString UserTextsEnd = QStringLiteral("$KVX$UserTextsEnd");
inline const QString CompleterTexts = QStringLiteral("$KVX$CompleterTexts");
inline const QString CompleterTextsEnd = QStringLiteral("$KVX$CompleterTextsEnd");
inline const QString CompanyFormatSettings = QStringLiteral("$KVX$TOK_CompanyFormatSettings");
inline const QString Company1Columnwidths = QStringLiteral("$KVX$TOK_Company1Columnwidths");
inline const QString Company2Columnwidths = QStringLiteral("$KVX$TOK_Company2Columnwidths");
inline const QString StringEnd = QStringLiteral("$KVX$StringEnd");
inline const QString GroupEnd = QStringLiteral("$KVX$GroupEnd");

} // namespace WjToken

#endif // WJCONSTANTS_H
