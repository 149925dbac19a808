#include "exchange/kvxcompanyfilereader.h"

#include "core/kvxplainfile.h"
#include "document/kvxdocument.h"
#include "script/print/charactercut.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTextCodec>

namespace {

// A field that exists but holds nothing must stay apart from the null that
// tells the reader a line is used up.
QString nonNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// One record of a company file and the line of the file it starts on. A line
// break inside a quoted value belongs to the value, so a record may span
// lines.
struct Record
{
    QStringRef text;
    int line = 0;
};

// The records of a file's text, each without its line end; empty lines stay
// as empty records. A quote opens a quoted value only at the start of a
// value, as the field reader takes it.
QVector<Record> splitRecords(const QString &text, QChar separator)
{
    QVector<Record> records;
    const int n = text.size();
    int start = 0;
    int line = 1;
    int startLine = 1;
    bool quoted = false;
    bool valueStart = true;
    auto take = [&](int end) {
        QStringRef record = text.midRef(start, end - start);
        if (record.endsWith(QLatin1Char('\r')))
            record.chop(1);
        records.append({ record, startLine });
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"'))
                    ++i;
                else
                    quoted = false;
            } else if (c == QLatin1Char('\n')) {
                ++line;
            }
            continue;
        }
        if (c == QLatin1Char('\n')) {
            take(i);
            start = i + 1;
            startLine = ++line;
            valueStart = true;
            continue;
        }
        if (c == separator) {
            valueStart = true;
            continue;
        }
        if (c == QLatin1Char('"') && valueStart)
            quoted = true;
        valueStart = false;
    }
    if (start < n)
        take(n);
    return records;
}

// A line of blanks holds no company, as an empty line does; a blank that
// separates the fields makes a line of empty fields.
bool isBlank(const QStringRef &record, QChar separator)
{
    for (const QChar c : record) {
        if (!c.isSpace() || c == separator)
            return false;
    }
    return true;
}

QString oneLine(QString value)
{
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

} // namespace

KVXCompanyFileReader::KVXCompanyFileReader(int lists, QChar separator,
                                           const QVector<int> &maxLengths, int typeField)
    : m_lists(lists)
    , m_separator(separator)
    , m_maxLengths(maxLengths)
    , m_typeField(typeField)
{
}

KVXError KVXCompanyFileReader::refusal(const QString &reason, int line) const
{
    return KVXError::refusal(tr("Import"),
                             line > 0 ? tr("Zeile %1: %2").arg(line).arg(reason) : reason);
}

KVXResult<KVXCompanyFileReader::Rows> KVXCompanyFileReader::read(const QString &path)
{
    m_lacksListNumber = false;
    QFile file;
    QString reason;
    // A FIFO picked in the dialog must not hang the program.
    if (!KVXPlainFile::open(file, path, QIODevice::ReadOnly, &reason))
        return refusal(tr("Die Datei %1 konnte nicht geöffnet werden.\n%2")
                           .arg(QDir::toNativeSeparators(path), reason));
    if (file.size() > MaxFileBytes)
        return refusal(tr("Die Datei ist größer als %1 MB.").arg(MaxFileBytes / 1000000)
                       + QLatin1Char(' ') + boundsNote());
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    file.close();
    if (bytes.size() > MaxFileBytes)
        return refusal(tr("Die Datei ist größer als %1 MB.").arg(MaxFileBytes / 1000000)
                       + QLatin1Char(' ') + boundsNote());
    const QString text = decode(bytes);

    const bool bothLists = m_lists == 3;
    Rows rows;
    QSet<int> fixedTaken;
    int counted = 0;
    QStringList fields;
    for (const Record &record : splitRecords(text, m_separator)) {
        if (isBlank(record.text, m_separator))
            continue;
        if (++counted > MaxLines)
            return refusal(tr("Die Datei hat mehr als %1 Zeilen.").arg(MaxLines), record.line);
        if (record.text.size() > MaxLineLength)
            return refusal(tr("Die Zeile ist länger als %1 Zeichen.").arg(MaxLineLength),
                           record.line);
        if (!splitSeparatedLine(record.text.toString(), m_separator, fields)) {
            if (fields.size() >= MaxFields)
                return refusal(tr("Die Zeile hat mehr als %1 Felder.").arg(MaxFields - 1),
                               record.line);
            return refusal(tr("Ein Anführungszeichen ist nicht geschlossen oder steht an "
                              "falscher Stelle."),
                           record.line);
        }

        int first = 0;
        bool list1 = m_lists == 1;
        if (bothLists) {
            const QString number = fields.value(0);
            if (number == QLatin1String("1")) {
                list1 = true;
            } else if (number == QLatin1String("2")) {
                list1 = false;
            } else {
                m_lacksListNumber = true;
                return refusal(tr("In der ersten Spalte steht \"%1\" statt 1 oder 2.")
                                   .arg(oneLine(number).left(40)),
                               record.line);
            }
            first = 1;
        }
        Row row;
        row.line = record.line;
        row.list1 = list1;
        if (list1 && fields.size() > first + m_typeField) {
            const int id
                = KVXDocument::fixedCompanyTypes().indexOf(fields.at(first + m_typeField)) + 1;
            // The program's own list holds further persons of these types
            // after the fixed rows: they come back as rows of their own.
            if (id > 0 && !fixedTaken.contains(id)) {
                fixedTaken.insert(id);
                row.fixedId = id;
            }
        }
        for (int k = 0; first + k < fields.size() && k < m_maxLengths.size(); ++k)
            row.values << cut(fields.at(first + k), m_maxLengths.at(k));
        rows << row;
    }
    return rows;
}

