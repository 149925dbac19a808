/*
 * Keeps the sections and rows of the exchange file in one table and reads stored numbers by that
 * table. sections() builds it on first use, row() indexes it by key, and the default and range
 * lookups go through row(). The storedInt() overloads pass down to the one that takes a fallback,
 * which does the parsing and clamping. Table and index are function-local statics, so no set-up
 * call is needed; they stay unchanged once built, which keeps the Row pointers handed out valid.
 */
#include "core/kvxsettingsfileformat.h"

#include "core/cwjsettings.h"
#include "core/wjconstants.h"

#include <QHash>
#include <QRegularExpression>

#include <climits>

namespace KVXSettingsFileFormat {

const QList<int> &languageCodes()
{
    static const QList<int> codes { 42, 31, 111, 95, 53, 54, 55, 51, 43, 96, 36 };
    return codes;
}

const QVector<Section> &sections()
{
    // Filled by position: an entry's members follow the order declared in Row and Section, and
    // trailing ones left out keep their defaults. A member added in the middle of either struct
    // would shift the values here.
    static const QVector<Section> list = [] {
        const QVariant none;
        const auto text = [&none](const QString &key) { return Row { key, Kind::Text, none, {} }; };
        const auto integer = [](const QString &key, int fallback, KVXRange range) {
            return Row { key, Kind::Integer, fallback, range };
        };
        // The final true sets noneBelowRange, so a width below the range reads as 800 rather than
        // as the smallest allowed side.
        const auto side = [](const QString &key, int fallback) {
            return Row { key, Kind::Integer, fallback, CWjRanges::SketchSize, true };
        };
        const auto flag = [](const QString &key, bool fallback) {
            return Row { key, Kind::Bool, fallback, {} };
        };
        const auto font = [](const QString &key, const char *fallback) {
            return Row { key, Kind::Font, QString::fromLatin1(fallback), {} };
        };
        // field() puts this prefix before the key itself, while flag() takes the key as it is; the
        // bracket flags below therefore pass the prefix in their argument.
        const QString formats = WjKey::CompanyOutputFormats + QLatin1Char('/');
        // The names of the company fields the formats show by default.
        const auto field = [&formats](const QString &key, const QString &fallback) {
            return Row { formats + key, Kind::Text, fallback, {} };
        };
        const QString empty = Wj::EmptyFieldName;
        const QString company = QStringLiteral("company");
        const QString type = QStringLiteral("type");
        const auto widths = [&none](const QString &key) {
            return Row { key, Kind::WidthList, none, {} };
        };
        return QVector<Section> {
            { WjToken::ExportCompanylistSettings, { text(WjKey::CompanyListExportOptions) } },
            { WjToken::PrintoutTableSettings,
              { text(WjKey::ListPrintCurrentReport),
                text(WjKey::ListPrintSelectedCompany),
                text(WjKey::ListPrintAnonymous),
                text(WjKey::ListPrintSortByDate),
                text(WjKey::ListPrintSortAscending),
                text(WjKey::ListPrintDateFilter),
                { WjKey::ListPrintFromDate, Kind::Date, none, {} },
                { WjKey::ListPrintToDate, Kind::Date, none, {} } } },
            { WjToken::SelectedCompanies,
              { { WjKey::ListPrintCompanies, Kind::IdList, none, {} } } },
            { WjToken::NumberOfBackups,
              { { WjKey::NumberOfBackups, Kind::Integer, CWjBackups::DefaultCount,
                  CWjRanges::BackupCount, true } } },
            // Megabytes.
            { WjToken::FileSize4Warning,
              { integer(WjKey::FileSize, 100, CWjRanges::FileSizeWarning) } },
            { WjToken::ImageSize, { integer(WjKey::ImageSize, 1000, CWjRanges::ImageSize) } },
            { WjToken::SketchSize,
              { side(WjKey::SketchWidth, 800), side(WjKey::SketchHeight, 600) } },
            { WjToken::TipSetting,
              { flag(WjKey::TipsShowOnStart, false),
                integer(WjKey::TipsLastShown, -1, CWjRanges::TipIndex) } },
            { WjToken::PhotoalbumUploadSettings,
              { integer(WjKey::PhotoAlbumLayoutIndex, 0, CWjRanges::AlbumLayout),
                text(WjKey::PhotoAlbumLayout), text(WjKey::PhotoAlbumHost),
                text(WjKey::PhotoAlbumUserId), text(WjKey::PhotoAlbumFilename) } },
            { WjToken::Language, { { WjKey::Language, Kind::Language, none, {} } } },
            // Millimetres for the margins.
            { WjToken::PrintSettings,
              { font(WjKey::PrintoutHeaderFont, CWjConfig::DefaultHeaderFontText),
                font(WjKey::PrintoutTitleFont, CWjConfig::DefaultTitleFontText),
                font(WjKey::PrintoutContentsFont, CWjConfig::DefaultContentsFontText),
                font(WjKey::PrintoutFooterFont, CWjConfig::DefaultFooterFontText),
                integer(WjKey::PrintoutLeftMargin, 20, CWjRanges::PrintoutMargin),
                integer(WjKey::PrintoutRightMargin, 15, CWjRanges::PrintoutMargin),
                integer(WjKey::PrintoutTopMargin, 10, CWjRanges::PrintoutMargin),
                integer(WjKey::PrintoutBottomMargin, 15, CWjRanges::PrintoutMargin) } },
            { WjToken::UserTexts, {} },
            { WjToken::CompleterTexts, {} },
            { WjToken::CompanyFormatSettings,
              { field(WjKey::Format1Field1, empty), field(WjKey::Format1Field2, company),
                field(WjKey::Format1Field3, type),
                flag(formats + WjKey::Format1Field2InBrackets, false),
                flag(formats + WjKey::Format1Field3InBrackets, false),
                field(WjKey::Format2Field1, empty),
                field(WjKey::Format2Field2, QStringLiteral("lastname")),
                field(WjKey::Format2Field3, company), field(WjKey::Format2Field4, type),
                flag(formats + WjKey::Format2Field3InBrackets, false),
                flag(formats + WjKey::Format2Field4InBrackets, false) } },
            { WjToken::Company1Columnwidths, { widths(WjKey::Company1ColumnWidths) }, true },
            { WjToken::Company2Columnwidths, { widths(WjKey::Company2ColumnWidths) }, true },
        };
    }();
    return list;
}

const Row *row(const QString &key)
{
    static const QHash<QString, const Row *> rows = [] {
        QHash<QString, const Row *> byKey;
        // The rows must be visited by reference, since the index stores their addresses; the
        // address of a copy would dangle after the loop step.
        for (const Section &section : sections()) {
            for (const Row &row : section.rows)
                byKey.insert(row.key, &row);
        }
        return byKey;
    }();
    return rows.value(key, nullptr);
}

QVariant defaultValue(const QString &key)
{
    const Row *found = row(key);
    return found ? found->fallback : QVariant();
}

int defaultInt(const QString &key)
{
    // An unknown key and a row without a default both give 0, as toInt() of an invalid QVariant
    // does, so 0 does not prove that the key has a row.
    return defaultValue(key).toInt();
}

KVXRange range(const QString &key)
{
    const Row *found = row(key);
    // A row may exist and still have no range, as text rows do, so both are tested before the
    // optional is read.
    return found && found->range ? *found->range : KVXRange { INT_MIN, INT_MAX };
}

int storedInt(const QString &key)
{
    return storedInt(CWjSettings(), key);
}

int storedInt(const QSettings &settings, const QString &key)
{
    return storedInt(settings, key, defaultInt(key));
}

int storedInt(const QSettings &settings, const QString &key, int fallback)
{
    const Row *found = row(key);
    // Where asserts are compiled out, a key without a row goes on with the full int range, which
    // is why found is tested again below.
    Q_ASSERT_X(found && found->range, "storedInt", qPrintable(key));
    const KVXRange bounds = range(key);
    // Only the form the program writes is a number: "1e3", "12.5" or "0x10"
    // were never stored by a dialog.
    static const QRegularExpression digits(QStringLiteral("^[-+]?[0-9]+$"));
    const QString text = settings.value(key).toString().trimmed();
    // An absent key gives an empty text, which fails the pattern too. The fallback is returned
    // unclamped, so a caller may pass one outside the range.
    if (!digits.match(text).hasMatch())
        return fallback;
    bool fits = false;
    qlonglong number = text.toLongLong(&fits);
    // The pattern has already matched, so the conversion can only fail by overflow, and the sign
    // tells which end was passed: twenty nines become LLONG_MAX and then the upper bound.
    if (!fits)
        number = text.startsWith(QLatin1Char('-')) ? LLONG_MIN : LLONG_MAX;
    // Must come before the clamp, which would turn the number into the lower bound and hide that
    // it was too small.
    if (number < bounds.minimum && found && found->noneBelowRange)
        return fallback;
    // Clamped as qlonglong and narrowed afterwards: with a 32-bit int, narrowing 4294967297 first
    // would give 1 instead of the upper bound.
    return int(qBound(qlonglong(bounds.minimum), number, qlonglong(bounds.maximum)));
}

QSize storedSketchSize()
{
    // Each side falls back by itself: an unreadable height gives 600 and leaves a valid stored
    // width as it is.
    return QSize(storedInt(WjKey::SketchWidth), storedInt(WjKey::SketchHeight));
}

} // namespace KVXSettingsFileFormat
