// Every statement behind the printouts: the rows come back as plain values,
// so that a printout never holds a query and the company columns are listed
// in one place. Every value reaches SQL bound to a placeholder; column names
// are the callers' constants, checked to be plain names before they are
// spliced in.
#include "document/kvxprintoutreader.h"

#include "core/companyoutputformat.h"
#include "core/kvxglobals.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>

namespace {

using Bindings = QList<QPair<QString, QVariant>>;

// Accepts lower-case letters, digits and underscores with no digit in front: "company_id" passes,
// while "Pos", "a.b" and an empty name do not. A name that fails never gets into a statement.
bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

KVXError nameError(const QString &name)
{
    return KVXError::failure(KVXPrintoutReader::readFailedText(),
                             QStringLiteral("no column name: %1").arg(name));
}

// "<table>.a, <table>.b" of checked names; an error names the first bad one.
KVXError qualified(const QString &table, const QStringList &columns, QString &list)
{
    // Stops at the first name that is refused and leaves list as it was, so a caller must look at
    // the error before it uses list.
    QStringList parts;
    for (const QString &column : columns) {
        if (!isPlainName(column))
            return nameError(column);
        parts << table + QLatin1Char('.') + column;
    }
    list = parts.join(QStringLiteral(", "));
    return KVXError();
}

// ", company.id, company.type, ..." for the tail of a select list.
QString companyTail()
{
    // Starts with a comma because it goes straight behind a statement's own columns. The id comes
    // first and the fields follow in the order of companyFieldNames(); run() and companyFields()
    // find them by position alone, so this order must not change on its own.
    QString tail = QStringLiteral(", company.id");
    for (const QString &field : companyFieldNames())
        tail += QStringLiteral(", company.") + field;
    return tail;
}

// What follows a statement's own columns.
enum class Company {
    None,
    // companyTail(): a row has its company where company.id is not NULL.
    Joined,
    // companyFieldList() of a statement that reads only rows with a company.
    Present
};

// The column "<name>:length" of a statement holds the whole length of the
// text in column <name>, of which the statement reads only the start.
const QLatin1String LengthSuffix(":length");

// A character outside the basic plane takes two QChars, and its low surrogate is taken off again:
// four QChars holding one such pair count as 3. SQLite's length() counts characters the same way,
// so the two figures can be subtracted from each other.
qint64 codePoints(QStringView text)
{
    qint64 count = text.size();
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            --count;
    }
    return count;
}

