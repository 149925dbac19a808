/*
 * Counts, for each row of the all-reports model, how many values match a search text, sorted into
 * result groups. run() first lets countFileHits count the section rows of reports without models
 * into m_fileHits, then walks the reports and adds up their own columns and their sections, which
 * countSection takes from the models or from m_fileHits. For the file there are two ways:
 * countInSql lets SQLite do the counting, countJoinedInSql reads the rows and tests them here.
 * What SQLite cannot decide goes through valueMatches, matchesText and companyMatches, the tests
 * also used on model values.
 */
#include "document/kvxreportsearch.h"

#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"

#include <QDate>
#include <QMap>
#include <QSqlQuery>
#include <QTime>

#include <algorithm>

using KVXReportSections::SearchedColumn;
using KVXReportSections::Section;

namespace {

// The columns of a report's own row that each result group reads.
const QVector<const char *> &reportColumns(int group)
{
    // The position in this list is the group number, so a group without columns of its own keeps
    // an empty entry. Taking one out would shift the columns of the later groups to the wrong
    // result.
    static const QVector<QVector<const char *>> columns {
        { "inspection_date", "inspection_time_from", "inspection_time_to", "env_time",
          "env_weather1", "env_weather2", "env_weather3", "env_temperature", "env_humidity",
          "progress", "special_incidents" },
        {},
        { "deficiencies" },
        { "tests", "notice" },
        { "interventions" },
        {},
        {},
        {},
    };
    static_assert(KVXReportSections::SearchGroupCount == 8, "one entry per result group");
    return columns.at(group);
}

// The same character as char(1) in the SQL of countJoinedInSql: that joins the texts, and splitRef
// takes them apart here, so the two must change together.
const QChar Separator(0x0001);

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 128; });
}

// The text for a LIKE ... ESCAPE '\' that finds it anywhere.
QString likePattern(const QString &text)
{
    QString pattern = text;
    // The backslash comes first, or those put in for % and _ would be doubled in turn. For 50%_a
    // the result is %50\%\_a%, which finds the percent sign and the underscore as plain
    // characters.
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + pattern + QLatin1Char('%');
}

// A raw value of the file as the table model hands it out with the edit role
// for a column of that type.
QVariant asModelValue(QVariant value, int type)
{
    // Type 0 leaves the value as SQLite gave it. NULL becomes a null of the column's type, or an
    // invalid value for a Double; either way isNull() holds, and valueMatches tests it as an empty
    // text.
    if (type == 0 || !value.isValid())
        return value;
    if (value.isNull())
        return type == QVariant::Double ? QVariant() : QVariant(QVariant::Type(type));
    value.convert(type);
    return value;
}

QString typeFilter(const Section &section)
{
    // The leading space lets callers put this straight after the table name. A section with a type
    // other than 0 takes only the rows of that type, and the caller then has to bind :type before
    // it runs the statement.
    return section.type != 0 ? QStringLiteral(" WHERE type = :type") : QString();
}

} // namespace

int KVXSearchHits::total() const
{
    int sum = 0;
    for (const int count : counts)
        sum += count;
    return sum;
}

QVector<KVXSearchHits> KVXDocument::searchReports(const KVXSearchOptions &options)
{
    // Each call makes its own search object, so no file hits or company verdicts carry over from
    // an earlier search.
    return KVXReportSearch(this, options).run();
}

// The word pattern is built for every search but read only by a whole-word one, so a text that is
// no valid expression does not disturb a plain search. For Rohr the pattern is \bRohr\b, which
// finds "Rohr 5" but not "Rohre".
KVXReportSearch::KVXReportSearch(KVXDocument *document, const KVXSearchOptions &options)
    : m_document(document)
    , m_options(options)
    , m_wordPattern(QStringLiteral("\\b") + options.text + QStringLiteral("\\b"), Qt::CaseSensitive,
                    QRegExp::RegExp)
    // Set up once for the whole search: contains() would build its tables
    // for every value anew.
    , m_matcher(options.text, options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive)
{
}

