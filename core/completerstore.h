#ifndef COMPLETERSTORE_H
#define COMPLETERSTORE_H

#include <QString>
#include <QStringList>

class QSettings;

// The stored form of one suggestion list: inside the group, "regIdx" (left
// out when negative) and the array "values" of "centry" texts. Everyone who
// writes a list goes through here so that the readers find one layout.
void writeCompleterList(QSettings &settings, const QString &group, int regIdx,
                        const QStringList &values);

#endif // COMPLETERSTORE_H