// The text as printed; length is the whole text's length in characters
// where the statement read only its start.
QVariant printedValue(const QVariant &value, const QVariant &length = QVariant())
{
    // Numbers, NULL and binary data such as pictures pass through untouched; only text is ever
    // shortened.
    if (value.userType() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    if (text.size() <= KVXPrintoutReader::PrintedLength)
        return value;
    // Without a length from the statement, -1 makes printedText count the text it was given, which
    // is then the whole text.
    return KVXPrintoutReader::printedText(text, length.isNull() ? -1 : length.toLongLong());
}

// "<table>.a AS a, ..." reading no more of a text than is printed, then
// "<length of a> AS "a:length", ..." for printedValue's note: a report's
// texts are read once for every section that prints one of them, and a
// text of tens of megabytes read whole each time took minutes.
KVXError boundedColumns(const QString &table, const QStringList &columns, QString &list)
{
    // Yields two result columns for each name, first all values and then all lengths, so a caller
    // has to pass run() twice the number of names as ownCount.
    QStringList parts;
    QStringList lengths;
    for (const QString &column : columns) {
        if (!isPlainName(column))
            return nameError(column);
        const QString name = table + QLatin1Char('.') + column;
        // One character more than is printed is read, so that a longer text still exceeds
        // PrintedLength and printedValue sees that it must be shortened; a text of exactly
        // PrintedLength characters arrives whole. The typeof test keeps numbers and blobs as they
        // are, since substr would turn a number into text and cut a blob.
        parts << QStringLiteral("CASE WHEN typeof(%1) = 'text' THEN substr(%1, 1, %2) "
                                "ELSE %1 END AS %3")
                     .arg(name)
                     .arg(KVXPrintoutReader::PrintedLength + 1)
                     .arg(column);
        // NULL for anything but text, which printedValue takes as no length known.
        lengths << QStringLiteral("CASE WHEN typeof(%1) = 'text' THEN length(%1) END AS \"%2%3\"")
                       .arg(name, column, LengthSuffix);
    }
    list = (parts + lengths).join(QStringLiteral(", "));
    return KVXError();
}

// Runs a statement whose first ownCount columns are the row's own.
KVXError run(const QString &statement, const Bindings &values, int ownCount, Company company,
             KVXPrintRows &rows)
{
    // Every read in this file ends up here. The rows are appended to the caller's list, which is
    // not cleared first, and each value is copied out, so no query outlives the call.
    QSqlDatabase *db = KVXDocument::database();
    if (!db || !db->isOpen())
        return KVXError::failure(KVXPrintoutReader::readFailedText(),
                                 QStringLiteral("no open document"));
    QSqlQuery query(*db);
    // The rows are read once from front to back, so Qt need not keep the ones already passed in a
    // cache of its own.
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        return databaseError(query.lastError(), KVXPrintoutReader::readFailedText());
    for (const auto &value : values)
        query.bindValue(value.first, value.second);
    if (!query.exec())
        return databaseError(query.lastError(), KVXPrintoutReader::readFailedText());

    const QSqlRecord record = query.record();
    // One name table is built for each statement and shared by all its rows, instead of every row
    // carrying its own copy.
    QSharedPointer<KVXPrintRow::Columns> columns(new KVXPrintRow::Columns);
    // ownCount may be far larger than the record: statements with SELECT * pass the largest int to
    // say that all columns are the row's own. Company columns behind ownCount stay out of the
    // index, so value("id") finds the row's id and not that of the company.
    for (int i = 0; i < ownCount && i < record.count(); ++i) {
        // Where two own columns share a name, the first one keeps it. A statement that needs both
        // has to give one an alias, as tr_person_count does.
        if (!columns->index.contains(record.fieldName(i)))
            columns->index.insert(record.fieldName(i), i);
    }
    // With 10 own columns, a joined statement has company.id at position 10 and the company fields
    // from 11 on. A Present statement selects no id, so its fields begin at 10 already.
    if (company == Company::Joined) {
        columns->companyPresent = ownCount;
        columns->companyFirst = ownCount + 1;
    } else if (company == Company::Present) {
        columns->companyFirst = ownCount;
    }
    const int width = record.count();
    // Pairs each own column with the position of its length column, or -1 where there is none. For
    // the columns a and b, boundedColumns gives a, b, a:length, b:length, and this becomes 2, 3,
    // -1, -1.
    QVector<int> lengthOf(width, -1);
    for (int i = 0; i < ownCount && i < width; ++i) {
        lengthOf[i] = columns->index.value(record.fieldName(i) + LengthSuffix, -1);
    }
    while (query.next()) {
        KVXPrintRow row;
        row.m_columns = columns;
        row.m_values.reserve(width);
        for (int i = 0; i < width; ++i) {
            const int length = lengthOf.at(i);
            row.m_values.append(
                printedValue(query.value(i), length < 0 ? QVariant() : query.value(length)));
        }
        // A LEFT JOIN that found no company leaves company.id NULL, and the value at ownCount is
        // that id. A Present statement joins the company strictly, so the question does not arise
        // there.
        row.m_hasCompany = company == Company::Present
            || (company == Company::Joined && !row.m_values.value(ownCount).isNull());
        rows.append(row);
    }
    // next() returns false at the end of the rows and also when a step fails; only the error tells
    // the two apart. Rows read before a failure stay in the list, so callers go by the returned
    // error and not by whether rows came back.
    if (query.lastError().type() != QSqlError::NoError)
        return databaseError(query.lastError(), KVXPrintoutReader::readFailedText());
    return KVXError();
}

// The company columns without the id, for statements that only read rows
// whose company exists.
QString companyFieldList()
{
    // Goes with Company::Present. The fields stand in the same order as in companyTail(), only
    // without the id in front, which is why run() places companyFirst one position earlier for
    // these statements.
    QString list;
    for (const QString &field : companyFieldNames())
        list += QStringLiteral(", company.") + field;
    return list;
}

QString withoutCompanyCondition(const QString &table)
{
    // A row whose company_id points to a company that no longer exists counts as having none, the
    // same as NULL, so it still shows up in the lists. The outer brackets hold the OR together
    // when further conditions are joined on with AND.
    return QStringLiteral("(%1.company_id IS NULL OR NOT EXISTS (SELECT * FROM company where "
                          "company.id=%1.company_id))")
        .arg(table);
}

// The date range, then the current report, in the order the lists add them.
QString scopeClause(const KVXListScope &scope, const QString &reportClause, Bindings &values)
{
    // Each part starts with " AND ", so the statement must already have a condition behind its
    // WHERE. Both parts can apply at once: the current report is then listed only if its date lies
    // in the range too.
    QString clause;
    if (scope.dateFilter) {
        // BETWEEN takes in both end days. Dates in ISO form sort as text in the order of the
        // calendar, so a comparison of texts is enough.
        clause += QStringLiteral(" AND entry.inspection_date BETWEEN :fromDate AND :toDate");
        values.append({ QStringLiteral(":fromDate"), scope.fromDate.toString(Qt::ISODate) });
        values.append({ QStringLiteral(":toDate"), scope.toDate.toString(Qt::ISODate) });
    }
    // reportClause has to use the placeholder :id, because that is the name bound here; the caller
    // words it, since the column to compare differs between the tables.
    if (scope.currentReport) {
        clause += reportClause;
        values.append({ QStringLiteral(":id"), scope.currentEntryId });
    }
    return clause;
}

} // namespace