QVector<KVXSearchHits> KVXReportSearch::run()
{
    QVector<KVXSearchHits> result;
    KVXAllEntryTableModel *model = m_document ? m_document->modelEntryAll() : nullptr;
    if (!model)
        return result;
    // Company verdicts are dropped at the start because the company rows may have been edited
    // since they were reached.
    m_companyHits.clear();
    m_companyIdsReady = false;
    const int rows = model->rowCount(QModelIndex(), true);
    // Must come before the loop over the reports, because countSection reads m_fileHits for a
    // report without models. It must come after the reset above, because it fills the company
    // verdicts itself.
    countFileHits(model);
    // Columns and sections looked up once for all reports.
    const int idColumn = model->fieldIndex(QStringLiteral("id"));
    const int numberColumn = model->fieldIndex(QStringLiteral("number"));
    const int sampleColumn = model->fieldIndex(QStringLiteral("construction_material_sample"));
    QVector<QVector<int>> columns(KVXReportSections::SearchGroupCount);
    QVector<QVector<int>> sections(KVXReportSections::SearchGroupCount);
    for (int group = 0; group < KVXReportSections::SearchGroupCount; ++group) {
        for (const char *column : reportColumns(group))
            columns[group] << model->fieldIndex(QString::fromLatin1(column));
    }
    for (int index = 0; index < KVXReportSections::count(); ++index) {
        // Each section feeds one group, and the sections of a group add to the same count. Those
        // marked NotSearched are left out, here and in countFileHits.
        const int group = KVXReportSections::at(index).searchGroup;
        if (group != KVXReportSections::NotSearched)
            sections[group] << index;
    }
    result.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        KVXSearchHits hits;
        hits.entryId = model->data(model->index(row, idColumn), Qt::EditRole).toInt();
        hits.number = model->data(model->index(row, numberColumn), Qt::EditRole).toString();
        for (int group = 0; group < KVXReportSections::SearchGroupCount; ++group) {
            int count = 0;
            for (const int column : qAsConst(columns.at(group))) {
                if (valueMatches(model->data(model->index(row, column), Qt::EditRole)))
                    ++count;
            }
            for (const int section : qAsConst(sections.at(group)))
                count += countSection(section, hits.entryId);
            if (group == KVXReportSections::SearchMaterials) {
                // The flag is not searched as true or false but by the text it reads as:
                // sampleText when it is set, an empty text when it is not. A match adds one to the
                // materials group.
                const bool sample
                    = model->data(model->index(row, sampleColumn), Qt::EditRole).toBool();
                if (valueMatches(sample ? m_options.sampleText : QString()))
                    ++count;
            }
            hits.counts[group] = count;
        }
        result << hits;
    }
    m_fileHits.clear();
    m_companyHits.clear();
    return result;
}

int KVXReportSearch::countSection(int index, int entryId)
{
    // Asked again for each report, since countFileHits may have had models built for the report it
    // took the column types from. A report with models is read through them so that unsaved edits
    // count; the others get their number from m_fileHits, which gives 0 where nothing was found.
    if (!m_document->hasEntryModels(entryId))
        return m_fileHits.value(index).value(entryId);
    const Section &section = KVXReportSections::at(index);
    KVXSqlTableModel *model = m_document->modelOfSection(section, entryId);
    if (!model)
        return 0;
    QVector<int> columns;
    for (const SearchedColumn &column : section.searched)
        columns << model->fieldIndex(QString::fromLatin1(column.field));
    int count = 0;
    const int rows = model->rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = model->data(model->index(row, columns.at(i)), Qt::EditRole);
            // A company column holds an id, so it is tested by the names behind it. Otherwise a
            // search for 12 would find each row that refers to company 12.
            if (section.searched.at(i).company ? companyMatches(value) : valueMatches(value))
                ++count;
        }
    }
    return count;
}

