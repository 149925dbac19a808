// The safety copy of the user's settings that every save leaves in the
// program's data folder, turned over as a document's backups are.
#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"

#include "core/kvxhooks.h"
#include "core/kvxtempdir.h"
#include "core/wjconstants.h"
#include "document/kvxbackupturnover.h"
#include "platform/kvxfileplacing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace KVXDocumentPrivate;

namespace {
// Whether the entry that blocks the copies at name has not been told in
// this run: one told once stays quiet, one put there anew is told.
bool firstTimeBlocked(const QString &name)
{
    static QSet<QByteArray> told;
    struct stat entry;
    if (::lstat(QFile::encodeName(name).constData(), &entry) != 0)
        return true;
    const QByteArray key = QFile::encodeName(name) + '\0'
        + QByteArray::number(quint64(entry.st_dev)) + ':'
        + QByteArray::number(quint64(entry.st_ino));
    if (told.contains(key))
        return false;
    told.insert(key);
    return true;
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
                                                return KVXBackupTurnOver::numberedName(
                                                    base, generation + 1, QStringLiteral(".sxf"));
                                            },
                                             base + QStringLiteral(".~kvxdesk-parked.sxf"), false };
    constexpr int SettingsCopiesKept = 12;
    const KVXBackupTurnOver::BackupRotation rotation
        = KVXBackupTurnOver::rotate(copies, SettingsCopiesKept);
    const QString newest = copies.name(0);
    // Where the newest copy's name holds no plain file (a link, a FIFO, a
    // folder), no copy is made until it goes: said once in a run, not at
    // every save, and the document is saved all the same.
    if (rotation.generations == 0) {
        const KVXError blocked = KVXError::warning(
            tr("Datei-Warnung"),
            tr("Unter dem Namen der Sicherungskopie der Einstellungen\n%1\nliegt keine "
               "gewöhnliche Datei (zum Beispiel eine Verknüpfung, ein Ordner oder eine "
               "Named Pipe). Sie wird weder beschrieben noch umbenannt oder gelöscht; "
               "solange sie dort liegt, wird keine Sicherungskopie der Einstellungen "
               "angelegt.\nDas Dokument selbst wird gespeichert.")
                .arg(native(rotation.notPlain)));
        if (firstTimeBlocked(rotation.notPlain))
            user().tell(blocked);
        return blocked;
    }
    // The settings may carry personal data: the copy is the user's alone
    // from its first byte. It is written in the program's private folder and
    // placed under a free name: what still has the name after a turn-over
    // that could not move it is never replaced.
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
