/*
 * Lets the user pick an album layout, runs the album script for it and opens what the script
 * produced. During the run a recorder collects the addresses the script wants opened. Afterwards
 * handOver copies a page from the temporary folder, together with the pictures it refers to, into
 * a hand-over folder and returns the new address. Where that is not possible, the original address
 * is opened instead.
 */
#include "script/kvxphotoalbumdialog.h"

#include "core/kvxmessage.h"
#include "core/kvxtempdir.h"
#include "document/kvxdocument.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxopener.h"
#include "script/kvxscriptenv.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/stat.h>

KVXPhotoAlbumDialog::KVXPhotoAlbumDialog(QWidget *parent, KVXDocument *document)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
    , m_document(document)
{
    setWindowTitle(tr("Fotoalbum öffnen"));

    m_layout = new QComboBox;
    // The position in this list is the layout number given to runPhotoAlbum, 0 to 3, so entries
    // cannot be reordered or inserted without changing what the script receives.
    m_layout->addItem(tr("Foto-Tabelle mit Texten"));
    m_layout->addItem(tr("Foto-Spalte mit Texten"));
    m_layout->addItem(tr("Foto-Spalte nur mit Foto-Kommentaren"));
    m_layout->addItem(tr("Eigenes Layout wählen"));
    QSizePolicy policy = m_layout->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    m_layout->setSizePolicy(policy);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(4, 20, 4, 10);
    row->addWidget(new QLabel(tr("Fotoalbum-Layout:")));
    row->addWidget(m_layout);
    row->addStretch();

    auto *column = new QVBoxLayout;
    column->addWidget(new QLabel);
    column->addWidget(new QLabel(tr("Wählen Sie das Layout des Fotoalbums:")));
    column->addLayout(row);
    column->addStretch();

    auto *ok = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png")), tr("OK"));
    auto *cancel = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-cancel.png")),
        tr("Abbrechen"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *top = new QHBoxLayout;
    top->addLayout(column);
    // Created on the dialog, this layout makes the dialog the parent of the widgets in the nested
    // layouts, which were made without one.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &KVXPhotoAlbumDialog::ok_clicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Gives back the address to open. Anything but a local html or htm page in the temporary folder is
// returned unchanged, and so is the page if it cannot be read, no folder is available or the new
// page cannot be written.
QUrl KVXPhotoAlbumDialog::handOver(const QUrl &url)
{
    const QString page = url.isLocalFile() ? url.toLocalFile() : QString();
    const QString suffix = QFileInfo(page).suffix().toLower();
    if (page.isEmpty() || !KVXTempDir::contains(page)
        || (suffix != QLatin1String("html") && suffix != QLatin1String("htm")))
        return url;
    QFile in(page);
    if (!in.open(QIODevice::ReadOnly))
        return url;
    // Latin-1 keeps every byte as it is, whatever the page's own encoding.
    QString html = QString::fromLatin1(in.readAll());
    in.close();
    const QString folder = KVXTempDir::handOverFolder();
    if (folder.isEmpty())
        return url;

    static const QRegularExpression reference(QStringLiteral("file://([^\"'<>\\s]+)"));
    // Maps each copied picture to its copy, so that one shown several times on the page is copied
    // once.
    QHash<QString, QString> copies;
    QString result;
    int at = 0;
    QRegularExpressionMatchIterator it = reference.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString path = match.captured(1);
        QString copy = copies.value(path);
        // A reference to something outside the temporary folder, or to no regular file, gets no
        // copy and stays in the page as it is.
        if (copy.isEmpty() && KVXTempDir::contains(path) && QFileInfo(path).isFile()) {
            // The running number keeps pictures of the same name from different folders apart:
            // x/p.jpg becomes 1-p.jpg and y/p.jpg becomes 2-p.jpg.
            copy = QStringLiteral("%1/%2-%3")
                       .arg(folder)
                       .arg(copies.size() + 1)
                       .arg(QFileInfo(path).fileName());
            if (KVXFilePlacing::copyOwnFile(KVXFilePlacing::Beside::AlbumCopy,
                                            QFile::encodeName(path), QFile::encodeName(copy),
                                            S_IRUSR | S_IWUSR))
                copies.insert(path, copy);
            else
                copy.clear();
        }
        // Takes over the text between the previous match and this one; at marks the end of what
        // has already been written to result.
        result += html.midRef(at, match.capturedStart() - at);
        // The hand-over folder lies below the user's cache folder, whose
        // path may hold blanks: the address is written encoded.
        result += copy.isEmpty()
            ? match.captured()
            : QString::fromLatin1(QUrl::fromLocalFile(copy).toEncoded(QUrl::FullyEncoded));
        at = match.capturedEnd();
    }
    // The rest after the last match, or the whole page if it holds no reference.
    result += html.midRef(at);

    const QString target = folder + QLatin1Char('/') + QFileInfo(page).fileName();
    // toLatin1 gives back the bytes that were read, and the inserted addresses survive it because
    // their full encoding leaves plain ASCII.
    if (!KVXFilePlacing::writeNew(KVXFilePlacing::Beside::AlbumPage, QFile::encodeName(target),
                                  result.toLatin1(), S_IRUSR | S_IWUSR))
        return url;
    return QUrl::fromLocalFile(target);
}

void KVXPhotoAlbumDialog::ok_clicked()
{
    // Without a valid document no script is run and the dialog just closes.
    if (m_document && m_document->state_valid()) {
        const int layout = m_layout->currentIndex();
        KVXScriptEnv env;
        connect(&env, &KVXScriptEnv::scriptErrorOccured, this,
                &KVXPhotoAlbumDialog::scriptErrorOccured);
        // What the layout opens is held back until the run is over, so that
        // the page and its pictures are complete when they are moved.
        QList<QUrl> opened;
        // The recorder refers to the local list opened, so it must not stay set after this method
        // ends.
        const KVXOpener::Recorder previous = KVXOpener::setRecorder([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        {
            // Lives in a block of its own, so that the busy notice is over before anything is
            // opened.
            const KVXMessage::Busy wait(this, KVXMessage::BusyNotice::Lazily);
            env.runPhotoAlbum(m_document, layout);
        }
        // Has to come before the loop: with the recorder still in place, openUrl would add to the
        // list being walked instead of opening the page.
        KVXOpener::setRecorder(previous);
        for (const QUrl &url : qAsConst(opened))
            KVXOpener::openUrl(handOver(url));
    }
    accept();
}

void KVXPhotoAlbumDialog::scriptErrorOccured(const QString &file, int linenumber,
                                             const QString &message)
{
    KVXScriptEnv::showScriptError(this, file, linenumber, message);
}