// Counts, with one query per section, the hits in the rows of every report
// that has no models yet, each value converted as the models would hand it
// out.
void KVXReportSearch::countFileHits(KVXAllEntryTableModel *model)
{
    m_fileHits.clear();
    const int rows = model->rowCount(QModelIndex(), true);
    QSet<int> unbuilt;
    int modelled = -1;
    for (int row = 0; row < rows; ++row) {
        const int id = model->fieldData(row, QStringLiteral("id"), Qt::EditRole).toInt();
        // One report with models is enough for the column types, so the last one found is kept.
        // The ids of the reports without models form the filter that both counting methods apply
        // to their results.
        if (m_document->hasEntryModels(id))
            modelled = id;
        else
            unbuilt.insert(id);
    }
    if (unbuilt.isEmpty())
        return;
    // The column types come from the models of one report: that of a report
    // already built, or else any other.
    if (modelled < 0)
        modelled = *unbuilt.begin();
    QSqlDatabase *db = KVXDocument::database();
    if (!db)
        return;
    const QString &text = m_options.text;
    // SQLite's instr() finds exactly what a case-sensitive search finds, and
    // its LIKE what a case-blind one finds for a search text of ASCII
    // characters, in every text without a long s or a Kelvin sign (the only
    // characters that fold to ASCII): such searches are counted by SQLite.
    const bool countedBySqlite = !m_options.wholeWord && (m_options.caseSensitive || isAscii(text));
    // Rows whose joined text cannot hold the search text leave it out, so it
    // is never converted for the program. SQLite's LIKE folds ASCII letters
    // only: beside it, the only characters that fold to ASCII (long s and
    // the Kelvin sign) let a row through.
    m_prefilter.clear();
    m_prefilterValues.clear();
    if (!countedBySqlite && !m_options.wholeWord && !text.contains(Separator)) {
        if (m_options.caseSensitive) {
            m_prefilter = QStringLiteral("instr(%1, :needle) > 0");
            m_prefilterValues.insert(QStringLiteral(":needle"), text);
        } else if (isAscii(text)) {
            m_prefilter = QStringLiteral("(%1 LIKE :pattern ESCAPE '\\' OR instr(%1, :longs) > 0 "
                                         "OR instr(%1, :kelvin) > 0)");
            m_prefilterValues.insert(QStringLiteral(":pattern"), likePattern(text));
            m_prefilterValues.insert(QStringLiteral(":longs"), QString(QChar(0x017F)));
            m_prefilterValues.insert(QStringLiteral(":kelvin"), QString(QChar(0x212A)));
        }
    }
    for (int index = 0; index < KVXReportSections::count(); ++index) {
        const Section &section = KVXReportSections::at(index);
        if (section.searchGroup == KVXReportSections::NotSearched)
            continue;
        KVXSqlTableModel *typed = m_document->modelOfSection(section, modelled);
        // Asking for a section may give the report its models, and countSection then reads the
        // report from those. So it leaves the set before a statement is run, and its rows are not
        // counted from the file.
        unbuilt.remove(modelled);
        if (!typed)
            continue;
        // A case-blind search for beton is left to SQLite. One for Fläche is not, because SQLite's
        // LIKE does not take Ä and ä as equal, and neither is a whole-word search, which needs the
        // regular expression.
        if (countedBySqlite)
            countInSql(index, typed, unbuilt, *db);
        else
            countJoinedInSql(index, typed, unbuilt, *db);
    }
}

