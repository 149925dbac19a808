#ifndef KVXSETTINGSFILEREADER_H
#define KVXSETTINGSFILEREADER_H

#include "core/kvxerror.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CWjSettings;
class QTextStream;
namespace KVXSettingsFileFormat {
struct Row;
}

// Reads a settings exchange file (.sxf), the counterpart of
// KVXExchangeSettingsDialog::writeSettingsFile, in two passes: the first
// reads the whole file and only collects what it would store, the second
// stores it. A file that ends too early is thereby refused before any setting
// changes, in restore mode too, where storing starts by removing the
// suggestion texts. It shows nothing: the caller shows its refusal, or after
// a read the warning of what was left out.
class KVXSettingsFileReader
{
public:
    // Reads the file at path and stores what it holds; with restore, the
    // stored suggestion texts are replaced by the file's. A file over 8 MiB,
    // one with more suggestion records than the suggestion exchange takes,
    // one that ends inside a section and one without a single section are
    // refused and change nothing: the refusal (a critical error) is
    // returned, no error when the file was stored.
    KVXError read(const QString &path, bool restore);
    // What a read that stored left out (entries outside the suggestion and
    // print texts, values out of range, the album's script and server,
    // sections this version does not know), in one warning; no error when
    // nothing was.
    const KVXError &leftOut() const { return m_leftOut; }

private:
    using Store = std::function<void(CWjSettings &)>;

    bool collect(QTextStream &in, const QString &path);
    void store();
    void reportLeftOut();

    bool readLineChecked(QTextStream &in, QString &line);
    bool readText(QTextStream &in, QString &text);
    bool readLines(QTextStream &in, int count, QStringList &lines);
    bool readPrintTexts(QTextStream &in);
    bool readCompleterTexts(QTextStream &in);
    void consider(const KVXSettingsFileFormat::Row &row, const QString &value);
    void setText(const QString &key, const QString &value);
    // A key's store, standing in for whatever an earlier line of the file
    // collected for it; none drops that and keeps what the store holds.
    void storeKey(const QString &key, Store store = Store());

    KVXError m_refusal;
    KVXError m_leftOut;
    CWjSettings *m_current = nullptr; // the store as it was before the read
    bool m_restore = false;
    QList<Store> m_stores;
    // Where a key's store stands in m_stores: a file may name a section or
    // a suggestion record twice, and its last line decides.
    QHash<QString, int> m_keyStores;
    QStringList m_skipped;
    QStringList m_refused;
    // Print texts of a form the program does not read.
    QStringList m_unreadable;
    QStringList m_keptOut;
    QStringList m_unknownSections;
    // Suggestion records of a type this reader does not know, and the type
    // line of the first.
    int m_unknownTypes = 0;
    int m_firstUnknownTypeLine = 0;
    int m_lineNumber = 0;
    // Suggestion records: all of them and those of each list's entries.
    int m_records = 0;
    bool m_tooManyRecords = false;
    QHash<QString, int> m_listRecords;
    bool m_settingsFile = false;
    bool m_formatsRead = false;
};

#endif // KVXSETTINGSFILEREADER_H
