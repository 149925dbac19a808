/*
 * Builds the boxes and shared texts of the Dropbox synchronisation and marks the time a copy
 * takes. The text functions only return strings; their callers decide where these appear. A copy
 * creates a KVXDropboxCopyRun, may call showProgress and finishes with end or fail. The latter
 * calls end first, then hands the text to the caller or, unless the run is quiet, shows it through
 * box.
 */
#include "exchange/kvxdropboxnotice.h"

#include "exchange/kvxdropboxfiles.h"

#include <QDir>
#include <QMessageBox>

QMessageBox::StandardButton
KVXDropboxNotice::box(KVXDropboxUser &user, QMessageBox::Icon icon, const QString &title,
                      const QString &text, QMessageBox::StandardButtons buttons,
                      const QMap<QMessageBox::StandardButton, QString> &buttonTexts,
                      QMessageBox::StandardButton defaultButton)
{
    KVXMessage::Request request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.buttonTexts = buttonTexts;
    request.defaultButton = defaultButton;
    return KVXMessage::show(user.boxParent(), request);
}

QString KVXDropboxNotice::findingsText(const QStringList &findings)
{
    // Twelve findings give ten lines and a last one with the ellipsis; exactly ten give no
    // ellipsis, and an empty list gives an empty string.
    const int shown = 10;
    QStringList lines = findings.mid(0, shown);
    if (findings.size() > shown)
        lines << QStringLiteral("…");
    return lines.join(QLatin1Char('\n'));
}

QString KVXDropboxNotice::fileErrorText(const KVXFileCopy::Outcome &outcome)
{
    return tr("Fehler ") + QString::number(int(outcome.error)) + QLatin1Char('\n')
        + outcome.errorText;
}

QString KVXDropboxNotice::leftCopyStaysText(const QString &workingCopy)
{
    return tr("Unter dem Namen der Working Copy liegt die Datei\n%1\n(zum Beispiel nicht "
              "gespeicherte Änderungen nach einem Absturz, oder die Datei eines anderen "
              "Benutzers). Sie konnte weder kopiert noch umbenannt werden und wird nicht "
              "gelöscht.\nDer Vorgang wird abgebrochen. Verschieben Sie die Datei (oder lassen "
              "Sie sie von ihrem Eigentümer verschieben) und versuchen Sie es erneut.")
        .arg(QDir::toNativeSeparators(workingCopy));
}

QString KVXDropboxNotice::leftCopyNotOursText(const QString &workingCopy, const QString &aside)
{
    // One arg call fills both placeholders in a single pass; with chained calls, a "%2" inside the
    // first path would be replaced by the second path.
    return tr("Unter dem Namen der Working Copy\n%1\nlag eine Datei, die keine Working Copy "
              "des angemeldeten Benutzers ist (zum Beispiel die Datei eines anderen Benutzers "
              "in einem gemeinsamen Ordner, eine Datei ohne Leserecht oder eine "
              "Verknüpfung). Sie kann Änderungen enthalten und wurde nicht gelöscht, sondern "
              "unter\n%2\nbeiseitegelegt.\n")
        .arg(QDir::toNativeSeparators(workingCopy), QDir::toNativeSeparators(aside));
}

// --- a copy in or out of the app folder ---------------------------------------

KVXDropboxCopyRun::KVXDropboxCopyRun(KVXDropboxUser &user, bool quiet, const QString &sizedPath,
                                     QString *failureText)
    : m_user(user)
    , m_quiet(quiet)
    , m_failureText(failureText)
    , m_large(KVXDropboxFiles::sizeInMegabytes(sizedPath) > KVXDropboxFiles::LargeFileMegabytes)
    , m_shown(user.boxParent())
{
    // Held from construction, for a quiet run as well: m_quiet holds back only the notice and the
    // failure box.
    m_busy.emplace(m_shown);
}

void KVXDropboxCopyRun::showProgress(const QString &text)
{
    // A file of exactly LargeFileMegabytes does not count as large, and a second call keeps the
    // first notice with its text.
    if (!m_quiet && m_large && !m_progress)
        m_progress.emplace(
            m_shown, KVXMessage::BusyNotice(KVXDropboxNotice::tr("Dropbox Synchronisation"), text));
}

void KVXDropboxCopyRun::end()
{
    // Taken down in reverse order of creation. Resetting an empty optional does nothing, so fail
    // may follow end.
    m_progress.reset();
    m_busy.reset();
}
