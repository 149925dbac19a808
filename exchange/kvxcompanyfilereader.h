#ifndef KVXCOMPANYFILEREADER_H
#define KVXCOMPANYFILEREADER_H

#include "core/kvxresult.h"

#include <QChar>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

// Reads a company file (CSV/TXT) as the user described it: which lists it
// fills, its separator and the maximum length of each chosen field in file
// order. It gives the rows of the file, or the refusal of the whole file with
// the line it stops at; it asks nothing and shows nothing. Whether a row adds
// a company or repeats one is the business of whoever holds the lists.
class KVXCompanyFileReader
{
    // The texts were the dialog's and keep its translation context.
    Q_DECLARE_TR_FUNCTIONS(KVXExportoptionsDialog)

public:
    // Bounds of what an import reads, far above any real list; the export
    // keeps within them, so what it writes always comes back.
    static constexpr int MaxLines = 200000;
    static constexpr int MaxLineLength = 100000;
    static constexpr qint64 MaxFileBytes = 64 * 1000 * 1000;
    static constexpr int MaxFields = 20;

    struct Row
    {
        int line = 0; // where it starts in the file
        bool list1 = false;
        // 1, 2, 3: the row overwrites that row of list 1 (the first line of
        // the type in the file only).
        int fixedId = 0;
        // The chosen fields the line reaches, in order, cut to their length;
        // a chosen field the line does not reach is not among them.
        QStringList values;
    };
    using Rows = QVector<Row>;

    // lists: 1 or 2 for one list, 3 for both (the first column then holds 1
    // or 2 for each record). typeField: the chosen field whose value names a
    // fixed row of list 1 ("Bauherr", ...): the type's place where the type
    // is chosen, else the first.
    KVXCompanyFileReader(int lists, QChar separator, const QVector<int> &maxLengths,
                         int typeField = 0);

    // The refusal is a KVXError::refusal whose user text names the reason
    // and, where one is to blame, the line ("Zeile 4: ...").
    KVXResult<Rows> read(const QString &path);
    // After a refusal: the first column of a file for both lists held no
    // list number, which calls for the hint below.
    bool lacksListNumber() const { return m_lacksListNumber; }
    static QString listNumberHint();

    // The three bounds together: a file may meet the bound of lines and of
    // their length and still be too large (100,000 lines of 700 characters).
    static QString boundsNote();
    // UTF-8 when it has a BOM or is valid UTF-8, Windows-1252 otherwise.
    static QString decode(const QByteArray &bytes);
    // A value cut to a field's length as the import stores it; a character
    // as a reader sees it (an accented letter, a flag, a joined emoji) is
    // kept whole or dropped whole, never split.
    static QString cut(const QString &value, int maxLength);

private:
    KVXError refusal(const QString &reason, int line = 0) const;

    int m_lists;
    QChar m_separator;
    QVector<int> m_maxLengths;
    int m_typeField;
    bool m_lacksListNumber = false;
};

// Splits one line of a company file into at most 19 fields; false on a
// misplaced quote or when the line holds 20 fields or more.
bool splitSeparatedLine(const QString &line, QChar separator, QStringList &fields);
// Takes the first field off rest; a null result when rest is used up. A quoted
// field may hold the separator and doubled quotes (each read as one quote).
QString takeSeparatedField(QString &rest, QChar separator, bool *error);

#endif // KVXCOMPANYFILEREADER_H
