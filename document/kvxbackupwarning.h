#ifndef KVXBACKUPWARNING_H
#define KVXBACKUPWARNING_H

#include <QString>

// What a user is told about a backup name that holds no plain file, whoever
// turned the backups over (a save, a Dropbox download).
QString kvxNotPlainBackupText(const QString &backupPath);

#endif // KVXBACKUPWARNING_H
