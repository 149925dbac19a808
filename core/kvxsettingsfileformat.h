#ifndef KVXSETTINGSFILEFORMAT_H
#define KVXSETTINGSFILEFORMAT_H

#include "core/cwjconfig.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

class QSettings;

// The layout of the settings exchange file (.sxf), and with it the one row of
// each setting the file carries: its key, how its line is written and read,
// its default and the range its dialog allows. The writer
// (KVXExchangeSettingsDialog::writeSettingsFile), the reader
// (KVXSettingsFileReader) and whoever needs a default of these settings read
// it here, so a key added to a section cannot be written in a form its reader
// does not expect.
namespace KVXSettingsFileFormat {

// How a value line is written, and how the reader stores it.
enum class Kind {
    Text, // stored as text
    Integer, // decimal, stored as a number
    Bool, // "true" or "false", stored as text
    Date, // yyyy-MM-dd, empty when none
    IdList, // every id followed by ";"
    WidthList, // every width followed by a blank
    Language, // a language code, empty when none was chosen
    Font // a font description; the default as the configuration keeps it
};

struct Row
{
    QString key; // the full key in the settings store
    Kind kind;
    // The value of an absent key, in the type of its kind (the stored text
    // of a font); none where an absent key gives an empty line.
    QVariant fallback;
    // What the key's dialog lets the user choose; a file may ask for no
    // more. Only for integers.
    std::optional<KVXRange> range;
    // A stored number below the range names nothing (a sketch side of 0
    // pixels): it counts as the default, not as the lower bound.
    bool noneBelowRange = false;
};

struct Section
{
    QString token;
    // The value lines in file order; none for the two text sections, which
    // run to their end token.
    QVector<Row> rows;
    // Written only when its one key exists in the store.
    bool optional = false;
};

// The interface languages, in the order the file visits them.
const QList<int> &languageCodes();
// The sections in file order.
const QVector<Section> &sections();
// The row of a key the file carries; nullptr for any other key.
const Row *row(const QString &key);
// The default of a key; none for a key the file does not carry.
QVariant defaultValue(const QString &key);
int defaultInt(const QString &key);
// The range its dialog allows; every int for a key without one.
KVXRange range(const QString &key);
// The one reading of a stored number, as every part of the program uses it
// and the exchange file carries it: held to its row's range (a larger or
// smaller number, however many digits it has, gives the nearer bound); the
// row's default where the store holds none or anything but whole decimal
// digits. Only for keys with a row.
int storedInt(const QString &key);
int storedInt(const QSettings &settings, const QString &key);
// The same with a default of the reader's own for a value that names no
// number.
int storedInt(const QSettings &settings, const QString &key, int fallback);
// The canvas of a new sketch, as the size dialog shows it.
QSize storedSketchSize();

} // namespace KVXSettingsFileFormat

#endif // KVXSETTINGSFILEFORMAT_H
