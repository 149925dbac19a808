#include "document/kvxsqlerror.h"

#include "core/kvxmessage.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QStringList>

KvxError databaseError(const QSqlError &error, const QString &userText)
{
    if (!error.isValid() || error.type() == QSqlError::NoError)
        return KvxError();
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
    return KvxError::critical(QCoreApplication::translate("KVXDocument", "Datenbankfehler"), text,
                              parts.join(QLatin1Char('\n')));
}

void reportSqlError(const QSqlError &error, const QString &className, const QString &functionName,
                    int line)
{
    Q_UNUSED(className)
    Q_UNUSED(functionName)
    Q_UNUSED(line)
    // A failure without any text gives the user nothing to act on.
    if (error.driverText().isEmpty() && error.databaseText().isEmpty())
        return;
    KVXMessage::showError(nullptr, databaseError(error));
}