QVariant KVXPrintRow::value(const QString &column) const
{
    // A row that did not come from run() has no name table. It answers like an unknown column,
    // with an invalid QVariant, so callers cannot tell a misspelled name from a missing value.
    if (!m_columns)
        return QVariant();
    const auto it = m_columns->index.constFind(column);
    return it == m_columns->index.constEnd() ? QVariant() : m_values.value(it.value());
}

QString KVXPrintRow::text(const QString &column) const
{
    // NULL and an unknown column both come out as an empty string.
    return value(column).toString().trimmed();
}

QDate KVXPrintRow::date(const QString &column) const
{
    const QVariant v = value(column);
    // SQLite has no date type of its own, so a date may arrive as text. The first ten characters
    // are the day in ISO form, and a time behind them is dropped. Text that is no such date, or
    // none at all, gives an invalid QDate.
    if (v.type() == QVariant::Date)
        return v.toDate();
    return QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
}

QVariant KVXPrintRow::companyId() const
{
    // Only Company::Joined statements record where the id stands. For rows of the other kinds the
    // result is an invalid QVariant, even when the row does have a company, as those listRows puts
    // into withCompany do.
    const int present = m_columns ? m_columns->companyPresent : -1;
    return present < 0 ? QVariant() : m_values.value(present);
}

QMap<QString, QString> KVXPrintRow::companyFields() const
{
    QMap<QString, QString> fields;
    const QStringList &names = companyFieldNames();
    const int first = m_columns ? m_columns->companyFirst : -1;
    // The map holds each field name in any case, with an empty string where the statement read no
    // company or the join found none, so callers need not test for a key. Names and values meet by
    // position, counted from companyFirst.
    for (int i = 0; i < names.size(); ++i) {
        fields.insert(names.at(i),
                      first < 0 ? QString() : m_values.value(first + i).toString().trimmed());
    }
    return fields;
}

QString KVXPrintoutReader::readFailedText()
{
    return QCoreApplication::translate("KVXPrintoutReader",
                                       "Die Daten für den Ausdruck konnten nicht aus dem "
                                       "Dokument gelesen werden.");
}

// Cuts to PrintedLength and puts a note with the number of missing characters on a line of its
// own. wholeLength is the length in the database when text is only its start; a negative value
// means that text is complete.
QString KVXPrintoutReader::printedText(const QString &text, qint64 wholeLength)
{
    if (text.size() <= PrintedLength)
        return text;
    int cut = PrintedLength;
    // The limit counts QChars and may fall between the halves of a surrogate pair. The cut then
    // moves back by one, so no half character is printed.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    const QStringView printed = QStringView(text).left(cut);
    // Both figures count characters and not QChars. With a wholeLength of PrintedLength + 500 and
    // no surrogates in the printed part, the note speaks of 500 characters left out.
    const qint64 whole = wholeLength < 0 ? codePoints(text) : wholeLength;
    const QString note = shortenedNote(whole - codePoints(printed));
    QString result;
    result.reserve(cut + 1 + note.size());
    result.append(printed.data(), printed.size());
    result.append(QLatin1Char('\n'));
    result.append(note);
    return result;
}

QString KVXPrintoutReader::shortenedNote(qint64 leftOut)
{
    // The number is written in the default locale, with its digit grouping.
    return QCoreApplication::translate("KVXPrintoutReader",
                                       "… (gekürzt: %1 weitere Zeichen nicht gedruckt)")
        .arg(QLocale().toString(leftOut));
}