// One section read row by row. Text columns come joined into one text per
// row: reading fewer, longer values from the file costs far less, and a row
// whose joined text lacks the search text has no hit in any of them. The
// separator ends a word, so whole-word matches inside one column are kept.
void KVXReportSearch::countJoinedInSql(int index, KVXSqlTableModel *typed, const QSet<int> &unbuilt,
                                       QSqlDatabase &db)
{
    const Section &section = KVXReportSections::at(index);
    const QVector<SearchedColumn> &columns = section.searched;
    QVector<int> textColumns;
    QVector<int> otherColumns;
    QVector<int> types;
    QStringList other;
    QStringList joined;
    QStringList texts;
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = QString::fromLatin1(columns.at(i).field);
        const int type = typed->columnType(typed->fieldIndex(name));
        types << type;
        // Only plain text columns can be joined. A company id has to be looked up, and dates,
        // times and numbers have to be converted and formatted before the test, so these are
        // selected one by one.
        if (!columns.at(i).company && type == QVariant::String) {
            textColumns << i;
            texts << name;
            // NULL has to become an empty text, because a single NULL joined with || would make
            // the whole text NULL. It also keeps the number of parts equal to the number of text
            // columns.
            joined << QStringLiteral("coalesce(%1, '')").arg(name);
        } else {
            otherColumns << i;
            other << name;
        }
    }
    // The result is read by position below: rowid, entry_id, the other columns from 2 on, then the
    // joined text. With two texts a and c and a date b, the row is rowid, entry_id, b and the
    // joined a and c, so b is at 0 + 2 and the joined text at 1 + 2.
    QStringList selected { QStringLiteral("rowid"), QStringLiteral("entry_id") };
    selected << other;
    const QString all = joined.join(QStringLiteral(" || char(1) || "));
    if (!joined.isEmpty() && m_prefilter.isEmpty())
        selected << all;
    else if (!joined.isEmpty())
        selected << QStringLiteral("CASE WHEN %1 THEN %2 END").arg(m_prefilter.arg(all), all);
    const QString tableName = QString::fromLatin1(section.table);
    const QString sql
        = QStringLiteral("SELECT %1 FROM %2%3")
              .arg(selected.join(QStringLiteral(", ")), tableName, typeFilter(section));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return;
    if (section.type != 0)
        query.bindValue(QStringLiteral(":type"), section.type);
    if (!m_prefilter.isEmpty() && !joined.isEmpty()) {
        for (auto it = m_prefilterValues.cbegin(); it != m_prefilterValues.cend(); ++it)
            query.bindValue(it.key(), it.value());
    }
    if (!query.exec())
        return;
    // A text that holds the separator itself is read again on its own.
    QSqlQuery single(db);
    const bool singleReady = !texts.isEmpty()
        && single.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = :rowid")
                              .arg(texts.join(QStringLiteral(", ")), tableName));
    // A whole-word text is read as a regular expression, so a miss of the plain matcher proves
    // nothing: a.c finds abc as a word. Such a search has to test the parts of each row.
    const bool joinedSkips = !m_options.wholeWord && !m_options.text.contains(Separator);

    QHash<int, int> &hits = m_fileHits[index];
    // Dates, times and numbers repeat: the verdict on a stored text of a
    // column type is kept instead of converting and formatting it again.
    QVector<QHash<QString, bool>> verdicts(types.size());
    while (query.next()) {
        const int entryId = query.value(1).toInt();
        // The statement does not filter by report. One with models is passed over here, since
        // countSection counts it from the models, and the file may lag behind its edits.
        if (!unbuilt.contains(entryId))
            continue;
        int count = 0;
        for (int k = 0; k < otherColumns.size(); ++k) {
            const int i = otherColumns.at(k);
            const QVariant raw = query.value(k + 2);
            bool hit;
            if (columns.at(i).company) {
                hit = companyMatches(raw);
            } else if (raw.isNull() || raw.userType() != QMetaType::QString) {
                hit = valueMatches(asModelValue(raw, types.at(i)));
            } else {
                // Verdicts are kept per column, because the same stored text can turn into
                // different values under different column types. Only values that arrive as text
                // are kept; NULL and numbers go to the test directly.
                const QString text = raw.toString();
                const auto known = verdicts.at(i).constFind(text);
                if (known != verdicts.at(i).constEnd()) {
                    hit = known.value();
                } else {
                    hit = valueMatches(asModelValue(raw, types.at(i)));
                    verdicts[i].insert(text, hit);
                }
            }
            if (hit)
                ++count;
        }
        if (!textColumns.isEmpty()) {
            const QString joinedText = query.value(otherColumns.size() + 2).toString();
            if (!joinedSkips || m_matcher.indexIn(joinedText) >= 0) {
                QVector<QStringRef> parts = joinedText.splitRef(Separator);
                // Two text columns give two parts, even if both are empty. If one of them holds
                // the separator there are three, and a part can no longer be assigned to its
                // column, so the row is read again by its rowid.
                if (parts.size() == textColumns.size()) {
                    for (const QStringRef &part : qAsConst(parts)) {
                        const bool hit = m_options.wholeWord
                            ? matchesText(part.toString())
                            : m_matcher.indexIn(part.constData(), part.size()) >= 0;
                        if (hit)
                            ++count;
                    }
                } else if (singleReady) {
                    single.bindValue(QStringLiteral(":rowid"), query.value(0));
                    if (single.exec() && single.next()) {
                        for (int k = 0; k < textColumns.size(); ++k) {
                            if (matchesText(single.value(k).toString()))
                                ++count;
                        }
                    }
                    // Ends the one-row result, so that it does not stay open while the outer query
                    // goes on and the statement is ready for the next rowid.
                    single.finish();
                }
            }
        }
        if (count > 0)
            hits[entryId] += count;
    }
}

