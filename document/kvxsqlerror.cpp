#include "document/kvxsqlerror.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QStringList>

KVXError databaseError(const QSqlError &error, const QString &userText)
{
    if (!error.isValid() || error.type() == QSqlError::NoError)
        return KVXError();
    QStringList parts;
    const QString driverText = error.driverText();
    const QString databaseText = error.databaseText();
    if (!driverText.isEmpty())
        parts << driverText;
    if (!databaseText.isEmpty() && databaseText != driverText)
        parts << databaseText;
    const QString text = userText.isEmpty()
        ? QCoreApplication::translate("KVXDocument",
                                      "Das Dokument konnte nicht gelesen oder geschrieben werden.")
        : userText;
    return KVXError::critical(QCoreApplication::translate("KVXDocument", "Datenbankfehler"), text,
                              parts.join(QLatin1Char('\n')));
}