QString KVXPrintoutReader::companyFilter(const QString &table, const QList<int> &companyIds)
{
    // No ids means no restriction, not an empty result. The ids 3 and 7 on entry_workforce give "
    // AND entry_workforce.company_id IN (3,7)". As integers they can be written into the statement
    // without a placeholder.
    if (companyIds.isEmpty())
        return QString();
    QStringList ids;
    ids.reserve(companyIds.size());
    for (int id : companyIds)
        ids << QString::number(id);
    return QStringLiteral(" AND ") + table
        + QStringLiteral(".company_id IN (%1)").arg(ids.join(QLatin1Char(',')));
}

KVXError KVXPrintoutReader::entryRows(int entryId, const QStringList &columns, KVXPrintRows &rows)
{
    QString list;
    const KVXError error = boundedColumns(QStringLiteral("entry"), columns, list);
    if (error.isError())
        return error;
    // Each name stands for a value and its length, hence twice the count. The aliases give the
    // values their plain column names back, so rows are still asked for "comment" and not for an
    // expression. An entryId that does not exist gives no rows and no error.
    return run(QStringLiteral("SELECT ") + list + QStringLiteral(" FROM entry WHERE id=:id"),
               { { QStringLiteral(":id"), entryId } }, 2 * columns.size(), Company::None, rows);
}

KVXError KVXPrintoutReader::sectionRows(int kind, int entryId, const QStringList &columns,
                                        KVXPrintRows &rows)
{
    const int index = KVXReportSections::indexOfKind(kind);
    if (index < 0)
        return KVXError::failure(readFailedText(), QStringLiteral("no section: %1").arg(kind));
    const KVXReportSections::Section &section = KVXReportSections::at(index);
    const QString table = QString::fromLatin1(section.table);
    // The id is read whether asked for or not, and repeated names are dropped, so own.size() is
    // exactly the number of columns in front of the company's. Asking for id, pos and comment
    // gives three own columns, with company.id at position 3.
    QStringList own { QStringLiteral("id") };
    for (const QString &column : columns) {
        if (!own.contains(column))
            own << column;
    }
    QString list;
    // Texts are read whole here, unlike in entryRows; printedValue shortens them only after they
    // have left the database.
    const KVXError error = qualified(table, own, list);
    if (error.isError())
        return error;

    QString statement = QStringLiteral("SELECT ") + list;
    // The LEFT JOIN keeps rows without a company; run() marks them by their NULL company.id. The
    // tail and the Company value passed to run() hang on the same flag and have to change
    // together.
    if (section.companies) {
        statement += companyTail() + QStringLiteral(" FROM ") + table
            + QStringLiteral(" LEFT JOIN company ON company.id=") + table
            + QStringLiteral(".company_id");
    } else {
        statement += QStringLiteral(" FROM ") + table;
    }
    statement += QStringLiteral(" WHERE ") + table + QStringLiteral(".entry_id=:entry_id");
    Bindings values { { QStringLiteral(":entry_id"), entryId } };
    // Several sections can share one table and are told apart by type; 0 stands for a section that
    // takes the table's rows whatever their type.
    if (section.type != 0) {
        statement += QStringLiteral(" AND ") + table + QStringLiteral(".type=:type");
        values.append({ QStringLiteral(":type"), section.type });
    }
    statement += QStringLiteral(" ORDER BY ") + table + QStringLiteral(".id");
    return run(statement, values, own.size(), section.companies ? Company::Joined : Company::None,
               rows);
}

// Gives one row for each time recording, with the workforce columns repeated on each of them. A
// workforce row without recordings still comes once, with NULL in the recording columns. A caller
// that adds up person_count or man_hours must therefore count them once for each id.
KVXError KVXPrintoutReader::workforceRows(int entryId, KVXPrintRows &rows)
{
    // Rows of equal pos are kept apart by their id, so that each workforce
    // row is one group with its own sums. The time recordings have no index
    // on their workforce row: those of the report's workforce rows are taken
    // out once, rather than the whole table searched for every row.
    const QString statement
        = QStringLiteral("WITH report_time_recording AS MATERIALIZED "
                         "(SELECT * FROM entry_time_recording WHERE workforce_id IN "
                         "(SELECT id FROM entry_workforce WHERE entry_id=:entry_id)) "
                         "SELECT entry_workforce.id, entry_workforce.comment, "
                         "entry_workforce.person_count, entry_workforce.man_hours, "
                         "entry_time_recording.person_count AS tr_person_count, "
                         "entry_time_recording.person_type, entry_time_recording.time_from, "
                         "entry_time_recording.time_to, entry_time_recording.breaks, "
                         "entry_time_recording.hours")
        + companyTail()
        + QStringLiteral(" FROM entry_workforce "
                         "LEFT JOIN report_time_recording AS entry_time_recording "
                         "ON entry_time_recording.workforce_id=entry_workforce.id "
                         "LEFT JOIN company ON company.id=entry_workforce.company_id "
                         "WHERE entry_workforce.entry_id=:entry_id "
                         "ORDER BY entry_workforce.pos, entry_workforce.id, "
                         "entry_time_recording.id ASC");
    // Four workforce columns and six of the recording make 10, and run() looks for company.id
    // right behind them, so a column added to the statement has to be counted here. The one bound
    // value serves both places where :entry_id stands.
    return run(statement, { { QStringLiteral(":entry_id"), entryId } }, 10, Company::Joined, rows);
}

