// Names a document gives what belongs to it: the files it keeps beside its
// own (which whoever writes files must leave alone), and the fixed rows of
// its first company list.
#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"

#include "core/cwjconfig.h"
#include "core/wjconstants.h"
#include "document/kvxworkingcopyfiles.h"

QStringList KVXDocument::sideFileNames(const QString &path)
{
    QStringList names { path + KVXWorkingCopyFiles::WorkingCopySuffix,
                        KVXBackupTurnOver::parkedBackupName(path) };
    for (int generation = 0; generation <= CWjRanges::BackupCount.maximum; ++generation)
        names << KVXBackupTurnOver::backupName(path, generation);
    return names;
}

QStringList KVXDocument::fixedCompanyTypes()
{
    return { tr("Bauherr"), tr("Bauleitung"), tr("Architekt") };
}
