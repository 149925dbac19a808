#ifndef WINREGKEY_H
#define WINREGKEY_H

#include <QString>

class QSettings;

// Reads integer values of the program's settings by their registry-style key
// path ("Software\<organisation>\<application>"). On this platform the
// settings live in QSettings' native store, so the key is the settings file of
// that organisation and application. Reading never creates or changes anything.
class WinRegKey
{
public:
    enum RootKey { CurrentUser };

    WinRegKey();
    virtual ~WinRegKey();
    WinRegKey(const WinRegKey &) = delete;
    WinRegKey &operator=(const WinRegKey &) = delete;

    // 0 on success; non-zero when the path names no organisation/application.
    int open(RootKey root, const QString &subKeyPath);
    // The value as an integer; 0 when missing, not a number or no key is open.
    int readDWord(const QString &valueName) const;
    void close();

    bool isOpen() const { return m_settings != nullptr; }
    QString subKeyPath() const { return m_subKeyPath; }

private:
    QSettings *m_settings = nullptr;
    QString m_subKeyPath;
};

#endif // WINREGKEY_H
