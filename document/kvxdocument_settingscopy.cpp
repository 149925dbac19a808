// The safety copy of the user's settings that every save leaves in the
// program's data folder, turned over as a document's backups are.
#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"

#include "core/kvxhooks.h"
#include "core/kvxplainfile.h"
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
// The settings safety copies every save turns over.
constexpr int SettingsCopiesKept = 12;

// Whether this trouble with the copies has not been told in this run: one
// told once stays quiet at every later save. An entry that blocks a name
// (told without a cause) is known by its file, so that one put there anew
// is told again.
bool firstTimeTold(const QString &what, const QString &name, int cause = 0)
{
    static QSet<QString> told;
    QString key = what + QLatin1Char('\0') + name + QLatin1Char('\0') + QString::number(cause);
    struct stat entry;
    if (cause == 0 && ::lstat(QFile::encodeName(name).constData(), &entry) == 0)
        key += QStringLiteral(":%1:%2").arg(quint64(entry.st_dev)).arg(quint64(entry.st_ino));
    if (told.contains(key))
        return false;
    told.insert(key);
    return true;
}

QString causeText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
}
} // namespace

QString KVXDocument::settingsBackupFolder()
{
    // The per-user data folder of the program, whatever the running binary is called.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
        + Wj::OrganisationName + QLatin1Char('/') + Wj::ApplicationName;
}

bool KVXDocument::hasSettingsBackups()
{
    const QString folder = settingsBackupFolder();
    if (folder.isEmpty())
        return false;
    // A turn-over cut short may have left a generation out, or only the
    // parked one.
    for (int generation = 0; generation < SettingsCopiesKept; ++generation) {
        if (QFileInfo(KVXOwnNames::settingsCopyName(folder, generation)).isFile())
            return true;
    }
    return QFileInfo(KVXOwnNames::parkedSettingsCopyName(folder)).isFile();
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
    // Only plain files turn over, as the backups of a document do: a rename
    // onto a link would copy through it where the plain rename is refused.
    const KVXBackupTurnOver::Series copies {
        [folder](int generation) { return KVXOwnNames::settingsCopyName(folder, generation); },
        KVXOwnNames::parkedSettingsCopyName(folder), false
    };
    const KVXBackupTurnOver::BackupRotation rotation
        = KVXBackupTurnOver::rotate(copies, SettingsCopiesKept);
    const QString newest = copies.name(0);
    // What keeps the copies from turning over is said once in a run, not
    // at every save, naming the file and the cause; the document is saved
    // all the same.
    const QString saved = tr("Das Dokument selbst wird gespeichert.");
    if (!rotation.notPlain.isEmpty()) {
        const QString kept = rotation.generations == 0
            ? tr("Solange es dort liegt, wird keine Sicherungskopie der Einstellungen angelegt.")
            : tr("Die Sicherungskopien der Einstellungen werden nur bis zu diesem Namen "
                 "weitergeführt (%1 statt %2).")
                  .arg(rotation.generations)
                  .arg(SettingsCopiesKept);
        const KVXError blocked = KVXError::warning(
            tr("Datei-Warnung"),
            tr("Unter dem Namen der Sicherungskopie der Einstellungen\n%1\nliegt keine "
               "gewöhnliche Datei, sondern %2. Es wird weder beschrieben noch umbenannt oder "
               "gelöscht. %3\n%4")
                .arg(native(rotation.notPlain), KVXPlainFile::entryKindText(rotation.notPlain),
                     kept, saved));
        if (firstTimeTold(QStringLiteral("blocked"), rotation.notPlain))
            user().tell(blocked);
        if (rotation.generations == 0)
            return blocked;
    }
    if (!rotation.removeFailed.isEmpty()) {
        const KVXError stuck = KVXError::warning(
            tr("Datei-Warnung"),
            tr("Die älteste Sicherungskopie der Einstellungen\n%1\nkonnte nicht entfernt "
               "werden: %2\nSolange sie bleibt, wird keine neue Sicherungskopie der "
               "Einstellungen angelegt.\n%3")
                .arg(native(rotation.removeFailed), causeText(rotation.removeError), saved));
        if (firstTimeTold(QStringLiteral("remove"), rotation.removeFailed, rotation.removeError))
            user().tell(stuck);
        return stuck;
    }
    // A copies folder that takes no file fails each rename and the write:
    // one message names them all.
    QStringList troubles;
    bool fresh = false;
    for (int i = 0; i < rotation.renameFailed.size(); ++i) {
        const QString &from = rotation.renameFailed.at(i);
        const int error = rotation.renameErrors.value(i);
        fresh = firstTimeTold(QStringLiteral("rename"), from, error) || fresh;
        troubles << tr("Die Sicherungskopie der Einstellungen\n%1\nkonnte nicht umbenannt "
                       "werden: %2")
                        .arg(native(from), causeText(error));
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
        && KVXFilePlacing::copyOwnFile(KVXFilePlacing::Beside::SettingsSafetyCopy,
                                       QFile::encodeName(written), QFile::encodeName(newest),
                                       S_IRUSR | S_IWUSR);
    const int placeError = errno;
    if (!written.isEmpty())
        QFile::remove(written);
    if (placed)
        KVXBackupTurnOver::removeParked(copies);
    if (made && !placed) {
        fresh = firstTimeTold(QStringLiteral("write"), newest, placeError) || fresh;
        troubles << tr("Die Sicherungskopie der Einstellungen\n%1\nkonnte nicht geschrieben "
                       "werden: %2")
                        .arg(native(newest), causeText(placeError));
    }
    if (troubles.isEmpty())
        return result;
    const KVXError trouble = KVXError::warning(
        tr("Datei-Warnung"), troubles.join(QLatin1Char('\n')) + QLatin1Char('\n') + saved);
    if (fresh)
        user().tell(trouble);
    return placed ? result : trouble;
}
