/*
 * Opens the settings named by a three-part key path and reads numbers from them; the object owns
 * its QSettings until close, the next open or destruction.
 */
#include "core/winregkey.h"

#include <QSettings>

WinRegKey::WinRegKey() = default;

WinRegKey::~WinRegKey()
{
    close();
}

int WinRegKey::open(RootKey, const QString &subKeyPath)
{
    // Closed first, so that after a failed open nothing can be read from the previous key.
    close();
    m_subKeyPath = subKeyPath;
    QString path = subKeyPath;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // Empty parts are already dropped: "software//Org/App" passes with Org and App, while
    // "Software/Org" has two parts and returns 2.
    if (parts.size() != 3
        || parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0)
        return 2; // the registry's "file not found"
    m_settings = new QSettings(parts.at(1), parts.at(2));
    return 0;
}

int WinRegKey::readDWord(const QString &valueName) const
{
    if (!m_settings)
        return 0;
    bool ok = false;
    const int value = m_settings->value(valueName).toInt(&ok);
    return ok ? value : 0;
}

void WinRegKey::close()
{
    delete m_settings;
    m_settings = nullptr;
}
