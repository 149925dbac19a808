/*
 * Finds the Dropbox main folder and the app folder below it, first from the client's host.db and
 * then from a folder the user picked during this run. automaticAppFolder() may ask or warn the
 * user, and m_outageTold keeps it from repeating that until the app folder has been reached again.
 * reachableAppFolder() makes the same search without any dialog. Both return an empty string when
 * there is no usable folder.
 */
#include "exchange/kvxdropboxfolder.h"

#include "core/kvxplainfile.h"
#include "document/kvxfilecopy.h"
#include "exchange/kvxdropboxfiles.h"
#include "exchange/kvxdropboxnotice.h"
#include "platform/kvxdropboxhost.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <utility>

using KVXDropboxFiles::native;

namespace {

// What a run the program starts by itself adds to its one notice that the
// Dropbox folder cannot be reached.
QString outageNote()
{
    return KVXDropboxNotice::tr("Bis zum nächsten Programmstart wird nicht mehr automatisch "
                                "über Dropbox synchronisiert, und dieser Hinweis erscheint "
                                "nicht noch einmal. Ihre Dokumente bleiben unverändert.");
}

} // namespace

// offerSwitchOffAll is called without a check, so it must hold a function.
KVXDropboxFolder::KVXDropboxFolder(KVXDropboxUser &user, std::function<void()> offerSwitchOffAll)
    : m_user(user)
    , m_offerSwitchOffAll(std::move(offerSwitchOffAll))
{
}

QString KVXDropboxFolder::appFolderName()
{
    return native(QStringLiteral("Apps/Tarnholm"));
}

QString KVXDropboxFolder::appFolder(const QString &dropboxFolder)
{
    return native(dropboxFolder + QLatin1Char('/') + QStringLiteral("Apps/Tarnholm"));
}

QString KVXDropboxFolder::appFolderMissingText(const QString &dropboxFolder)
{
    return tr("Fehler im Dropbox-Ordner:\nDer Unterordner '%1' existiert nicht im "
              "Dropbox-Ordner\n %2.")
        .arg(appFolderName(), native(dropboxFolder));
}

