#ifndef CWJSETTINGS_H
#define CWJSETTINGS_H

#include <QSettings>

// The program's settings store (native format, user scope), usable on the
// stack anywhere. On Linux every value comes back as text: readers convert
// integers and bools explicitly.
class CWjSettings : public QSettings
{
    Q_OBJECT

public:
    explicit CWjSettings(QObject *parent = nullptr);

    // True when the store reports no error afterwards.
    bool writeValue(const QString &key, const QVariant &value);
    // Resets value to an invalid QVariant first; false when the key is absent
    // (value stays invalid) or the store reports an error.
    bool readValue(const QString &key, QVariant &value);

    // Called once before the first settings object of a run. The settings
    // class opens each of its files blocking, so a FIFO under one of their
    // names would hold the program before any window opens, and a device
    // there is no file of settings. Such a name is kept out of its search:
    // a system folder holding one leaves XDG_CONFIG_DIRS (the update checker
    // started later inherits the list); where it is the user's own file, the
    // run keeps its settings in its private folder and the text returned
    // says so (empty where every name holds a plain file or nothing).
    // A plain file larger than LargestFile is kept out the same way: the
    // update checker reads none beyond that size, and both programs must
    // take the language from the same file.
    static QString keepToPlainFiles();
    static constexpr qint64 LargestFile = 64 * 1024 * 1024;
};

#endif // CWJSETTINGS_H
