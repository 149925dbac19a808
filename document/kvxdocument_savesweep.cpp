// What a save cut off leaves beside the document, and its removal at the
// next open or save.
#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"

#include "document/kvxbackupturnover.h"
#include "document/kvxfilecopy.h"
#include "document/kvxfilelookwithoutconnection.h"
#include "document/kvxfileownership.h"
#include "document/kvxsidefileparking.h"
#include "platform/kvxownsweep.h"

#include <QFile>
#include <QFileInfo>

using namespace KVXDocumentPrivate;
using namespace KVXFileLookWithoutConnection;
using namespace KVXSideFileParking;

// A save cut off (a crash, a kill, a full disk) leaves its new file beside
// the document, as large as the document. Only this document's own, plain
// files of the user are removed: the name is the one the save makes.
void KVXDocument::removeStaleSaveFiles(const QString &documentPath)
{
    const QString target = resolvedTarget(documentPath);
    const QFileInfo targetInfo(target);
    const QString targetName = targetInfo.fileName();
    const QString newestBackup = KVXOwnNames::backupName(targetName, 0);
    // The temporary names of copies a kill cut short: of the newest backup
    // (a second name of it where the kill came after the copy got its
    // name), of a state or a copy kept beside the document as a document of
    // its own (whole and of no use) or of its log. A copy still running
    // holds its lock and stays.
    KVXOwnSweep::sweep(QFile::encodeName(targetInfo.absolutePath()),
                       { KVXOwnNames::Kind::SaveFile, KVXOwnNames::Kind::CopyTemporary },
                       [&](const KVXOwnSweep::Found &found) {
                           const QString &of = found.named.target;
                           if (found.named.kind == KVXOwnNames::Kind::SaveFile)
                               return of == targetName
                                   && KVXFileOwnership::removeNameIf(
                                          found.path(), KVXFileOwnership::mayRemoveOwnName);
                           // Only the newest backup's copy made this name; any other name
                           // of its file is a backup generation, which keeps it.
                           return (of == newestBackup
                                   || KVXOwnNames::isKeptStateName(targetName, of)
                                   || KVXOwnNames::isKeptCopyName(targetName, of))
                               && KVXFileCopy::removeUnheldLeftover(found.path(), true);
                       });
    // A kill between making the newest backup a second name of the document
    // and renaming the new file over it leaves both names on one file: the
    // backup's name goes, and the next save makes it anew.
    if (newestBackupIsDocumentFile(target))
        KVXFileOwnership::removeNameIf(QFile::encodeName(KVXBackupTurnOver::backupName(target, 0)),
                                       KVXFileOwnership::mayRemoveOwnName);
}
