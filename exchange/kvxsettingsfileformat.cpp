/*
 * Holds the fixed tables that give the settings exchange file its shape: the language codes and,
 * for each section, its token with the settings keys behind it. Both are built on the first call
 * and handed out by reference afterwards, so callers share one unchanging copy. Value lines are
 * matched to keys by position alone, so inserting, removing or reordering a key shifts the meaning
 * of the lines in files already written.
 */
#include "exchange/kvxsettingsfileformat.h"

#include "core/wjconstants.h"

namespace KVXSettingsFileFormat {

const QList<int> &languageCodes()
{
    // The order is part of the file layout, and the list also serves as a membership test: a code
    // missing here is refused as a language and its text groups are skipped.
    static const QList<int> codes { 42, 31, 111, 95, 53, 54, 55, 51, 43, 96, 36 };
    return codes;
}

const QList<QPair<QString, QStringList>> &sections()
{
    // Key prefix for the company format section, whose entries are stored one level down as group,
    // slash, field. It is computed on every call but used only while the static list is first
    // built.
    const QString formats = WjKey::CompanyOutputFormats + QLatin1Char('/');
    // The number of keys fixes how many value lines follow a token: SketchSize has two, width and
    // then height.
    static const QList<QPair<QString, QStringList>> list {
        { WjToken::ExportCompanylistSettings, { QStringLiteral("exportoptions_companylist") } },
        { WjToken::PrintoutTableSettings,
          { QStringLiteral("MangelPrintDialog/Current Report"),
            QStringLiteral("MangelPrintDialog/Selected Firma"),
            QStringLiteral("MangelPrintDialog/Anonymous"),
            QStringLiteral("MangelPrintDialog/Sort By Date"),
            QStringLiteral("MangelPrintDialog/Sort Ascending"),
            QStringLiteral("MangelPrintDialog/dateFilter"),
            QStringLiteral("MangelPrintDialog/fromDate"),
            QStringLiteral("MangelPrintDialog/toDate") } },
        { WjToken::SelectedCompanies, { QStringLiteral("MangelPrintDialog/Firms") } },
        { WjToken::NumberOfBackups, { WjKey::NumberOfBackups } },
        { WjToken::FileSize4Warning, { WjKey::FileSize } },
        { WjToken::ImageSize, { WjKey::ImageSize } },
        { WjToken::SketchSize, { WjKey::SketchWidth, WjKey::SketchHeight } },
        { WjToken::TipSetting,
          { QStringLiteral("tips/showTipsOnStart"), QStringLiteral("tips/lastShownTip") } },
        { WjToken::PhotoalbumUploadSettings,
          { WjKey::PhotoAlbumLayoutIndex, WjKey::PhotoAlbumLayout, WjKey::PhotoAlbumHost,
            WjKey::PhotoAlbumUserId, WjKey::PhotoAlbumFilename } },
        { WjToken::Language, { QStringLiteral("language") } },
        { WjToken::PrintSettings,
          { WjKey::PrintoutHeaderFont, WjKey::PrintoutTitleFont, WjKey::PrintoutContentsFont,
            WjKey::PrintoutFooterFont, WjKey::PrintoutLeftMargin, WjKey::PrintoutRightMargin,
            WjKey::PrintoutTopMargin, WjKey::PrintoutBottomMargin } },
        { WjToken::UserTexts, {} },
        { WjToken::CompleterTexts, {} },
        { WjToken::CompanyFormatSettings,
          { formats + WjKey::Format1Field1, formats + WjKey::Format1Field2,
            formats + WjKey::Format1Field3, formats + WjKey::Format1Field2InBrackets,
            formats + WjKey::Format1Field3InBrackets, formats + WjKey::Format2Field1,
            formats + WjKey::Format2Field2, formats + WjKey::Format2Field3,
            formats + WjKey::Format2Field4, formats + WjKey::Format2Field3InBrackets,
            formats + WjKey::Format2Field4InBrackets } },
        { WjToken::Company1Columnwidths, { WjKey::Company1ColumnWidths } },
        { WjToken::Company2Columnwidths, { WjKey::Company2ColumnWidths } },
    };
    return list;
}

} // namespace KVXSettingsFileFormat
