/*
 * Runs the one-time Dropbox grant as a fixed sequence: request token, authorisation page in the
 * browser, access token. authorize() drives it and turns the outcome into a Result, while
 * showAuthorizationPage() reports only whether the user confirmed. Everything else passes between
 * the two through the QDropbox object, whose error() authorize() reads at the end.
 */
#include "exchange/kvxdropboxauthorization.h"

#include "core/kvxlog.h"
#include "core/kvxmessage.h"
#include "platform/kvxopener.h"
#include "platform/qdropbox.h"

#include <QDebug>

KVXDropboxAuthorization::KVXDropboxAuthorization()
    : QObject(nullptr)
{
}

int KVXDropboxAuthorization::authorize(QDropbox *dropbox, int signatureMethod, QWidget *parent)
{
    Q_UNUSED(parent)
    {
        // The block ends the busy notice before the browser and the question appear.
        const KVXMessage::Busy wait(nullptr, KVXMessage::BusyNotice::Lazily);
        if (!dropbox->requestTokenAndWait()) {
            qCDebug(kvxDiagnostics) << "token request failed";
            return RequestTokenFailed;
        }
    }
    dropbox->setAuthMethod(signatureMethod);

    if (!showAuthorizationPage(dropbox, nullptr))
        return Cancelled;

    // A confirmed page says nothing about success, so the outcome of the access token request is
    // read here.
    const int code = dropbox->error();
    if (code == QDropbox::NoError)
        return Granted;
    if (code == QDropbox::TokenExpired)
        return Refused;
    qCDebug(kvxDiagnostics) << "Dropbox error" << code << dropbox->errorString();
    return AccessTokenFailed;
}

// Returns true once the user confirms, even if the access token request that follows fails;
// callers must then look at dropbox->error().
bool KVXDropboxAuthorization::showAuthorizationPage(QDropbox *dropbox, QWidget *parent)
{
    KVXOpener::openUrl(dropbox->authorizeLink());

    KVXMessage::Request request;
    request.icon = QMessageBox::Information;
    request.title = tr("Dropbox Autorisierung");
    request.text
        = tr("Sie müssen die Tarnholm-Software einmalig für Ihre Dropbox autorisieren.\nIhr "
             "Internet-Browser wird nun geöffnet und Sie werden gebeten, die Software zu "
             "autorisieren.\nDropbox wird dann einen Unterordner für den Austausch der "
             "Tarnholm-Dateien\nmit einem Mobilgerät (Smartphone, Tablet-PC, Notebook) anlegen.\n\n"
             "Klicken Sie auf 'Autorisierung abgeschlossen', wenn Sie die Autorisierung "
             "abgeschlossen haben.\n");
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.buttonTexts.insert(QMessageBox::Yes, tr("Autorisierung abgeschlossen"));
    request.buttonTexts.insert(QMessageBox::No, tr("Abbrechen"));
    // Any answer but Yes counts as cancelling, and no access token is requested.
    if (KVXMessage::show(parent, request) != QMessageBox::Yes)
        return false;

    const KVXMessage::Busy wait(nullptr, KVXMessage::BusyNotice::Lazily);
    dropbox->requestAccessTokenAndWait();
    return true;
}
