#include "document/kvxdamagewatch.h"
#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"
#include "document/kvxschemawatch.h"
#include "document/kvxsideconnection.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace KVXDocumentPrivate;

namespace {
KVXDocument::TableMap tableColumnsOf(QSqlDatabase db);
} // namespace

// SQLite parses the whole schema before the first statement on a file; an
// object it cannot parse (a trigger of a newer SQLite, say, or one written
// straight into the schema table) fails every statement, which must not be
// read as a document without tables. The SQLite text, or empty.
QString KVXDocument::unreadableSchemaError()
{
    QSqlQuery query(s_database);
    if (query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return QString();
    const QString text = query.lastError().databaseText();
    return text.contains(QLatin1String("malformed database schema"), Qt::CaseInsensitive)
        ? text
        : QString();
}
KVXDocument::TableMap KVXDocument::readTableColumns()
{
    return tableColumnsOf(s_database);
}

KVXDocument::TableMap KVXDocument::readTableColumnsOf(QSqlDatabase db)
{
    return tableColumnsOf(db);
}

namespace {
KVXDocument::TableMap tableColumnsOf(QSqlDatabase db)
{
    KVXDocument::TableMap tables;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT name,sql FROM sqlite_master WHERE type=:type"));
    query.bindValue(QStringLiteral(":type"), QStringLiteral("table"));
    if (!query.exec())
        return tables;
    while (query.next())
        tables.insert(query.value(0).toString(),
                      KVXDocument::parseCreateTableColumns(query.value(1).toString()));
    return tables;
}
} // namespace

namespace {
// The closing quote of a quoted SQL name, or 0 when the character opens none.
QChar closingQuote(QChar opening)
{
    switch (opening.unicode()) {
    case '"':
        return QLatin1Char('"');
    case '`':
        return QLatin1Char('`');
    case '[':
        return QLatin1Char(']');
    default:
        return QChar();
    }
}

// Splits a column list at the commas between its pieces, not at those inside
// brackets, string literals or quoted names (NUMERIC(10,2), DEFAULT 'a,b').
QStringList splitColumnList(const QString &body)
{
    QStringList pieces;
    QString current;
    int depth = 0;
    QChar quote;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || !closingQuote(c).isNull()) {
            quote = c == QLatin1Char('\'') ? c : closingQuote(c);
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            depth = qMax(0, depth - 1);
        } else if (c == QLatin1Char(',') && depth == 0) {
            pieces << current;
            current.clear();
            continue;
        }
        current += c;
    }
    pieces << current;
    return pieces;
}
} // namespace

KVXDocument::TableColumns KVXDocument::parseCreateTableColumns(const QString &createStatement)
{
    TableColumns columns;
    const int first = createStatement.indexOf(QLatin1Char('('));
    const int last = createStatement.lastIndexOf(QLatin1Char(')'));
    if (first < 0 || last <= first)
        return columns;
    const QString body = createStatement.mid(first + 1, last - first - 1).simplified();
    static const QStringList constraints { QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                           QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                           QStringLiteral("FOREIGN") };
    for (const QString &rawPiece : splitColumnList(body)) {
        const QString piece = rawPiece.trimmed();
        if (piece.isEmpty())
            continue;
        // Database browsers write names as "name", [name] or `name`; the
        // name is what stands between the quotes.
        const QChar quote = closingQuote(piece.at(0));
        QString name;
        QString definition;
        if (!quote.isNull()) {
            int end = 1;
            for (;;) {
                end = piece.indexOf(quote, end);
                // A doubled quote inside a quoted name stands for itself.
                if (end < 0 || quote == QLatin1Char(']') || end + 1 >= piece.size()
                    || piece.at(end + 1) != quote)
                    break;
                end += 2;
            }
            if (end < 0)
                continue;
            name = piece.mid(1, end - 1);
            if (quote != QLatin1Char(']'))
                name.replace(QString(2, quote), QString(quote));
            definition = piece.mid(end + 1).trimmed();
        } else {
            const int blank = piece.indexOf(QLatin1Char(' '));
            if (blank < 0)
                continue;
            name = piece.left(blank).trimmed();
            // A table constraint is no column.
            if (constraints.contains(name, Qt::CaseInsensitive))
                continue;
            definition = piece.mid(blank + 1).trimmed();
        }
        if (name.isEmpty() || definition.isEmpty())
            continue;
        columns.insert(name, definition);
    }
    return columns;
}

// ---------------------------------------------------------------------------
// Checks of an opened working copy

namespace {
QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""))
        + QLatin1Char('"');
}

struct ForeignObject
{
    QString description;
    QStringList statements;
    // A trigger or a view: a row of the schema table and nothing else (no
    // pages of its own).
    bool schemaRowOnly = false;
};