QString KVXCompanyFileReader::listNumberHint()
{
    return tr("Wenn sowohl die Liste der \"Am Bau beteiligten Personen\" als auch die "
              "der  \"Gewerke / Baufirmen\" importiert werden sollen, muss die erste "
              "Spalte der einzulesenden Datei vor jedem Datensatz eine Ziffer zur "
              "Zuordnung (eine 1 oder eine 2) enthalten. Alternativ können Sie "
              "zunächst die eine, danach die andere Liste importieren.");
}

QString KVXCompanyFileReader::boundsNote()
{
    return tr("Eine Firmenliste darf höchstens %1 MB groß sein und höchstens %2 Zeilen von je "
              "höchstens %3 Zeichen haben.")
        .arg(MaxFileBytes / 1000000)
        .arg(MaxLines)
        .arg(MaxLineLength);
}

QString KVXCompanyFileReader::decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QTextCodec::ConverterState state;
    const QString text
        = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QTextCodec::codecForName("Windows-1252")->toUnicode(bytes);
}

QString KVXCompanyFileReader::cut(const QString &value, int maxLength)
{
    return print::helper::leftCharacters(value, maxLength);
}

QString takeSeparatedField(QString &rest, QChar separator, bool *error)
{
    if (rest.isEmpty()) {
        rest = QString();
        return QString();
    }
    if (rest.at(0) != QLatin1Char('"')) {
        const int p = rest.indexOf(separator);
        if (p < 0) {
            const QString field = rest;
            rest = QString();
            return field;
        }
        const QString field = nonNull(rest.left(p));
        rest = rest.mid(p + 1);
        return field;
    }
    QString field = QStringLiteral("");
    int from = 1;
    for (;;) {
        const int q = rest.indexOf(QLatin1Char('"'), from);
        if (q < 0)
            break;
        field += rest.midRef(from, q - from);
        if (q + 1 < rest.size() && rest.at(q + 1) == QLatin1Char('"')) {
            // A doubled quote stands for one; in files of old this made an
            // error, so no file that read before reads differently now.
            field += QLatin1Char('"');
            from = q + 2;
            continue;
        }
        if (q == rest.size() - 1) {
            rest = QString();
            return field;
        }
        if (rest.at(q + 1) != separator)
            break;
        rest = rest.mid(q + 2);
        return field;
    }
    if (error)
        *error = true;
    rest = QString();
    return QString();
}

bool splitSeparatedLine(const QString &line, QChar separator, QStringList &fields)
{
    fields.clear();
    QString rest = line;
    while (fields.size() < KVXCompanyFileReader::MaxFields) {
        bool error = false;
        const QString field = takeSeparatedField(rest, separator, &error);
        if (error)
            return false;
        if (field.isNull())
            break;
        fields << field;
    }
    return fields.size() < KVXCompanyFileReader::MaxFields;
}