// Reads no picture data, only what identifies the photos and how large their images are; photoRows
// then fetches a single photo by its id, so the pictures need not all be in memory together. A
// photo whose image row is missing is left out.
KVXError KVXPrintoutReader::photoIdents(int entryId, KVXPrintRows &rows)
{
    return run(
        QStringLiteral(
            "SELECT entry_photo.id, entry_photo.type, image.image_width, image.image_height "
            "FROM entry_photo,image ON image.id=entry_photo.photo_image_id "
            "WHERE entry_photo.entry_id=:entry_id ORDER BY entry_photo.type, entry_photo.pos"),
        { { QStringLiteral(":entry_id"), entryId } }, 4, Company::None, rows);
}

KVXError KVXPrintoutReader::photoRows(int photoId, KVXPrintRows &rows)
{
    // The image is joined strictly and the company loosely: a photo without a company still comes
    // back, while one without an image row gives no row at all. Six own columns stand before
    // company.id.
    return run(QStringLiteral("SELECT entry_photo.pos, entry_photo.type, entry_photo.caption, "
                              "entry_photo.date, entry_photo.comment, image.image")
                   + companyTail()
                   + QStringLiteral(" FROM entry_photo "
                                    "JOIN image ON image.id=entry_photo.photo_image_id "
                                    "LEFT JOIN company ON company.id=entry_photo.company_id "
                                    "WHERE entry_photo.id=:id"),
               { { QStringLiteral(":id"), photoId } }, 6, Company::Joined, rows);
}

// Fills up to three lists with a statement each: rows with a company, then, if withoutCompany is
// set, the texts of the reports themselves and the rows without a company. The first error ends
// the work and leaves the lists filled so far.
KVXError KVXPrintoutReader::listRows(const KVXListRequest &request, KVXListRows &rows)
{
    const int index = KVXReportSections::indexOfKind(request.kind);
    if (index < 0) {
        return KVXError::failure(readFailedText(),
                                 QStringLiteral("no section: %1").arg(request.kind));
    }
    const KVXReportSections::Section &section = KVXReportSections::at(index);
    const QString table = QString::fromLatin1(section.table);
    QString list;
    KVXError error = qualified(table, request.columns, list);
    if (error.isError())
        return error;
    // Both names are written into the SQL text below, so they pass the same check as the columns.
    // Empty means that the list has no such text.
    for (const QString &name : { request.textColumn, request.reportTextColumn }) {
        if (!name.isEmpty() && !isPlainName(name))
            return nameError(name);
    }
    QStringList conditions;
    if (section.type != 0)
        conditions << table + QStringLiteral(".type=%1").arg(section.type);
    // Rows whose text is NULL or only spaces drop out: the length of NULL is NULL, and NULL>0 is
    // not true.
    if (!request.textColumn.isEmpty())
        conditions << QStringLiteral("LENGTH(TRIM(%1.%2))>0").arg(table, request.textColumn);
    const QString reportClause = QStringLiteral(" AND %1.entry_id=:id").arg(table);
    const QString select
        = QStringLiteral("SELECT ") + list + QStringLiteral(", entry.inspection_date");
    // The one more is entry.inspection_date at the end of select; the company fields start right
    // behind it.
    const int ownCount = request.columns.size() + 1;

    {
        Bindings values;
        // Comma and ON make an inner join here, so only rows with an existing company remain. That
        // is what allows Company::Present and a field list without the id.
        QString statement = select + companyFieldList() + QStringLiteral(" FROM ") + table
            + QStringLiteral(",entry,company ON entry.id=%1.entry_id AND company.id = "
                             "%1.company_id")
                  .arg(table);
        // The scope and the company filter both begin with " AND ", so a condition has to stand
        // before them. Where neither type nor text gives one, the constant 1 takes its place.
        if (!conditions.isEmpty())
            statement += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        else
            statement += QStringLiteral(" WHERE 1");
        statement += scopeClause(request.scope, reportClause, values);
        statement += KVXPrintoutReader::companyFilter(table, request.scope.companyIds);
        error = run(statement, values, ownCount, Company::Present, rows.withCompany);
        if (error.isError())
            return error;
    }
    // The company filter applies to the statement above alone. What follows has no company to
    // compare, so it is limited just by the scope.
    if (!request.withoutCompany)
        return KVXError();

    if (!request.reportTextColumn.isEmpty()) {
        // scopeClause appends to the list it is given, so every statement starts with an empty one
        // of its own.
        Bindings values;
        // Here the table is entry itself, so the current report is matched by its own id instead
        // of an entry_id column. The result has two columns, the date and the text, and only
        // reports with some text in them.
        const QString statement
            = QStringLiteral("SELECT inspection_date,%1 FROM entry WHERE LENGTH(TRIM(%1))>0")
                  .arg(request.reportTextColumn)
            + scopeClause(request.scope, QStringLiteral(" AND id=:id"), values);
        error = run(statement, values, 2, Company::None, rows.reportTexts);
        if (error.isError())
            return error;
    }

    Bindings values;
    // The list always has a condition from here on, so the WHERE below needs no constant. The new
    // one goes behind the type, if there is one: type, no company, text. This has to wait until
    // the first statement is built, as that one reads the same list.
    conditions.insert(section.type != 0 ? 1 : 0, withoutCompanyCondition(table));
    const QString statement = select + QStringLiteral(" FROM ") + table
        + QStringLiteral(",entry ON entry.id=%1.entry_id WHERE ").arg(table)
        + conditions.join(QStringLiteral(" AND "))
        + scopeClause(request.scope, reportClause, values);
    return run(statement, values, ownCount, Company::None, rows.withoutCompany);
}