// Removes every trigger and view in one statement. Each DROP searches the
// whole schema table for its row, so dropping thousands of planted ones one
// by one takes time that grows with the square of their number; their rows
// own no pages, so deleting the rows is the whole removal. The schema is
// read anew afterwards. False where SQLite does not allow it (a build that
// protects its schema table): then they are dropped one by one.
bool removeTriggersAndViews(QSqlDatabase db)
{
    QSqlQuery query(db);
    const bool removed = query.exec(QStringLiteral("PRAGMA writable_schema = ON"))
        && query.exec(
            QStringLiteral("DELETE FROM sqlite_master WHERE type IN ('trigger', 'view')"));
    query.exec(QStringLiteral("PRAGMA writable_schema = RESET"));
    QSqlQuery left(db);
    return removed
        && left.exec(
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')"))
        && left.next() && left.value(0).toInt() == 0;
}

// Lists longer than this are cut in messages: a planted schema may hold
// thousands of objects.
constexpr int MessageListLength = 15;

QString listForMessage(const QStringList &lines)
{
    QStringList shown = lines.mid(0, MessageListLength);
    if (lines.size() > MessageListLength)
        shown << KVXDocument::tr("… und %1 weitere").arg(lines.size() - MessageListLength);
    return shown.join(QLatin1Char('\n'));
}
} // namespace

namespace KVXDocumentPrivate {

// Tables that every version of the format has: a file without one of them is
// no document at all.
const QStringList &essentialTables()
{
    static const QStringList tables { QStringLiteral("kvx"), QStringLiteral("entry_photo"),
                                      QStringLiteral("entry_scheduleddelivery") };
    return tables;
}

QString schemaDamageFinding(QSqlDatabase db, int fd)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT name, sql FROM sqlite_master"))) {
        while (query.next()) { }
    }
    const QSqlError error = query.lastError();
    const QString code = error.nativeErrorCode();
    if (error.type() == QSqlError::NoError
        || (code != QLatin1String("11") && code != QLatin1String("26")))
        return QString();
    // "Not a database" is damage only in a file that says it is one: a text
    // or an empty file lacks the document's tables and is told so.
    char header[16];
    if (code == QLatin1String("26")
        && (::pread(fd, header, sizeof header, 0) != ssize_t(sizeof header)
            || std::memcmp(header, "SQLite format 3", 16) != 0))
        return QString();
    return KVXDocument::tr("Das Verzeichnis der Tabellen ist beschädigt (%1).")
        .arg(error.databaseText());
}

QString cutShortFinding(int fd)
{
    unsigned char header[100];
    struct stat info;
    if (::fstat(fd, &info) != 0 || ::pread(fd, header, sizeof header, 0) != ssize_t(sizeof header)
        || std::memcmp(header, "SQLite format 3", 16) != 0)
        return QString();
    const auto be32 = [&header](int at) {
        return quint32(header[at]) << 24 | quint32(header[at + 1]) << 16
            | quint32(header[at + 2]) << 8 | quint32(header[at + 3]);
    };
    const int raw = header[16] << 8 | header[17];
    const qint64 pageSize = raw == 1 ? 65536 : raw;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return QString();
    const qint64 pages = qint64(info.st_size) / pageSize;
    // The header's count of pages counts only where its last writer kept it
    // (the change counter equal to "valid for"); a part of a page is never
    // what SQLite writes.
    const qint64 counted = be32(24) == be32(92) ? qint64(be32(28)) : 0;
    if (counted > pages)
        return KVXDocument::tr("Die Datei endet vorzeitig: Von ihren %1 Seiten sind nur %2 "
                               "vorhanden.")
            .arg(counted)
            .arg(pages);
    if (qint64(info.st_size) % pageSize != 0)
        return KVXDocument::tr("Die Datei endet vorzeitig, mitten in ihrer Seite %1.")
            .arg(pages + 1);
    return QString();
}
} // namespace KVXDocumentPrivate

