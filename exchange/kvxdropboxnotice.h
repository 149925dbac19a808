#ifndef KVXDROPBOXNOTICE_H
#define KVXDROPBOXNOTICE_H

#include "core/kvxmessage.h"
#include "document/kvxfilecopy.h"
#include "exchange/kvxdropboxuser.h"

#include <QCoreApplication>
#include <QMap>
#include <QStringList>

#include <optional>

class QWidget;

// What the Dropbox synchronisation shows while it works: its boxes, the
// progress of a large copy, and the texts its messages share.
class KVXDropboxNotice
{
    // The texts were the window's and keep its translation context, so the
    // existing translations still find them.
    Q_DECLARE_TR_FUNCTIONS(KVXMainWindow)

public:
    // Every box names files, some of them from other devices: plain text.
    static QMessageBox::StandardButton
    box(KVXDropboxUser &user, QMessageBox::Icon icon, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        const QMap<QMessageBox::StandardButton, QString> &buttonTexts = {},
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // The findings of the whole-document check, as many as a message can show.
    static QString findingsText(const QStringList &findings);
    static QString fileErrorText(const KVXFileCopy::Outcome &outcome);
    // A left working copy that cannot be set aside stops the copy that would
    // bring old content back over the new file; it is named, never removed.
    static QString leftCopyStaysText(const QString &workingCopy);
    // What was under the working copy's name and is not the user's own
    // working copy, now kept under aside.
    static QString leftCopyNotOursText(const QString &workingCopy, const QString &aside);
};

// What every copy in or out of the app folder shares: the wait cursor, the
// busy notice for a large file, and the failure that takes both down before
// it is told. A caller that tells the outcome itself, in one message with
// what follows from it, hands in failureText: the failure goes there
// instead of into a box.
class KVXDropboxCopyRun
{
public:
    KVXDropboxCopyRun(KVXDropboxUser &user, bool quiet, const QString &sizedPath,
                      QString *failureText = nullptr);
    void showProgress(const QString &text);
    void end();
    template<typename Result>
    Result fail(Result result, const QString &text,
                const QString &title = KVXDropboxNotice::tr("Dateifehler"))
    {
        end();
        if (m_failureText)
            *m_failureText = text;
        else if (!m_quiet)
            KVXDropboxNotice::box(m_user, QMessageBox::Critical, title, text);
        return result;
    }

private:
    KVXDropboxUser &m_user;
    bool m_quiet;
    QString *m_failureText;
    bool m_large;
    KVXMessage::WindowUser m_shown;
    std::optional<KVXMessage::Busy> m_busy;
    std::optional<KVXMessage::Busy> m_progress;
};

#endif // KVXDROPBOXNOTICE_H