KVXError KVXPrintoutReader::equipmentRows(const KVXEquipmentRequest &request, KVXListRows &rows)
{
    // Both statements share these columns, so rows with and without a company answer to the same
    // names.
    const QString columns = QStringLiteral(
        "SELECT entry_equipment.id, entry_equipment.equipment, entry_equipment.operating_zone, "
        "entry_equipment.company_id, entry_equipment.entry_time, entry_equipment.exit_time, "
        "entry_equipment.operating_time, entry_equipment.downtime, "
        "entry_equipment.downtime_reasons, entry_equipment.comment, entry.inspection_date");
    // Counts the columns above, from the id to inspection_date; for rows with a company, run()
    // expects company.id at position 11.
    const int ownCount = 11;
    // The direction stands at the very end of ORDER BY and so affects only inspection_date.
    // Equipment and company names are sorted upwards either way.
    const QString order = request.ascending ? QStringLiteral("ASC") : QStringLiteral("DESC");
    // The current report alone, or else the date range.
    auto scopeOf = [&request](Bindings &values) {
        // Differs from scopeClause: the current report wins, and the dates are then not looked at.
        // A report outside the range is therefore still listed.
        if (request.scope.currentReport) {
            values.append({ QStringLiteral(":entry_id"), request.scope.currentEntryId });
            return QStringLiteral(" AND entry_equipment.entry_id=:entry_id");
        }
        if (!request.scope.dateFilter)
            return QString();
        values.append(
            { QStringLiteral(":fromDate"), request.scope.fromDate.toString(Qt::ISODate) });
        values.append({ QStringLiteral(":toDate"), request.scope.toDate.toString(Qt::ISODate) });
        return QStringLiteral(" AND entry.inspection_date BETWEEN :fromDate AND :toDate");
    };

    {
        Bindings values;
        // The join is strict although the rows go to run() as Joined. The id in the tail is never
        // NULL here, so each row has a company, and companyId() works on it.
        QString statement = columns + companyTail()
            + QStringLiteral(" FROM entry_equipment,entry,company "
                             "ON entry.id=entry_equipment.entry_id "
                             "WHERE company.id = entry_equipment.company_id")
            + KVXPrintoutReader::companyFilter(QStringLiteral("entry_equipment"),
                                               request.scope.companyIds)
            + scopeOf(values);
        // The first key decides how the rows are grouped: all equipment of one company together,
        // or all companies of one kind of equipment. The trailing space separates the direction
        // that follows.
        statement += request.byCompany
            ? QStringLiteral(" ORDER BY company.company, entry_equipment.equipment, "
                             "entry.inspection_date ")
            : QStringLiteral(" ORDER BY entry_equipment.equipment, company.company, "
                             "entry.inspection_date ");
        const KVXError error
            = run(statement + order, values, ownCount, Company::Joined, rows.withCompany);
        // One exit for two cases: a failed read returns its error, and a request for company rows
        // alone returns the success.
        if (error.isError() || !request.withoutCompany)
            return error;
    }
    Bindings values;
    // As in listRows, the chosen companies play no part for rows that have none.
    const QString statement = columns
        + QStringLiteral(" FROM entry_equipment,entry ON entry.id=entry_equipment.entry_id "
                         "WHERE ")
        + withoutCompanyCondition(QStringLiteral("entry_equipment")) + scopeOf(values)
        + QStringLiteral(" ORDER BY entry_equipment.equipment, entry.inspection_date ") + order;
    return run(statement, values, ownCount, Company::None, rows.withoutCompany);
}

