// The safety copy of the user's settings that every save leaves in the
// program's data folder, turned over as a document's backups are.
#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"

#include "core/kvxhooks.h"
#include "core/kvxtempdir.h"
#include "core/wjconstants.h"
#include "document/kvxbackupturnover.h"
#include "document/kvxfilecopy.h"
#include "platform/kvxfileplacing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace KVXDocumentPrivate;

namespace {
QString settingsCopyName(const QString &base, int generation)
{
    const QString stem = generation < 10 ? QStringLiteral("%1.0%2").arg(base).arg(generation)
                                         : QStringLiteral("%1.%2").arg(base).arg(generation);
    return stem + QStringLiteral(".sxf");
}
} // namespace

QString KVXDocument::settingsBackupFolder()
{
    // The per-user data folder of the program, whatever the running binary is called.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
        + Wj::OrganisationName + QLatin1Char('/') + Wj::ApplicationName;
}

KVXError KVXDocument::saveSettingsBackup()
{
    const auto &writeSettingsFile = kvxHooks().writeSettingsFile;
    if (!writeSettingsFile)
        return KVXError();
    const QString folder = settingsBackupFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        const KVXError noFolder = KVXError::critical(
            tr("Fehler"),
            tr("Ordner %1 \nzum Speichern der Einstellungen konnte nicht angelegt werden!")
                .arg(folder));
        user().tell(noFolder);
        return noFolder;
    }
    const QString base = QDir(folder).absoluteFilePath(QStringLiteral("WJT-Settings"));
    // "WJT-Settings.01.sxf" is the newest copy; only plain files turn over,
    // as the backups of a document do: a rename onto a link would copy
    // through it where the plain rename is refused.
    const KVXBackupTurnOver::Series copies { [base](int generation) {
                                                return settingsCopyName(base, generation + 1);
                                            },
                                             base + QStringLiteral(".~kvxdesk-parked.sxf"), false };
    constexpr int SettingsCopiesKept = 12;
    KVXBackupTurnOver::rotate(copies, SettingsCopiesKept);
    const QString newest = copies.name(0);
    // The settings may carry personal data: the copy is the user's alone
    // from its first byte. It is written in the program's private folder and
    // placed under a free name: whatever still has the name after the
    // rotation (a planted link, say) is never written through.
    if (KVXFileCopy::entryAt(newest) != KVXFileCopy::Entry::Missing)
        return KVXError::warning(
            tr("Fehler"), tr("Die Datei %1 konnte nicht geschrieben werden.").arg(native(newest)),
            QString::fromLocal8Bit(std::strerror(EEXIST)));
    const QString written
        = KVXTempDir::createFile(QStringLiteral("settings-copy-"), QStringLiteral(".txt"));
    const KVXError result = written.isEmpty()
        ? KVXError::warning(tr("Fehler"),
                            tr("Die Datei %1 konnte nicht geschrieben werden.").arg(native(newest)))
        : writeSettingsFile(written);
    // A copy that leaves out a setting is written all the same, and said.
    const bool made = !written.isEmpty() && QFileInfo(written).size() > 0;
    const bool placed = made
        && KVXFilePlacing::copyNew(KVXFilePlacing::Beside::SettingsSafetyCopy,
                                   QFile::encodeName(written), QFile::encodeName(newest),
                                   S_IRUSR | S_IWUSR);
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    if (!written.isEmpty())
        QFile::remove(written);
    if (placed)
        KVXBackupTurnOver::removeParked(copies);
    if (placed || !made)
        return result;
    return KVXError::warning(
        tr("Fehler"), tr("Die Datei %1 konnte nicht geschrieben werden.").arg(native(newest)), why);
}
