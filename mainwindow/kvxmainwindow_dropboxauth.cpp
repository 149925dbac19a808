// The one-time authorisation of this program with the Dropbox service. The
// grant only makes the service create the app folder; the tokens die with the
// client object and are never kept.
#include "mainwindow/kvxmainwindow.h"

#include "core/kvxmessage.h"
#include "exchange/kvxdropboxauthorization.h"
#include "platform/kvxdropboxconfig.h"
#include "platform/qdropbox.h"

#include <QDir>

// Asks the Dropbox service for its grant and turns the outcome into one yes or no. Only a grant
// followed by the app folder turning up on this computer gives true; the other outcomes give
// false. A cancelled request ends silently, while a refusal, an error or a folder that stays away
// is told to the user first.
bool KVXMainWindow::authorizeDropbox(const QDir &appFolder)
{
    const KVXDropboxConfig::Credentials credentials = KVXDropboxConfig::credentials();
    // The window is the parent and owns the client, so the client outlives the authorisation call
    // and can still be asked for its error below.
    auto *dropbox = new QDropbox(credentials.appKey, credentials.appSecret, QDropbox::Plaintext,
                                 credentials.apiUrl, credentials.authorizeUrl, this);
    KVXDropboxAuthorization authorization;
    const int result = authorization.authorize(dropbox, QDropbox::Plaintext, this);

    // The result is a plain int; whatever is not one of the three named outcomes lands in the
    // default branch as an error.
    switch (result) {
    case KVXDropboxAuthorization::Granted: {
        bool found = false;
        {
            // The inner block ends the busy notice before the warning below can open.
            const KVXMessage::Busy wait(this, KVXMessage::BusyNotice::Lazily);
            const int interval = KVXDropboxConfig::appFolderPollInterval();
            // Each pass waits first and looks afterwards, so even a folder already there costs one
            // interval. If it appears during the third wait, the pass with look = 2 finds it and
            // the loop ends after three intervals; if it never appears, seven intervals pass.
            for (int look = 0; look < 7 && !found; ++look) {
                sleep(interval);
                found = QDir(appFolder.absolutePath()).exists();
            }
        }
        if (found)
            return true;
        KVXMessage::warning(
            this, tr("Dropbox Autorisierung"),
            tr("Die Synchronisation kann für dieses Dokument nicht eingeschaltet werden,\nda der "
               "Dropbox-Unterordner für den Austausch der Tarnholm-Dateien noch nicht\nin Ihrem "
               "Dropbox Ordner existiert.\n\nWiederholen Sie den Vorgang, sobald die "
               "Dropbox-Software Ihren Dropbox-Ordner aktualisiert hat."));
        return false;
    }
    case KVXDropboxAuthorization::Cancelled:
        return false;
    case KVXDropboxAuthorization::Refused:
        KVXMessage::critical(this, tr("Dropbox Autorisierungsfehler"),
                             tr("Die Dropbox-Autorisierung der Tarnholm-Software wurde nicht "
                                "durchgeführt.\nDer Vorgang wird abgebrochen."));
        return false;
    default: {
        KVXMessage::Request request;
        request.icon = QMessageBox::Critical;
        request.title = tr("Dropbox Autorisierungsfehler");
        // The error number fills %1 first and the description then fills %2.
        request.text = tr("Die Dropbox-Autorisierung der Tarnholm-Software wurde mit folgendem "
                          "Fehler abgebrochen: \n\nFehler: %1 - %2")
                           .arg(dropbox->error())
                           .arg(dropbox->errorString());
        // The grant only makes the service create the app folder; a build
        // without the service's credentials can still synchronise once the
        // folder is there.
        if (dropbox->error() == QDropbox::NotConfigured)
            request.text += tr("\n\nDie Synchronisation selbst braucht die Autorisierung nicht, "
                               "nur den Ordner\n%1\nim Dropbox-Ordner. Legen Sie ihn an (oder "
                               "warten Sie, bis die Dropbox-Software ihn von einem anderen Gerät "
                               "übertragen hat) und wiederholen Sie den Vorgang.")
                                .arg(QDir::toNativeSeparators(appFolder.absolutePath()));
        KVXMessage::show(this, request);
        return false;
    }
    }
}