bool KVXPrintoutReader::documentIsOpen()
{
    // The same test that run() makes before each statement.
    QSqlDatabase *db = KVXDocument::database();
    return db && db->isOpen();
}

KVXError KVXPrintoutReader::projectRows(KVXPrintRows &rows)
{
    // SELECT * leaves the number of columns to the document, so the largest int marks them all as
    // the row's own; run() stops at the columns that are really there.
    return run(QStringLiteral("SELECT * FROM kvx"), {}, std::numeric_limits<int>::max(),
               Company::None, rows);
}

KVXError KVXPrintoutReader::imageRows(int imageId, KVXPrintRows &rows)
{
    // Picture data is no text and so comes through printedValue in full. An unknown id leaves rows
    // as they were, without an error.
    return run(QStringLiteral("SELECT image FROM image WHERE id=:id"),
               { { QStringLiteral(":id"), imageId } }, 1, Company::None, rows);
}

KVXError KVXPrintoutReader::companyListRows(int list, KVXPrintRows &rows)
{
    return run(companyListStatement(list), {}, std::numeric_limits<int>::max(), Company::None,
               rows);
}

// For list 2, sorted by the column company with order 1, this gives "SELECT * FROM company WHERE
// category==2 ORDER BY company DESC"; any other order value sorts upwards. Lists other than 1 and
// 2 have no statement.
QString KVXPrintoutReader::companyListStatement(int list)
{
    if (list != 1 && list != 2)
        return QString();
    // The sort column comes only from the columns of table company; anything
    // else was refused when it was set.
    return QStringLiteral("SELECT * FROM company WHERE category==%1 ORDER BY %2%3")
        .arg(list)
        .arg(WjGlobals::companyListSortColumn(list),
             WjGlobals::companyListSortOrder(list) == 1 ? QStringLiteral(" DESC")
                                                        : QStringLiteral(" ASC"));
}

KVXError KVXPrintoutReader::reportDates(const KVXListScope &scope, bool ascending,
                                        KVXPrintRows &rows)
{
    QString statement = QStringLiteral("SELECT id, inspection_date FROM entry");
    Bindings values;
    // The current report goes before the date range, as in equipmentRows, and with neither set the
    // dates of all reports are read. Only one branch runs, so each can bring its own WHERE.
    if (scope.currentReport) {
        statement += QStringLiteral(" WHERE id=:id");
        values.append({ QStringLiteral(":id"), scope.currentEntryId });
    } else if (scope.dateFilter) {
        statement += QStringLiteral(" WHERE entry.inspection_date BETWEEN :fromDate AND :toDate");
        values.append({ QStringLiteral(":fromDate"), scope.fromDate.toString(Qt::ISODate) });
        values.append({ QStringLiteral(":toDate"), scope.toDate.toString(Qt::ISODate) });
    }
    statement += ascending ? QStringLiteral(" ORDER BY inspection_date ASC")
                           : QStringLiteral(" ORDER BY inspection_date DESC");
    return run(statement, values, 2, Company::None, rows);
}

