#include "exchange/kvxdropboxnotice.h"

#include "exchange/kvxdropboxfiles.h"

#include <QApplication>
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
    request.textFormat = Qt::PlainText;
    return user.message(request);
}

QString KVXDropboxNotice::findingsText(const QStringList &findings)
{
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

// --- the progress box ------------------------------------------------------------

KVXDropboxProgressBox::KVXDropboxProgressBox(QWidget *parent)
    : m_parent(parent)
{
}

KVXDropboxProgressBox::~KVXDropboxProgressBox()
{
    hide();
}

void KVXDropboxProgressBox::show(const QString &title, const QString &text)
{
    if (!m_box) {
        m_box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, m_parent);
        // Without this the box adds an OK button of its own when shown.
        m_box->setStandardButtons(QMessageBox::NoButton);
        m_box->setTextFormat(Qt::PlainText);
        m_box->setWindowModality(Qt::NonModal);
    } else {
        m_box->setWindowTitle(title);
        m_box->setText(text);
    }
    m_box->show();
    QApplication::processEvents();
}

void KVXDropboxProgressBox::hide()
{
    if (!m_box)
        return;
    // A box without buttons has no escape button and ignores close().
    m_box->hide();
    m_box->deleteLater();
    m_box = nullptr;
    QApplication::processEvents();
}

// --- a copy in or out of the app folder ---------------------------------------

KVXDropboxCopyRun::KVXDropboxCopyRun(KVXDropboxUser &user, bool quiet, const QString &sizedPath)
    : m_user(user)
    , m_quiet(quiet)
    , m_large(KVXDropboxFiles::sizeInMegabytes(sizedPath) > KVXDropboxFiles::LargeFileMegabytes)
    , m_progress(user.progressParent())
{
    m_cursor.emplace(Qt::WaitCursor);
}

void KVXDropboxCopyRun::showProgress(const QString &text)
{
    if (!m_quiet && m_large)
        m_progress.show(KVXDropboxNotice::tr("Dropbox Synchronisation"), text);
}

void KVXDropboxCopyRun::end()
{
    m_cursor.reset();
    m_progress.hide();
}