// Decodes into a zero-terminated string of at most size - 1 bytes. Characters outside the
// alphabet, such as the line end readLine() leaves, are skipped, and the first '=' ends the input.
void KVXDropboxFolder::decodeBase64(const QByteArray &input, char *output, int size)
{
    if (!output || size <= 0)
        return;
    static const char alphabet[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    int length = 0;
    output[0] = '\0';
    int group[4] = { 0, 0, 0, 0 };
    int filled = 0;
    // Appends the bytes of a group up to its first zero byte, never past
    // the buffer's last place, which keeps the terminating zero.
    auto flush = [&]() {
        // Four 6-bit values make three bytes: "QUJD" gives 16, 20, 9, 3 and so 65, 66, 67, which
        // is "ABC". The mask drops the bits that already went into the byte before.
        const unsigned char bytes[3] = {
            static_cast<unsigned char>((group[0] << 2 | group[1] >> 4) & 0xff),
            static_cast<unsigned char>((group[1] << 4 | group[2] >> 2) & 0xff),
            static_cast<unsigned char>((group[2] << 6 | group[3]) & 0xff),
        };
        for (unsigned char byte : bytes) {
            if (byte == 0 || length >= size - 1)
                break;
            output[length++] = static_cast<char>(byte);
        }
        output[length] = '\0';
        // Clearing the group lets a short one work: "QQ==" flushes 16, 16, 0, 0, which gives 65
        // and then a zero byte that ends the text after "A".
        group[0] = group[1] = group[2] = group[3] = 0;
        filled = 0;
    };
    for (const char c : input) {
        if (c == '=') {
            flush();
            return;
        }
        // strchr() also finds the terminating zero of the alphabet, so a zero byte in the input
        // must be kept from it or it would count as value 64.
        const char *found = c ? std::strchr(alphabet, c) : nullptr;
        if (!found)
            continue;
        group[filled++] = int(found - alphabet);
        if (filled == 4)
            flush();
    }
}

// Returns 0 when the folder named in host.db exists, 1 when there is no path to host.db, and 2
// when the file cannot be read or names no existing folder. After a 2 the folder may still hold
// the decoded path, which getDropboxFolder() shows to the user; if the file was not opened, it
// keeps the caller's value.
int KVXDropboxFolder::readDropboxFolderFromHostDb(QString &folder)
{
    QString hostDb;
    if (!KVXDropboxHost::hostDbPath(hostDb))
        return 1;
    QFile file;
    // host.db is the client's small text file; a FIFO or a huge file under
    // its name must not hang or flood the program.
    if (KVXFileCopy::entryAt(hostDb) != KVXFileCopy::Entry::RegularFile
        || !KVXPlainFile::open(file, hostDb, QIODevice::ReadOnly | QIODevice::Text))
        return 2;
    // The path is on the second line, so the first is read only to get past it.
    file.readLine(64 * 1024);
    const QByteArray line = file.readLine(64 * 1024);
    file.close();
    // Leaves room for a path of 4095 bytes and the terminating zero; a longer one is cut and then
    // has to pass the folder test below.
    QByteArray buffer(4096, '\0');
    decodeBase64(line, buffer.data(), buffer.size());
    // The client writes the path in UTF-8 on this system.
    folder = QString::fromUtf8(buffer.constData());
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? 0 : 2;
}

// Returns 0 with a folder from host.db or from the user, and 1 when the user picks none. The
// automatic flag only adds the outage note to the question.
int KVXDropboxFolder::getDropboxFolder(QString &folder, bool automatic)
{
    const int read = readDropboxFolderFromHostDb(folder);
    if (read == 0)
        return 0;

    const QString choose = tr("Dropbox-Ordner wählen");
    QString text;
    if (folder.isEmpty() || read == 1) {
        text = tr("Es wurde kein Dropbox-Ordner auf Ihrem System gefunden!\nUm über Dropbox "
                  "synchronisieren zu können, müssen Sie sich auf ")
            + QStringLiteral(KVX_DROPBOX_WEB_ADDRESS)
            + tr(" registrieren und die Dropbox-Software installieren.\nFalls dies bereits "
                 "geschehen ist und Sie über die Dropbox-Software einen Dropbox-Ordner "
                 "festgelegt haben,klicken Sie auf ")
            + QLatin1Char('"') + choose + QLatin1Char('"')
            + tr(" und wählen Sie diesen Ordner aus.");
    } else if (!QFileInfo(folder).isDir()) {
        text = tr("Der Dropbox-Ordner\n%1\nexistiert nicht.\nFalls dies nicht der von Ihnen "
                  "genutzte Dropbox-Ordner ist,klicken Sie auf ")
                   .arg(native(folder))
            + QLatin1Char('"') + choose + QStringLiteral("\".");
    } else {
        // Reached when the folder exists although the read failed, for instance when the caller
        // passed in an existing folder and host.db could not be opened.
        text = tr("Fehler beim Zugriff auf Dropbox-Ordner\n%1.\nFalls dies nicht der von Ihnen "
                  "genutzte Dropbox-Ordner ist, klicken Sie auf ")
                   .arg(native(folder))
            + QLatin1Char('"') + choose + QStringLiteral("\".");
    }
    QString question = text + QStringLiteral("\n\n")
        + tr("Bei Auswahl des Dropbox-Ordners müssen Sie den Dropbox-Hauptordner auswählen.\n"
             "Die Auswahl eines Dropbox-Unterordners führt dazu, dass keine Synchronisation "
             "stattfindet.");
    if (automatic)
        question += QStringLiteral("\n\n") + outageNote();

    QString chosen;
    if (KVXDropboxNotice::box(
            m_user, QMessageBox::Warning, tr("Dropbox Fehler"), question,
            QMessageBox::Yes | QMessageBox::No,
            { { QMessageBox::Yes, choose }, { QMessageBox::No, tr("Abbrechen") } })
        == QMessageBox::Yes)
        chosen = m_user.chooseDropboxFolder();
    // Covers both the cancelled question and a folder dialog left without a choice.
    if (chosen.isEmpty()) {
        m_offerSwitchOffAll();
        return 1;
    }
    folder = chosen;
    // Kept so that later calls in this run need not ask again. The choice is not tested here; the
    // callers that need the app folder look for it below this path.
    m_chosenDropboxFolder = chosen;
    return 0;
}

// offerSwitchOff applies only to a missing app folder; when the user picks no main folder,
// getDropboxFolder() makes the offer in any case.
QString KVXDropboxFolder::automaticAppFolder(bool offerSwitchOff)
{
    QString folder;
    // The question for the main folder says nothing of the app folder in the
    // folder the user picks there.
    bool choseJustNow = false;
    if (readDropboxFolderFromHostDb(folder) != 0) {
        // A failed read can leave a path that does not exist.
        folder.clear();
        // A folder the user chose serves the whole run: nobody is asked twice.
        if (!m_chosenDropboxFolder.isEmpty() && QFileInfo(m_chosenDropboxFolder).isDir()) {
            folder = m_chosenDropboxFolder;
        } else {
            if (m_outageTold)
                return QString();
            // Set before the question opens, so a call arriving while it is shown returns empty
            // instead of asking a second time.
            m_outageTold = true;
            if (getDropboxFolder(folder, true) != 0)
                return QString();
            choseJustNow = true;
        }
    }
    const QString appFolder = KVXDropboxFolder::appFolder(folder);
    if (QFileInfo(appFolder).isDir()) {
        // Reached again: a later outage is worth a notice of its own.
        m_outageTold = false;
        return appFolder;
    }
    // The question above has already set m_outageTold, so without choseJustNow a picked folder
    // that lacks the app folder would be turned down without a word.
    if (!m_outageTold || choseJustNow) {
        m_outageTold = true;
        KVXDropboxNotice::box(m_user, QMessageBox::Critical, tr("Dropbox Fehler"),
                              appFolderMissingText(folder) + QStringLiteral("\n\n") + outageNote());
        if (offerSwitchOff)
            m_offerSwitchOffAll();
    }
    return QString();
}

// The folder host.db names, or the one the user chose this run.
QString KVXDropboxFolder::reachableAppFolder() const
{
    QString folder;
    // Replaces whatever the failed read left. The chosen folder needs no test of its own, because
    // the app folder below it is tested before it is returned.
    if (readDropboxFolderFromHostDb(folder) != 0)
        folder = m_chosenDropboxFolder;
    if (folder.isEmpty())
        return QString();
    const QString app = appFolder(folder);
    return QFileInfo(app).isDir() ? app : QString();
}