// Unlike workforceRows, this can be limited to some companies, sorts by id without regard to pos,
// and also reads company_id from the workforce row. That value stays readable where the company
// itself is gone and the joined columns are NULL. A workforce row without recordings still gives
// one row.
KVXError KVXPrintoutReader::timeRecordingRows(int entryId, const QList<int> &companyIds,
                                              KVXPrintRows &rows)
{
    // The time records have no index by workforce row: taking this report's
    // first lets SQLite index them for the join instead of scanning all of
    // them once per workforce row.
    const QString statement
        = QStringLiteral(
              "WITH time_records AS MATERIALIZED (SELECT * FROM entry_time_recording "
              "WHERE workforce_id IN (SELECT id FROM entry_workforce WHERE entry_id=:entry_id)) "
              "SELECT entry_workforce.id, entry_workforce.comment, entry_workforce.person_count, "
              "entry_workforce.man_hours, entry_workforce.company_id AS workforce_company_id, "
              "entry_time_recording.person_count AS tr_person_count, "
              "entry_time_recording.person_type, entry_time_recording.time_from, "
              "entry_time_recording.time_to, entry_time_recording.breaks, "
              "entry_time_recording.hours")
        + companyTail()
        + QStringLiteral(" FROM entry_workforce "
                         "LEFT JOIN time_records AS entry_time_recording "
                         "ON entry_time_recording.workforce_id=entry_workforce.id "
                         "LEFT JOIN company ON company.id=entry_workforce.company_id "
                         "WHERE entry_workforce.entry_id=:entry_id")
        + companyFilter(QStringLiteral("entry_workforce"), companyIds)
        + QStringLiteral(" ORDER BY entry_workforce.id, entry_time_recording.id ASC");
    // Five workforce columns and six of the recording, one more than in workforceRows because of
    // workforce_company_id.
    return run(statement, { { QStringLiteral(":entry_id"), entryId } }, 11, Company::Joined, rows);
}

KVXError KVXPrintoutReader::companyHourRows(const KVXListScope &scope, KVXPrintRows &rows)
{
    // The hours come back one recording at a time; nothing is summed in SQL. The company's id and
    // name are own columns under aliases, so rows are asked for them by name and run() needs no
    // company part. Both are NULL for a workforce row without a company, and hours is NULL where
    // nothing was recorded.
    QString statement = QStringLiteral(
        "SELECT entry_workforce.entry_id, company.id AS company_id, "
        "company.company AS company_name, entry_time_recording.hours "
        "FROM entry INNER JOIN entry_workforce ON entry.id=entry_workforce.entry_id "
        "LEFT JOIN entry_time_recording ON entry_time_recording.workforce_id=entry_workforce.id "
        "LEFT JOIN company ON company.id=entry_workforce.company_id");
    Bindings values;
    bool where = false;
    if (scope.currentReport) {
        statement += QStringLiteral(" WHERE entry.id=:id");
        values.append({ QStringLiteral(":id"), scope.currentEntryId });
        where = true;
    } else if (scope.dateFilter) {
        statement += QStringLiteral(" WHERE entry.inspection_date BETWEEN :fromDate AND :toDate");
        values.append({ QStringLiteral(":fromDate"), scope.fromDate.toString(Qt::ISODate) });
        values.append({ QStringLiteral(":toDate"), scope.toDate.toString(Qt::ISODate) });
        where = true;
    }
    // Without a scope, " AND entry_workforce.company_id IN (3,7)" loses its first four characters
    // and becomes " WHERE entry_workforce.company_id IN (3,7)". An empty filter adds nothing,
    // whether or not a WHERE is there.
    const QString filter = companyFilter(QStringLiteral("entry_workforce"), scope.companyIds);
    // The filter starts with " AND "; the first condition needs a WHERE.
    statement += where || filter.isEmpty() ? filter : QStringLiteral(" WHERE") + filter.mid(4);
    statement += QStringLiteral(" ORDER BY company.company ASC");
    return run(statement, values, 4, Company::None, rows);
}

KVXError KVXPrintoutReader::listTwoCompanyRows(KVXPrintRows &rows)
{
    return run(QStringLiteral("SELECT id,type,company FROM company WHERE category=2"), {}, 3,
               Company::None, rows);
}

// Reads the name behind companyId and then collects every company row with that same name, the
// given one included. The ids are appended, so a caller can gather those of several companies in
// one list.
KVXError KVXPrintoutReader::sameNameCompanyIds(int companyId, QList<int> &ids)
{
    KVXPrintRows named;
    KVXError error = run(QStringLiteral("SELECT company FROM company WHERE id=:id"),
                         { { QStringLiteral(":id"), companyId } }, 1, Company::None, named);
    // An id without a row is no error: ids then stays as it was.
    if (error.isError() || named.isEmpty())
        return error;
    // Bound values: a name with a quote gathers its rows like any other.
    KVXPrintRows same;
    error = run(QStringLiteral("SELECT id FROM company WHERE company=:name"),
                { { QStringLiteral(":name"), named.first().value(QStringLiteral("company")) } }, 1,
                Company::None, same);
    for (const KVXPrintRow &row : qAsConst(same))
        ids << row.id();
    return error;
}
