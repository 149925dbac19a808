/*
 * Turns a QSqlError into text and into the KVXError a window shows. Both databaseError() forms
 * take their words from databaseErrorText(); they differ in whether those words are the detail
 * behind a user text or the message itself.
 */
#include "document/kvxsqlerror.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QStringList>

namespace {
bool failed(const QSqlError &error)
{
    return error.isValid() && error.type() != QSqlError::NoError;
}

QString documentTr(const char *text)
{
    return QCoreApplication::translate("KVXDocument", text);
}
} // namespace

QString databaseErrorText(const QSqlError &error)
{
    if (!failed(error))
        return QString();
    QStringList parts;
    const QString driverText = error.driverText();
    const QString databaseText = error.databaseText();
    if (!driverText.isEmpty())
        parts << driverText;
    // "Unable to fetch row" with "disk I/O error" gives two lines; two equal texts give one.
    if (!databaseText.isEmpty() && databaseText != driverText)
        parts << databaseText;
    return parts.join(QLatin1Char('\n'));
}

KVXError databaseError(const QSqlError &error, const QString &userText)
{
    if (!failed(error))
        return KVXError();
    // An empty user text falls back to the general sentence, so the message is never blank.
    const QString text = userText.isEmpty()
        ? documentTr("Das Dokument konnte nicht gelesen oder geschrieben werden.")
        : userText;
    return KVXError::critical(documentTr("Datenbankfehler"), text, databaseErrorText(error));
}

KVXError databaseError(const QSqlError &error, KVXSqlBox box)
{
    const QString words = databaseErrorText(error);
    switch (box) {
    case KVXSqlBox::Statement:
        return KVXError::warning(QStringLiteral("SQL Error"), words);
    case KVXSqlBox::ConnectionWarning:
        return KVXError::warning(documentTr("Datenbankfehler"), words);
    case KVXSqlBox::ConnectionCritical:
        // Leaves the switch for the critical return below, which also covers a value outside the
        // enum.
        break;
    }
    return KVXError::critical(documentTr("Datenbankfehler"), words);
}