namespace {

// Tables the upgrade of an older document creates when they are absent.
const QStringList &tablesMadeByUpgrade()
{
    static const QStringList tables { QStringLiteral("external_entry_number"),
                                      QStringLiteral("entry_telephone_notice"),
                                      QStringLiteral("entry_concern"),
                                      QStringLiteral("entry_time_recording"),
                                      QStringLiteral("entry_equipment") };
    return tables;
}

// The tables and columns of a new document, read from the creation script.
const KVXDocument::TableMap &creationScriptTables()
{
    static const KVXDocument::TableMap tables = [] {
        KVXDocument::TableMap map;
        QFile script(QStringLiteral(":/KVXDatabase/Resources/database_create.sql"));
        if (!script.open(QIODevice::ReadOnly))
            return map;
        const QRegularExpression createTable(QStringLiteral("^CREATE\\s+TABLE\\s+(\\w+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        for (const QString &part : QString::fromUtf8(script.readAll()).split(QLatin1Char(';'))) {
            const QRegularExpressionMatch match = createTable.match(part.trimmed());
            if (match.hasMatch())
                map.insert(match.captured(1), KVXDocument::parseCreateTableColumns(part.trimmed()));
        }
        return map;
    }();
    return tables;
}
} // namespace

namespace {
// One word, number, literal, quoted name or bracketed group of a column
// definition, as far as telling the file format's own definitions apart needs.
struct SqlToken
{
    enum Kind { Word, Number, Literal, Quoted, Group, Other } kind;
    QString text;
};

QList<SqlToken> sqlTokens(const QString &text)
{
    QList<SqlToken> tokens;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const int start = i;
        if (c.isLetter() || c == QLatin1Char('_')) {
            while (i < n && (text.at(i).isLetterOrNumber() || text.at(i) == QLatin1Char('_')))
                ++i;
            tokens.append({ SqlToken::Word, text.mid(start, i - start) });
        } else if (c.isDigit() || c == QLatin1Char('.')) {
            while (i < n && (text.at(i).isLetterOrNumber() || text.at(i) == QLatin1Char('.')))
                ++i;
            tokens.append({ SqlToken::Number, text.mid(start, i - start) });
        } else if (c == QLatin1Char('\'') || !closingQuote(c).isNull()) {
            const QChar close = c == QLatin1Char('\'') ? c : closingQuote(c);
            ++i;
            while (i < n) {
                if (text.at(i) == close) {
                    if (close != QLatin1Char(']') && i + 1 < n && text.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            i = qMin(n, i + 1);
            tokens.append({ c == QLatin1Char('\'') ? SqlToken::Literal : SqlToken::Quoted,
                            text.mid(start, i - start) });
        } else if (c == QLatin1Char('(')) {
            int depth = 0;
            QChar quote;
            for (; i < n; ++i) {
                const QChar d = text.at(i);
                if (!quote.isNull()) {
                    if (d == quote)
                        quote = QChar();
                } else if (d == QLatin1Char('\'') || !closingQuote(d).isNull()) {
                    quote = d == QLatin1Char('\'') ? d : closingQuote(d);
                } else if (d == QLatin1Char('(')) {
                    ++depth;
                } else if (d == QLatin1Char(')') && --depth == 0) {
                    ++i;
                    break;
                }
            }
            tokens.append({ SqlToken::Group, text.mid(start + 1, i - start - 2) });
        } else {
            ++i;
            tokens.append({ SqlToken::Other, QString(c) });
        }
    }
    return tokens;
}

bool isWord(const QList<SqlToken> &tokens, int at, const char *word)
{
    return at < tokens.size() && tokens.at(at).kind == SqlToken::Word
        && tokens.at(at).text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// A DEFAULT of a plain value: a number, a text, NULL; what the upgrade and
// the creation script write. An expression there runs on every insert.
bool isPlainValue(const QList<SqlToken> &tokens, int *at)
{
    int i = *at;
    if (i < tokens.size() && tokens.at(i).kind == SqlToken::Group) {
        const QList<SqlToken> inner = sqlTokens(tokens.at(i).text);
        int j = 0;
        if (!isPlainValue(inner, &j) || j != inner.size())
            return false;
        *at = i + 1;
        return true;
    }
    if (i < tokens.size() && tokens.at(i).kind == SqlToken::Other
        && (tokens.at(i).text == QLatin1String("-") || tokens.at(i).text == QLatin1String("+")))
        ++i;
    if (i >= tokens.size())
        return false;
    const SqlToken &value = tokens.at(i);
    const bool plain = value.kind == SqlToken::Number || value.kind == SqlToken::Literal
        || isWord(tokens, i, "NULL") || isWord(tokens, i, "TRUE") || isWord(tokens, i, "FALSE");
    if (plain)
        *at = i + 1;
    return plain;
}

// Whether a column definition holds no more than the file format's own
// kinds of clause: a type, NOT NULL, PRIMARY KEY, a DEFAULT of a plain value.
// A CHECK, a COLLATE, a DEFAULT expression, REFERENCES, UNIQUE or ON
// CONFLICT runs or decides something on every write or comparison.
bool isPlainColumnDefinition(const QString &definition, bool *primaryKey)
{
    static const QStringList clauses { QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                       QStringLiteral("NOT"),        QStringLiteral("NULL"),
                                       QStringLiteral("UNIQUE"),     QStringLiteral("CHECK"),
                                       QStringLiteral("DEFAULT"),    QStringLiteral("COLLATE"),
                                       QStringLiteral("REFERENCES"), QStringLiteral("GENERATED"),
                                       QStringLiteral("AS") };
    static const QRegularExpression size(
        QStringLiteral("^\\s*[+-]?\\d+\\s*(,\\s*[+-]?\\d+\\s*)?$"));
    const QList<SqlToken> tokens = sqlTokens(definition);
    int i = 0;
    while (i < tokens.size() && tokens.at(i).kind == SqlToken::Word
           && !clauses.contains(tokens.at(i).text, Qt::CaseInsensitive))
        ++i;
    if (i > 0 && i < tokens.size() && tokens.at(i).kind == SqlToken::Group) {
        if (!size.match(tokens.at(i).text).hasMatch())
            return false;
        ++i;
    }
    *primaryKey = false;
    while (i < tokens.size()) {
        if (isWord(tokens, i, "NOT") && isWord(tokens, i + 1, "NULL")) {
            i += 2;
        } else if (isWord(tokens, i, "NULL")) {
            ++i;
        } else if (isWord(tokens, i, "PRIMARY") && isWord(tokens, i + 1, "KEY")) {
            *primaryKey = true;
            i += 2;
            if (isWord(tokens, i, "ASC") || isWord(tokens, i, "DESC"))
                ++i;
            if (isWord(tokens, i, "AUTOINCREMENT"))
                ++i;
        } else if (isWord(tokens, i, "DEFAULT")) {
            ++i;
            if (!isPlainValue(tokens, &i))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The DEFAULT clause of a column definition, when it gives a plain value.
QString plainDefaultOf(const QString &definition)
{
    const QList<SqlToken> tokens = sqlTokens(definition);
    for (int i = 0; i < tokens.size(); ++i) {
        if (!isWord(tokens, i, "DEFAULT"))
            continue;
        int end = i + 1;
        if (!isPlainValue(tokens, &end))
            return QString();
        QString value;
        for (int j = i + 1; j < end; ++j)
            value += tokens.at(j).kind == SqlToken::Group
                ? QLatin1Char('(') + tokens.at(j).text + QLatin1Char(')')
                : tokens.at(j).text;
        return value;
    }
    return QString();
}

// The type words of a column definition of the creation script.
QString typeOf(const QString &definition)
{
    QStringList words;
    const QList<SqlToken> tokens = sqlTokens(definition);
    for (const SqlToken &token : tokens) {
        if (token.kind == SqlToken::Word
            && !QStringList({ QStringLiteral("NOT"), QStringLiteral("NULL"),
                              QStringLiteral("PRIMARY"), QStringLiteral("DEFAULT") })
                    .contains(token.text, Qt::CaseInsensitive))
            words << token.text;
        else if (token.kind == SqlToken::Group && !words.isEmpty())
            words.last() += QStringLiteral(" (") + token.text.trimmed() + QLatin1Char(')');
        else
            break;
    }
    return words.join(QLatin1Char(' '));
}
} // namespace

// Whether a table of the file format carries in its definition more than
// the format's own kinds of clause (see isPlainColumnDefinition), a table
// constraint or a table option; statements that rebuild it to the format's
// definition in *rebuild. The rows are kept as they are: each column keeps
// its NOT NULL and takes the format's type, key and default.
namespace {
bool tableNeedsRebuild(QSqlDatabase db, const QString &table, const QString &createStatement,
                       QStringList *rebuild)
{
    const KVXDocument::TableMap &format = creationScriptTables();
    QString formatName;
    for (auto it = format.cbegin(); it != format.cend(); ++it)
        if (it.key().compare(table, Qt::CaseInsensitive) == 0)
            formatName = it.key();
    if (formatName.isEmpty())
        return false;
    const KVXDocument::TableColumns formatColumns = format.value(formatName);

    QSet<QString> generated;
    QList<QStringList> columns; // name, type, notnull, default
    {
        QSqlQuery info(db);
        info.setForwardOnly(true);
        info.prepare(QStringLiteral(
            "SELECT name, type, \"notnull\", dflt_value, hidden FROM pragma_table_xinfo(:table)"));
        info.bindValue(QStringLiteral(":table"), table);
        if (!info.exec())
            return false;
        while (info.next()) {
            const int hidden = info.value(4).toInt();
            if (hidden == 2 || hidden == 3) {
                generated.insert(info.value(0).toString().toLower());
                continue;
            }
            columns.append({ info.value(0).toString(), info.value(1).toString(),
                             info.value(2).toString(), info.value(3).toString() });
        }
    }

    const int first = createStatement.indexOf(QLatin1Char('('));
    const int last = createStatement.lastIndexOf(QLatin1Char(')'));
    if (first < 0 || last <= first)
        return false;
    bool plain = createStatement.mid(last + 1).trimmed().isEmpty();
    static const QStringList tableConstraints { QStringLiteral("CONSTRAINT"),
                                                QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                                QStringLiteral("CHECK"),
                                                QStringLiteral("FOREIGN") };
    for (const QString &rawPiece :
         splitColumnList(createStatement.mid(first + 1, last - first - 1))) {
        if (!plain)
            break;
        const QList<SqlToken> head = sqlTokens(rawPiece);
        if (head.isEmpty())
            continue;
        if (head.first().kind == SqlToken::Word
            && tableConstraints.contains(head.first().text, Qt::CaseInsensitive)) {
            plain = false;
            break;
        }
        const KVXDocument::TableColumns one
            = KVXDocument::parseCreateTableColumns(QStringLiteral("(%1)").arg(rawPiece));
        if (one.isEmpty())
            continue;
        const QString name = one.cbegin().key();
        if (generated.contains(name.toLower()))
            continue;
        bool primaryKey = false;
        if (!isPlainColumnDefinition(one.cbegin().value(), &primaryKey)) {
            plain = false;
            break;
        }
        // A key where the format has none makes the column unique.
        for (auto it = formatColumns.cbegin(); it != formatColumns.cend(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0 && primaryKey
                && !it.value().contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
                plain = false;
        }
    }
    if (plain)
        return false;

    const QString aside = QStringLiteral("kvx_rebuilt_") + formatName;
    QStringList definitions;
    QStringList names;
    for (const QStringList &column : qAsConst(columns)) {
        const QString name = column.at(0);
        QString formatDefinition;
        for (auto it = formatColumns.cbegin(); it != formatColumns.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                formatDefinition = it.value();
        static const QRegularExpression plainType(
            QStringLiteral("^[A-Za-z_ ]*(\\(\\s*[+-]?\\d+\\s*(,\\s*[+-]?\\d+\\s*)?\\))?$"));
        QString definition = formatDefinition.isEmpty()
            ? (plainType.match(column.at(1)).hasMatch() ? column.at(1).simplified() : QString())
            : typeOf(formatDefinition);
        if (column.at(2).toInt() != 0)
            definition += QStringLiteral(" NOT NULL");
        if (formatDefinition.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
            definition
                += formatDefinition.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive)
                ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT")
                : QStringLiteral(" PRIMARY KEY");
        QString value = plainDefaultOf(QStringLiteral("DEFAULT ") + column.at(3));
        if (column.at(3).isEmpty() || value.isEmpty())
            value = plainDefaultOf(formatDefinition);
        if (!value.isEmpty())
            definition += QStringLiteral(" DEFAULT ") + value;
        definitions << quotedName(name) + QLatin1Char(' ') + definition.trimmed();
        names << quotedName(name);
    }
    const QString list = names.join(QStringLiteral(", "));
    const QString create = QStringLiteral("CREATE TABLE %1 (%2)")
                               .arg(formatName, definitions.join(QStringLiteral(", ")));
    *rebuild = QStringList {
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quotedName(table), quotedName(aside)),
        create,
        QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
            .arg(formatName, list, quotedName(aside)),
    };
    // Ids drawn from the sequence of a table with AUTOINCREMENT stay drawn,
    // also those of rows deleted since. Both names are the program's own.
    if (create.contains(QLatin1String("AUTOINCREMENT")))
        *rebuild << QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT '%1', 0 WHERE "
                                   "NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = '%1')")
                        .arg(formatName)
                 << QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, coalesce((SELECT "
                                   "seq FROM sqlite_sequence WHERE name = '%2'), 0)) WHERE name "
                                   "= '%1'")
                        .arg(formatName, aside);
    *rebuild << QStringLiteral("DROP TABLE %1").arg(quotedName(aside));
    return true;
}

// Every object of the schema on db that is not the file format's (see
// removeForeignSchemaObjects), with the statements that take each out, in
// the order they must run. Only the schema is read: none of them runs.
QList<ForeignObject> foreignSchemaObjects(QSqlDatabase db)
{
    QList<ForeignObject> objects;
    QStringList tables;
    QHash<QString, QString> tableSql;
    {
        QSet<QString> ownIndexes;
        for (const QString &table : KVXDocument::reportSectionTables())
            ownIndexes.insert(
                QStringLiteral("CREATE INDEX %1_entry_id ON %1 (entry_id)").arg(table));
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // An unreadable schema is damage, which the integrity check names.
        if (!query.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master")))
            return objects;
        while (query.next()) {
            const QString type = query.value(0).toString();
            const QString name = query.value(1).toString();
            const QString table = query.value(2).toString();
            const QString sql = query.value(3).toString();
            if (type == QLatin1String("trigger"))
                objects.append({ KVXDocument::tr("Trigger „%1“ (Tabelle %2)").arg(name, table),
                                 { QStringLiteral("DROP TRIGGER ") + quotedName(name) },
                                 true });
            else if (type == QLatin1String("view"))
                objects.append({ KVXDocument::tr("Sicht „%1“").arg(name),
                                 { QStringLiteral("DROP VIEW ") + quotedName(name) },
                                 true });
            else if (type == QLatin1String("index") && !sql.isEmpty()
                     && !ownIndexes.contains(sql.simplified()))
                objects.append({ KVXDocument::tr("Index „%1“ (Tabelle %2)").arg(name, table),
                                 { QStringLiteral("DROP INDEX ") + quotedName(name) } });
            else if (type == QLatin1String("table")
                     && !name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
                tables << name;
                tableSql.insert(name, sql);
            }
        }
    }
    for (const QString &table : qAsConst(tables)) {
        QSqlQuery columns(db);
        columns.setForwardOnly(true);
        columns.prepare(QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo(:table)"));
        columns.bindValue(QStringLiteral(":table"), table);
        if (!columns.exec())
            continue;
        QList<ForeignObject> generated;
        while (columns.next()) {
            const int hidden = columns.value(1).toInt();
            // 2: a virtual, 3: a stored generated column.
            if (hidden != 2 && hidden != 3)
                continue;
            const QString column = columns.value(0).toString();
            // Later generated columns may use earlier ones: dropped first.
            generated.prepend(
                { KVXDocument::tr("berechnete Spalte „%1“ (Tabelle %2)").arg(column, table),
                  { QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                        .arg(quotedName(table), quotedName(column)) } });
        }
        objects += generated;
    }
    // Rebuilt after the generated columns went, which they leave out.
    for (const QString &table : qAsConst(tables)) {
        QStringList rebuild;
        if (tableNeedsRebuild(db, table, tableSql.value(table), &rebuild))
            objects.append({ KVXDocument::tr("Regeln in der Definition der Tabelle %1 (zum "
                                             "Beispiel CHECK, DEFAULT-Ausdrücke oder "
                                             "Sortierfolgen)")
                                 .arg(table),
                             rebuild });
    }
    return objects;
}
} // namespace

namespace KVXDocumentPrivate {
QStringList foreignSchemaObjectNames(const QString &path)
{
    QStringList names;
    // The file alone, as it lies there: nothing beside it is played or made.
    const QString name = QStringLiteral("%1-look").arg(KVXDocument::connectionName());
    const KVXSchemaWatch::Span bound(KVXSchemaWatch::fileBytes(path));
    const KVXDamageWatch::Elsewhere elsewhere;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        uri.setQuery(QStringLiteral("immutable=1"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        if (KVXSideConnection::open(db, KVXSideConnection::Reading)) {
            for (const ForeignObject &object : foreignSchemaObjects(db))
                names << object.description;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return names;
}

KVXError checkTookTooLong(const QString &path)
{
    const QString filePath = documentFilePath(path);
    const qint64 seconds = KVXSchemaWatch::lengthSeconds(KVXSchemaWatch::fileBytes(filePath));
    QString text = KVXDocument::tr("Das Dokument\n%1\nwird nicht geöffnet: die Prüfung seines "
                                   "Inhalts dauerte länger als %2 Sekunden und wurde abgebrochen.")
                       .arg(native(path))
                       .arg(seconds);
    const QStringList planted = foreignSchemaObjectNames(filePath);
    if (planted.isEmpty())
        text += KVXDocument::tr("\n\nVermutlich enthält es Berechnungen eines anderen Programms, "
                                "die bei jedem Lesen so lange dauern.");
    else
        text += KVXDocument::tr("\n\nDas Dokument enthält Datenbank-Objekte, die nicht zum "
                                "Dateiformat gehören und beim Lesen Zeile für Zeile berechnet "
                                "werden können:\n%1")
                    .arg(listForMessage(planted));
    text += KVXDocument::tr("\n\nDas Dokument und die Dateien neben ihm bleiben unverändert.");
    return KVXError::critical(KVXDocument::tr("Datenbankfehler"), text);
}
} // namespace KVXDocumentPrivate

// The file format has no triggers, views or generated columns and no index
// but the program's own. Whatever else a schema holds was put there by
// another tool, and would run SQL of the document's choosing on open, on
// every insert or on every read (a trigger that empties tables, one that
// recurses for ever, a column that makes a gigabyte string). It is taken out
// of the working copy before any row is read: the data stay as they are,
// the document file keeps the objects until the user saves, and the user is
// told once. False (after a message) when they could not all be removed.
KVXError KVXDocument::removeForeignSchemaObjects()
{
    const QList<ForeignObject> objects = foreignSchemaObjects(s_database);
    if (objects.isEmpty())
        return KVXError();

    QStringList names;
    for (const ForeignObject &object : qAsConst(objects))
        names << object.description;
    QString failure;
    beginTransaction();
    const bool schemaRowsGone
        = std::any_of(objects.cbegin(), objects.cend(),
                      [](const ForeignObject &object) { return object.schemaRowOnly; })
        && removeTriggersAndViews(s_database);
    for (const ForeignObject &object : qAsConst(objects)) {
        if (object.schemaRowOnly && schemaRowsGone)
            continue;
        for (const QString &statement : object.statements) {
            QSqlQuery drop(s_database);
            if (!drop.exec(statement)) {
                failure = databaseErrorText(drop.lastError());
                break;
            }
        }
        if (!failure.isEmpty())
            break;
    }
    if (failure.isEmpty() && !endTransaction())
        failure = databaseErrorText(s_database.lastError());
    if (!failure.isEmpty()) {
        QSqlQuery rollback(s_database);
        rollback.exec(QStringLiteral("ROLLBACK TRANSACTION"));
        m_transactionDepth = 0;
        return KVXError::critical(tr("Datenbankfehler"),
                                  tr("Das Dokument enthält Datenbank-Objekte, die nicht zum "
                                     "Dateiformat gehören und "
                                     "nicht entfernt werden konnten:\n%1\n\n%2\n\nDas Dokument "
                                     "wird nicht geöffnet; "
                                     "es wurde nichts verändert.")
                                      .arg(listForMessage(names), failure));
    }
    m_schemaCleaned = true;
    const KVXSchemaWatch::Pause reading;
    user().tell(KVXError::warning(
        tr("Datei-Warnung"),
        tr("Das Dokument enthält Datenbank-Objekte, die nicht zum Dateiformat "
           "gehören:\n%1\n\n"
           "Sie wurden beim Öffnen entfernt und nicht ausgeführt; die Daten des Dokuments "
           "bleiben, wie sie sind. Beim nächsten Speichern wird das Dokument ohne sie "
           "gespeichert.")
            .arg(listForMessage(names))));
    return KVXError();
}

// Empty when the document is sound; otherwise what is damaged or missing,
// for the message that refuses it. A damaged page would otherwise read as
// rows that are simply not there: a list of reports that is empty. SQLite's
// own quick check reads every page once, the pictures' overflow pages and
// the indexes included; a count of rows would miss a damaged overflow page
// or index.
QStringList KVXDocument::documentFindings(QSqlDatabase db, const TableMap &tables, bool walkTables)
{
    if (walkTables) {
        const QString damage
            = pageCheckFindings(db, PageCheck::PagesAndIndexes, [](const QString &table) {
                  return tr("Tabelle %1 ist beschädigt").arg(table);
              });
        if (!damage.isEmpty())
            return damage.split(QLatin1Char('\n'));
    }
    return missingSchemaParts(tables, true);
}

QStringList KVXDocument::wholeDocumentFindings(const QString &path)
{
    if (!isWholeDatabaseFile(path))
        return { tr("Die Datei ist keine vollständige SQLite-Datenbank.") };
    QStringList findings;
    KVXSideConnectionScope side(QStringLiteral("whole"), path, KVXSideConnection::Reading);
    QSqlDatabase db = side.database();
    if (!side.isOpen()) {
        findings << databaseErrorText(db.lastError());
    } else {
        const TableMap tables = tableColumnsOf(db);
        for (const QString &table : essentialTables()) {
            if (!tables.contains(table))
                findings << tr("Tabelle %1 fehlt").arg(table);
        }
        const int stopsBefore = KVXSchemaWatch::stops();
        if (findings.isEmpty())
            findings = documentFindings(db, tables, true);
        if (KVXSchemaWatch::stops() != stopsBefore)
            findings = QStringList {
                tr("Die Prüfung der Datei dauerte länger als %1 Sekunden und "
                   "wurde abgebrochen.")
                    .arg(KVXSchemaWatch::lengthSeconds(KVXSchemaWatch::fileBytes(path)))
            } + foreignSchemaObjectNames(path);
    }
    return findings;
}

namespace {
// The tables whose rows cannot all be read, each through its own b-tree
// without its indexes: names for what SQLite's check found.
QStringList tablesFailingWalk(QSqlDatabase db, QString *firstError)
{
    QStringList tables;
    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
            *firstError = databaseErrorText(query.lastError());
        while (query.next())
            tables << query.value(0).toString();
    }
    QStringList failing;
    for (const QString &table : qAsConst(tables)) {
        QSqlQuery count(db);
        if (!count.exec(
                QStringLiteral("SELECT count(*) FROM %1 NOT INDEXED").arg(quotedName(table)))) {
            failing << table;
            if (firstError->isEmpty())
                *firstError = databaseErrorText(count.lastError());
        }
    }
    return failing;
}

// A computed column is evaluated by SQLite's check, with whatever its
// expression costs; the open takes such columns out of the working copy
// first. Where a file still has one, only its rows are walked.
bool hasGeneratedColumns(QSqlDatabase db)
{
    QSqlQuery query(db);
    return !query.exec(QStringLiteral(
               "SELECT count(*) FROM sqlite_master AS m, pragma_table_xinfo(m.name) AS x "
               "WHERE m.type = 'table' AND x.hidden IN (2, 3)"))
        || !query.next() || query.value(0).toInt() > 0;
}

// Whether every index of the file is one the file format has: this
// program's own on the report tables, or one SQLite keeps for a UNIQUE or
// PRIMARY KEY of a table. Only such are compared with their tables: an
// index of another tool may compute an expression of its own choosing for
// every row, and open removes such indexes anyway.
bool onlyFormatIndexes(QSqlDatabase db)
{
    QSet<QString> own;
    for (const QString &table : KVXDocument::reportSectionTables())
        own.insert(QStringLiteral("CREATE INDEX %1_entry_id ON %1 (entry_id)").arg(table));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")))
        return false;
    while (query.next()) {
        if (!own.contains(query.value(0).toString().simplified()))
            return false;
    }
    return true;
}

} // namespace

namespace KVXDocumentPrivate {
QString pageCheckFindings(QSqlDatabase db, PageCheck depth,
                          const std::function<QString(const QString &)> &damaged)
{
    QStringList lines;
    if (hasGeneratedColumns(db)) {
        QString error;
        QStringList failing;
        for (const QString &table : tablesFailingWalk(db, &error))
            failing << damaged(table);
        return error.isEmpty() ? QString()
                               : (failing + QStringList { error }).join(QLatin1Char('\n'));
    }
    {
        QSqlQuery check(db);
        check.setForwardOnly(true);
        // The quick check reads every page but does not compare an index
        // with its table: an index that lacks rows hides them from every
        // query that goes through it (a report's notes that never show),
        // and a delete through it leaves them in the file.
        const QString pragma = depth == PageCheck::Pages ? QStringLiteral("PRAGMA quick_check(1)")
            : onlyFormatIndexes(db) ? QStringLiteral("PRAGMA integrity_check(20)")
                                    : QStringLiteral("PRAGMA quick_check(20)");
        if (!check.exec(pragma))
            lines << databaseErrorText(check.lastError());
        while (check.next())
            lines << check.value(0).toString();
    }
    if (lines == QStringList { QStringLiteral("ok") })
        return QString();
    if (lines.isEmpty() || lines.first().trimmed().isEmpty())
        lines.prepend(QStringLiteral("quick_check"));
    // SQLite names a damaged b-tree by its root page ("Tree 5 page 7 ...")
    // or only by the page; the tables concerned, for the user.
    // An index that disagrees with its table is named by the index.
    QHash<int, QString> tableOfRoot;
    QHash<QString, QString> tableOfIndex;
    {
        QSqlQuery roots(db);
        if (roots.exec(QStringLiteral(
                "SELECT rootpage, tbl_name, name, type FROM sqlite_master WHERE rootpage > 0")))
            while (roots.next()) {
                tableOfRoot.insert(roots.value(0).toInt(), roots.value(1).toString());
                if (roots.value(3).toString() == QLatin1String("index"))
                    tableOfIndex.insert(roots.value(2).toString(), roots.value(1).toString());
            }
    }
    static const QRegularExpression tree(QStringLiteral("^Tree (\\d+) page"));
    static const QRegularExpression index(QStringLiteral(" in index (\\S+)$| from index (\\S+)$"));
    QStringList tables;
    for (const QString &line : qAsConst(lines)) {
        const QRegularExpressionMatch match = tree.match(line);
        const QRegularExpressionMatch inIndex = index.match(line);
        const QString table = match.hasMatch() ? tableOfRoot.value(match.captured(1).toInt())
            : inIndex.hasMatch() ? tableOfIndex.value(inIndex.captured(1) + inIndex.captured(2))
                                 : QString();
        if (!table.isEmpty() && !tables.contains(table))
            tables << table;
    }
    QString unused;
    for (const QString &table : tablesFailingWalk(db, &unused)) {
        if (!tables.contains(table))
            tables << table;
    }
    QStringList findings;
    for (const QString &table : qAsConst(tables))
        findings << damaged(table);
    return (findings + QStringList { lines.first() }).join(QLatin1Char('\n'));
}

} // namespace KVXDocumentPrivate

namespace KVXDocumentPrivate {
// The same check of the document file itself, on a connection of its own
// that only reads, so that it can run on another thread while the working
// copy is being made of the same bytes.
bool documentWalksClean(const QString &path)
{
    KVXSideConnectionScope side(QStringLiteral("walk"), path, KVXSideConnection::Reading);
    QSqlDatabase db = side.database();
    // Indexes of another tool are only read by the quick check; the working
    // copy is checked in full once open removed them.
    return side.isOpen() && !hasGeneratedColumns(db) && onlyFormatIndexes(db)
        && pageCheckFindings(db, PageCheck::PagesAndIndexes, [](const QString &table) {
               return table;
           }).isEmpty();
}

bool documentTablesReadable(const QString &path)
{
    KVXSideConnectionScope side(QStringLiteral("tables"), path, KVXSideConnection::Reading);
    QSqlDatabase db = side.database();
    // A computed column would be computed by the walk: such a file is
    // checked in full, which walks its rows without it.
    QString error;
    return side.isOpen() && !hasGeneratedColumns(db) && tablesFailingWalk(db, &error).isEmpty()
        && error.isEmpty();
}
} // namespace KVXDocumentPrivate

// Tables and columns of the file format that the document lacks. Before the
// upgrade only the tables it cannot make are asked for.
QStringList KVXDocument::missingSchemaParts(const TableMap &tables, bool tablesOnly)
{
    QStringList missing;
    const TableMap &expected = creationScriptTables();
    QHash<QString, QString> present;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it)
        present.insert(it.key().toLower(), it.key());
    QStringList names = expected.keys();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return documentTables().indexOf(a) < documentTables().indexOf(b);
    });
    for (const QString &table : qAsConst(names)) {
        if (!present.contains(table.toLower())) {
            if (!tablesOnly || !tablesMadeByUpgrade().contains(table))
                missing << tr("Tabelle %1 fehlt").arg(table);
            continue;
        }
        if (tablesOnly)
            continue;
        QSet<QString> columns;
        const TableColumns found = tables.value(present.value(table.toLower()));
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            columns.insert(it.key().toLower());
        QStringList lacking;
        const TableColumns wanted = expected.value(table);
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            if (!columns.contains(it.key().toLower()))
                lacking << it.key();
        }
        lacking.sort();
        for (const QString &column : qAsConst(lacking))
            missing << tr("Spalte %1 der Tabelle %2 fehlt").arg(column, table);
    }
    return missing;
}

KVXError KVXDocument::incompleteDocument(const QString &path, const QStringList &missing)
{
    return KVXError::critical(
        tr("Datenbankfehler"),
        tr("Das Dokument\n%1\nist beschädigt oder unvollständig und wird nicht "
           "geöffnet; es wurde nichts verändert.\n\n%2")
            .arg(native(path), listForMessage(missing)));
}
