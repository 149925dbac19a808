#ifndef KVXDROPBOXAUTHORIZATION_H
#define KVXDROPBOXAUTHORIZATION_H

#include <QObject>

class QDropbox;
class QWidget;

// The user's side of the one-time grant with the storage service: the wait
// for the request token, the authorisation page in the browser and the
// confirmation that the user has finished there.
class KVXDropboxAuthorization : public QObject
{
    Q_OBJECT

public:
    enum Result {
        Granted = 0,
        Cancelled = 1,
        RequestTokenFailed = 2,
        Refused = 3,
        AccessTokenFailed = 4
    };

    KVXDropboxAuthorization();

    int authorize(QDropbox *dropbox, int signatureMethod, QWidget *parent);
    bool showAuthorizationPage(QDropbox *dropbox, QWidget *parent);
};

#endif // KVXDROPBOXAUTHORIZATION_H