// One section counted by SQLite, one result row per report: texts through
// instr() or LIKE, company ids and the stored values of dates, times and
// numbers through the lists of those that match, each decided here once.
void KVXReportSearch::countInSql(int index, KVXSqlTableModel *typed, const QSet<int> &unbuilt,
                                 QSqlDatabase &db)
{
    const Section &section = KVXReportSections::at(index);
    const QVector<SearchedColumn> &columns = section.searched;
    const QString tableName = QString::fromLatin1(section.table);
    const QString filter = typeFilter(section);
    const QString &text = m_options.text;
    QMap<QString, QVariant> values;
    if (section.type != 0)
        values.insert(QStringLiteral(":type"), section.type);

    // Done once per run and shared by the sections. The ids become one text such as [3,17], so a
    // statement needs a single bound value however many companies match. An empty list means that
    // none matched, and company columns then add no term.
    if (!m_companyIdsReady) {
        QStringList ids;
        for (KVXSqlTableModel *list :
             { m_document->modelCompany1(), m_document->modelCompany2() }) {
            if (!list)
                continue;
            const int rows = list->rowCount(QModelIndex(), true);
            for (int row = 0; row < rows; ++row) {
                const QVariant id = list->fieldData(row, QStringLiteral("id"), Qt::EditRole);
                if (companyMatches(id))
                    ids << QString::number(id.toInt());
            }
        }
        m_companyIds = ids.isEmpty()
            ? QString()
            : QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
        m_companyIdsReady = true;
    }

    // A long s or a Kelvin sign in a text matters only to a search text with
    // the letter it folds to.
    QStringList foldedChars;
    // For the search text mask both characters matter. For beton neither does, and then the simple
    // LIKE below is enough.
    if (!m_options.caseSensitive && text.contains(QLatin1Char('s'), Qt::CaseInsensitive))
        foldedChars << QStringLiteral(":longs");
    if (!m_options.caseSensitive && text.contains(QLatin1Char('k'), Qt::CaseInsensitive))
        foldedChars << QStringLiteral(":kelvin");
    QStringList hitTerms;
    QStringList flagTerms;
    QStringList texts;
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = QString::fromLatin1(columns.at(i).field);
        const int type = typed->columnType(typed->fieldIndex(name));
        if (columns.at(i).company) {
            if (!m_companyIds.isEmpty()) {
                hitTerms << QStringLiteral(
                                "coalesce(%1 IN (SELECT value FROM json_each(:companies)), 0)")
                                .arg(name);
                values.insert(QStringLiteral(":companies"), m_companyIds);
            }
        } else if (type == QVariant::String) {
            texts << name;
            const QString column = QStringLiteral("coalesce(%1, '')").arg(name);
            if (m_options.caseSensitive) {
                hitTerms << QStringLiteral("(instr(%1, :needle) > 0)").arg(column);
            } else if (foldedChars.isEmpty()) {
                hitTerms << QStringLiteral("(%1 LIKE :pattern ESCAPE '\\')").arg(column);
            } else {
                QStringList found;
                for (const QString &holder : qAsConst(foldedChars))
                    found << QStringLiteral("instr(%1, %2) > 0").arg(column, holder);
                const QString flag
                    = QLatin1Char('(') + found.join(QStringLiteral(" OR ")) + QLatin1Char(')');
                flagTerms << flag;
                // A text with such a character counts 0 here even if LIKE would find it, because
                // the last query of this method tests it again. Counting it in both places would
                // make two hits of one value.
                hitTerms << QStringLiteral("(CASE WHEN %1 THEN 0 ELSE %2 LIKE :pattern ESCAPE "
                                           "'\\' END)")
                                .arg(flag, column);
            }
        } else {
            // The stored values that match, decided by the value test.
            QSqlQuery distinct(db);
            // These columns match by their formatted text: a time stored as 07:30:00 may read 7:30
            // AM, which the SQL here cannot compare. So each different stored value is tested
            // once, and the counting statement then looks for the stored values that passed.
            distinct.setForwardOnly(true);
            if (!distinct.prepare(
                    QStringLiteral("SELECT DISTINCT %1 FROM %2%3").arg(name, tableName, filter)))
                continue;
            if (section.type != 0)
                distinct.bindValue(QStringLiteral(":type"), section.type);
            if (!distinct.exec())
                continue;
            QStringList holders;
            bool nullMatches = false;
            while (distinct.next()) {
                const QVariant raw = distinct.value(0);
                if (!valueMatches(asModelValue(raw, type)))
                    continue;
                // IN does not find NULL, so a match of NULL needs a term of its own.
                if (raw.isNull()) {
                    nullMatches = true;
                    continue;
                }
                const QString holder = QStringLiteral(":v%1_%2").arg(i).arg(holders.size());
                holders << holder;
                // The raw value is bound, not the converted one, because IN compares it with what
                // the table holds.
                values.insert(holder, raw);
            }
            QStringList term;
            if (!holders.isEmpty())
                term << QStringLiteral("coalesce(%1 IN (%2), 0)").arg(name, holders.join(','));
            if (nullMatches)
                term << QStringLiteral("(%1 IS NULL)").arg(name);
            // The two parts exclude each other, so their sum is 0 or 1 for a row. A NULL gives 0 +
            // 1, thanks to coalesce, and a listed value gives 1 + 0.
            if (!term.isEmpty())
                hitTerms << QLatin1Char('(') + term.join(QLatin1Char('+')) + QLatin1Char(')');
        }
    }
    // Without a term there is nothing to add up, so the counting statement is not run.
    if (hitTerms.isEmpty())
        return;
    if (m_options.caseSensitive) {
        values.insert(QStringLiteral(":needle"), text);
    } else if (!texts.isEmpty()) {
        values.insert(QStringLiteral(":pattern"), likePattern(text));
        if (foldedChars.contains(QStringLiteral(":longs")))
            values.insert(QStringLiteral(":longs"), QString(QChar(0x017F)));
        if (foldedChars.contains(QStringLiteral(":kelvin")))
            values.insert(QStringLiteral(":kelvin"), QString(QChar(0x212A)));
    }
    const QString flags
        = flagTerms.isEmpty() ? QStringLiteral("0") : flagTerms.join(QStringLiteral(" OR "));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT entry_id, total(%1), total(%2) FROM %3%4 "
                                      "GROUP BY entry_id")
                           .arg(hitTerms.join(QStringLiteral(" + ")), flags, tableName, filter)))
        return;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec())
        return;
    QHash<int, int> &hits = m_fileHits[index];
    bool flagged = false;
    while (query.next()) {
        const int entryId = query.value(0).toInt();
        if (!unbuilt.contains(entryId))
            continue;
        const int count = int(query.value(1).toDouble());
        if (count > 0)
            hits[entryId] += count;
        // Only reports without models can set this, so a long s in a report that has models does
        // not cause the second reading.
        flagged = flagged || query.value(2).toDouble() > 0;
    }
    if (!flagged)
        return;
    // Texts with a long s or a Kelvin sign are left to the value test.
    QSqlQuery rest(db);
    rest.setForwardOnly(true);
    if (!rest.prepare(QStringLiteral("SELECT entry_id, %1 FROM %2%3")
                          .arg(texts.join(QStringLiteral(", ")), tableName, filter)))
        return;
    if (section.type != 0)
        rest.bindValue(QStringLiteral(":type"), section.type);
    if (!rest.exec())
        return;
    while (rest.next()) {
        const int entryId = rest.value(0).toInt();
        if (!unbuilt.contains(entryId))
            continue;
        for (int k = 0; k < texts.size(); ++k) {
            const QString value = rest.value(k + 1).toString();
            const bool folded
                = (foldedChars.contains(QStringLiteral(":longs")) && value.contains(QChar(0x017F)))
                || (foldedChars.contains(QStringLiteral(":kelvin"))
                    && value.contains(QChar(0x212A)));
            // Tests just the texts that counted 0 above for their long s or Kelvin sign. The
            // others in the row have been judged by LIKE already and must not be counted again.
            if (folded && matchesText(value))
                ++hits[entryId];
        }
    }
}

