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
};

#endif // CWJSETTINGS_H
