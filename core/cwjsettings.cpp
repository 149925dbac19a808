#include "core/cwjsettings.h"

#include "core/wjconstants.h"

// The names are given explicitly rather than taken from the application
// object, so that every tool linking the library reads the same store.
CWjSettings::CWjSettings(QObject *parent)
    : QSettings(QSettings::NativeFormat, QSettings::UserScope, Wj::OrganisationName,
                Wj::ApplicationName, parent)
{
}

bool CWjSettings::writeValue(const QString &key, const QVariant &value)
{
    setValue(key, value);
    return status() == QSettings::NoError;
}

bool CWjSettings::readValue(const QString &key, QVariant &value)
{
    value = QVariant();
    if (!contains(key))
        return false;
    value = QSettings::value(key);
    return status() == QSettings::NoError;
}
