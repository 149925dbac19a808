// Names a document gives what belongs to it: the files it keeps beside its
// own (which whoever writes files must leave alone), and the fixed rows of
// its first company list.
#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"

#include "core/cwjconfig.h"
#include "core/kvxtempdir.h"
#include "core/wjconstants.h"
#include "document/kvxworkingcopyfiles.h"
#include "platform/kvxownnames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdlib>

QStringList KVXDocument::sideFileNames(const QString &path)
{
    QStringList names { path + KVXWorkingCopyFiles::WorkingCopySuffix,
                        KVXBackupTurnOver::parkedBackupName(path) };
    for (int generation = 0; generation <= CWjRanges::BackupCount.maximum; ++generation)
        names << KVXBackupTurnOver::backupName(path, generation);
    return names;
}

// The folder is the run's own (mode 0700): a name free now stays free
// unless this run takes it, so a taken one is numbered on at once.
QString KVXDocument::tempFileName(const QString &suffix) const
{
    QString folder = KVXTempDir::path();
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QElapsedTimer ticks;
    ticks.start();
    return KVXOwnNames::temporaryFileName(
        folder, quint64(ticks.msecsSinceReference()),
        quint32(QRandomGenerator::global()->bounded(RAND_MAX)), suffix,
        [](const QString &name) { return !KVXWorkingCopyFiles::nameTaken(name); });
}

QString KVXDocument::getFreeTempFile(const QString &suffix)
{
    const QString name = tempFileName(suffix);
    m_handedOutTempFiles.append(name);
    return name;
}

QStringList KVXDocument::fixedCompanyTypes()
{
    return { tr("Bauherr"), tr("Bauleitung"), tr("Architekt") };
}
