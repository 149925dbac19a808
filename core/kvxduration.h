#ifndef KVXDURATION_H
#define KVXDURATION_H

#include <QString>

// Minutes as "h:mm" (75 gives "1:15", -90 gives "-1:30"): the one form every
// cell, editor and printout of the program shows a duration in. The scripts'
// kvxDuration (Scripts/common.js) writes the same text.
QString kvxDurationText(int minutes);

// Reads what kvxDurationText writes, a leading minus included. False for any
// other text; minutes is then left alone.
bool kvxParseDuration(const QString &text, int *minutes);

#endif // KVXDURATION_H