bool KVXReportSearch::valueMatches(const QVariant &value)
{
    // NULL is searched as an empty text, just as coalesce makes it one in the SQL, so that a
    // report gets the same count from the file as from its models.
    if (value.isNull())
        return matchesText(QString());
    switch (value.userType()) {
    case QMetaType::QDate:
        return matchesText(m_locale.toString(value.toDate(), QLocale::ShortFormat));
    case QMetaType::QTime:
        return matchesText(m_locale.toString(value.toTime(), QLocale::ShortFormat));
    default:
        return matchesText(value.toString());
    }
}

bool KVXReportSearch::matchesText(const QString &text) const
{
    // A text that makes no valid expression, such as a lone opening parenthesis, finds nothing in
    // a whole-word search.
    if (m_options.wholeWord)
        return m_wordPattern.isValid() && m_wordPattern.indexIn(text) >= 0;
    return m_matcher.indexIn(text) >= 0;
}

bool KVXReportSearch::companyMatches(const QVariant &companyId)
{
    // An empty company field is no hit, unlike an empty text column, which is still tested. The
    // SQL does the same by turning the NULL result of IN into 0.
    if (companyId.isNull() || !companyId.isValid())
        return false;
    bool ok = false;
    const int id = companyId.toInt(&ok);
    if (!ok)
        return false;
    // Many rows refer to the same few companies, so the verdict is kept by id. An id found in
    // neither list is kept as no hit and is not looked up again.
    const auto known = m_companyHits.constFind(id);
    if (known != m_companyHits.constEnd())
        return known.value();
    bool hit = false;
    KVXSqlTableModel *lists[] = { m_document->modelCompany1(), m_document->modelCompany2() };
    for (KVXSqlTableModel *list : lists) {
        const int row = list ? list->rowById(id) : -1;
        if (row < 0)
            continue;
        hit = valueMatches(list->fieldData(row, QStringLiteral("lastname"), Qt::EditRole))
            || valueMatches(list->fieldData(row, QStringLiteral("company"), Qt::EditRole))
            || valueMatches(list->fieldData(row, QStringLiteral("type"), Qt::EditRole));
        // The first list that has the id decides, even if its row does not match; the second is
        // asked only when the first lacks the id.
        break;
    }
    m_companyHits.insert(id, hit);
    return hit;
}
