#include "widgets/kvxfilelineedit.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/kvxplainfile.h"
#include "core/wjfiledialogs.h"
#include "document/kvxdocument.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxopener.h"
#include "platform/kvxownnames.h"
#include "widgets/kvxeditordialogscope.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QtEndian>

#include <cerrno>

namespace {

const int ButtonWidth = 14;
// A counter holds a few digits; anything bigger is not ours.
const qint64 MaxCounterFileSize = 64;
const int MaxCounterLength = 32;
// Taken names passed over before the copy gives up.
const int MaxNumberAttempts = 1000;

// Removed copies wait here for the document's next save. Saving reopens the
// document (documentOpened); a copy that no stored cell names then goes.
class PendingRemovals : public QObject
{
public:
    static PendingRemovals &instance()
    {
        static PendingRemovals removals;
        return removals;
    }

    void add(KVXDocument *document, const QString &path)
    {
        if (!m_paths.contains(document)) {
            connect(document, &KVXDocument::documentOpened, this,
                    [this](KVXDocument *saved) { process(saved); });
            connect(document, &QObject::destroyed, this,
                    [this, document]() { m_paths.remove(document); });
        }
        if (!m_paths[document].contains(path))
            m_paths[document].append(path);
    }

private:
    void process(KVXDocument *document)
    {
        const QStringList paths = m_paths.take(document);
        disconnect(document, nullptr, this, nullptr);
        for (const QString &path : paths) {
            const QString name = QFileInfo(path).fileName();
            // Only a copy of the folder the document now has; another folder
            // belongs to the file the document was saved away from.
            if (KVXFileLineEdit::attachmentPath(document, name) != path)
                continue;
            // When the document cannot tell, the copy stays.
            if (!document->isAttachmentNamed(name))
                QFile::remove(path);
        }
    }

    QHash<KVXDocument *, QStringList> m_paths;
};

} // namespace

KVXFileLineEdit::KVXFileLineEdit(KVXDocument *document, QWidget *parent, bool openOnly)
    : QLineEdit(parent)
    , m_document(document)
{
    if (!openOnly) {
        m_chooseButton = makeButton(tr("Dokument auswählen"),
                                    QStringLiteral(":/KVXMainWindow/Resources/"
                                                   "icon-dokument-hinzufuegen.png"));
        connect(m_chooseButton, &QToolButton::clicked, this, &KVXFileLineEdit::completer_clicked);
    } else {
        setBackgroundRole(QPalette::Midlight);
        setAutoFillBackground(true);
    }
    m_openButton
        = makeButton(tr("Dokument öffnen"),
                     QStringLiteral(":/KVXMainWindow/Resources/icon-dokument-oeffnen.png"));
    connect(m_openButton, &QToolButton::clicked, this, &KVXFileLineEdit::opener_clicked);
    if (!openOnly) {
        m_removeButton = makeButton(tr("Dokument entfernen"),
                                    QStringLiteral(":/KVXMainWindow/Resources/"
                                                   "icon-dokument-loeschen.png"));
        connect(m_removeButton, &QToolButton::clicked, this, &KVXFileLineEdit::remover_clicked);
    }
    setReadOnly(true);
}

QToolButton *KVXFileLineEdit::makeButton(const QString &toolTip, const QString &icon)
{
    auto *button = new QToolButton(this);
    button->setToolTip(toolTip);
    button->setCursor(Qt::ArrowCursor);
    // A frame of its own: the field is read-only and otherwise looks like an
    // empty box, whether or not its picture could be loaded.
    button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid palette(dark); "
                                         "border-radius: 2px; background: palette(button); }"));
    // The keys of the field reach it (see keyPressEvent); Tab stays the
    // table's, which goes on to the next cell.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(16, 16));
    return button;
}

void KVXFileLineEdit::showButtons(bool attached)
{
    m_openButton->setVisible(attached);
    if (m_removeButton)
        m_removeButton->setVisible(attached);
    if (m_chooseButton)
        m_chooseButton->setVisible(!attached);
}

void KVXFileLineEdit::keyPressEvent(QKeyEvent *event)
{
    // The buttons by key: Space (or Insert) attaches where nothing is
    // attached and opens what is; Delete and Backspace remove it. Return
    // stays the table's, which ends the edit.
    const bool attached = !text().isEmpty();
    QToolButton *button = nullptr;
    if (event->modifiers() & ~(Qt::KeypadModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
        button = attached ? m_openButton : m_chooseButton;
        break;
    case Qt::Key_Insert:
        button = attached ? nullptr : m_chooseButton;
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        button = attached ? m_removeButton : nullptr;
        break;
    default:
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (button && button->isEnabled())
        button->click();
}

void KVXFileLineEdit::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    setSelection(0, 0);
    showButtons(!text().isEmpty());
}

void KVXFileLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int w = width();
    const int h = height() - 2 * fw;
    QMargins margins = textMargins();
    if (m_chooseButton) {
        m_removeButton->setGeometry(w - ButtonWidth - fw, fw, ButtonWidth, h);
        m_openButton->setGeometry(w - 2 * ButtonWidth - 2 * fw - 1, fw, ButtonWidth, h);
        m_chooseButton->setGeometry(w - ButtonWidth - fw, fw + 1, ButtonWidth, h);
        margins.setRight((ButtonWidth + 2 * fw + 2) + (ButtonWidth + 2 * fw));
    } else {
        m_openButton->setGeometry(w - ButtonWidth - fw, fw + 1, ButtonWidth, h);
        margins.setRight(ButtonWidth + 2 * fw);
    }
    setTextMargins(margins);
}

QRect KVXFileLineEdit::textArea() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // QLineEdit keeps two pixels on either side of its text.
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
        .marginsRemoved(textMargins())
        .adjusted(2, 0, -2, 0);
}

QString KVXFileLineEdit::shownText() const
{
    // A line edit scrolls to its cursor, which stands at the end after a
    // new text: a narrow cell showed "001.pdf" of "plan_00001.pdf". The
    // copy's number tells equal names apart, so it stays whole where it can.
    const int width = qMax(0, textArea().width());
    const QFontMetrics metrics = fontMetrics();
    const QString name = text();
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    const int numbered = name.lastIndexOf(QLatin1Char('_'));
    if (numbered > 0) {
        const QString tail = name.mid(numbered);
        const QString start = metrics.elidedText(name.left(numbered), Qt::ElideRight,
                                                 width - metrics.horizontalAdvance(tail));
        if (start.size() > 1)
            return start + tail;
    }
    return metrics.elidedText(name, Qt::ElideMiddle, width);
}

void KVXFileLineEdit::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(textArea(), int(Qt::AlignLeft | Qt::AlignVCenter), shown);
}

bool KVXFileLineEdit::isOwnFileBeside(const QString &document, const QString &path)
{
    return KVXOwnNames::isOwnFileBeside(document, path);
}

QString KVXFileLineEdit::attachmentFolder(const KVXDocument *document)
{
    if (!document || document->filepath().isEmpty())
        return QString();
    const QFileInfo file(document->filepath());
    return QDir::toNativeSeparators(file.absolutePath() + QLatin1Char('/') + file.completeBaseName()
                                    + QStringLiteral("_files"));
}

QString KVXFileLineEdit::attachmentPath(const KVXDocument *document, const QString &name)
{
    const QString folder = attachmentFolder(document);
    if (folder.isEmpty() || name.isEmpty() || name == QLatin1String(".")
        || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(name)
        || name.contains(QChar(0)))
        return QString();
    const QString path = folder + QDir::separator() + name;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return path;
    // A link in the folder must not lead out of it either.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = info.canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalPath.isEmpty()
        || QFileInfo(canonicalPath).absolutePath() != canonicalFolder)
        return QString();
    return path;
}

void KVXFileLineEdit::removeAtSave(KVXDocument *document, const QString &path)
{
    if (document && !path.isEmpty())
        PendingRemovals::instance().add(document, path);
}

int KVXFileLineEdit::readCounter(const QString &path)
{
    // Neither a link at the name (another project's counter) is followed
    // nor a FIFO waited for.
    QByteArray bytes;
    if (!KVXFilePlacing::readPlain(QFile::encodeName(path), MaxCounterFileSize, &bytes)) {
        if (errno == ENOENT)
            return 0;
        const QString reason = errno == EFBIG     ? QString()
            : (errno == ELOOP || errno == EINVAL) ? KVXPlainFile::notPlainReason(path)
                                                  : qt_error_string(errno);
        KVXMessage::warning(
            this, tr("Fehler"),
            reason.isEmpty() ? tr("Der Zähler konnte nicht gelesen werden.")
                             : tr("Der Zähler konnte nicht gelesen werden.")
                    + QStringLiteral("\n%1\n%2").arg(QDir::toNativeSeparators(path), reason));
        return -1;
    }
    if (bytes.isEmpty())
        return 0;
    // The stream would allocate whatever length the file claims, so the
    // claim is checked against what is there first.
    bool readable = bytes.size() >= 4;
    if (readable) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData());
        readable = length == 0xffffffffu
            || (length % 2 == 0 && length <= quint32(bytes.size() - 4)
                && length / 2 <= quint32(MaxCounterLength));
    }
    if (!readable) {
        KVXMessage::warning(this, tr("Fehler"), tr("Der Zähler konnte nicht gelesen werden."));
        return -1;
    }
    QDataStream stream(bytes);
    QString value;
    stream >> value;
    return qMax(0, value.toInt(nullptr, 10));
}

bool KVXFileLineEdit::writeCounter(const QString &path, int value)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << QString::number(value);
    }
    // Replaces what has the name, never writing through it.
    if (!KVXFilePlacing::writeOver(KVXFilePlacing::Beside::AttachmentCounter,
                                   QFile::encodeName(path), bytes, 0600)) {
        KVXMessage::warning(this, tr("Fehler"),
                            tr("Der Zähler konnte nicht gespeichert werden.")
                                + QStringLiteral("\n%1\n%2")
                                      .arg(QDir::toNativeSeparators(path), qt_error_string(errno)));
        return false;
    }
    return true;
}

void KVXFileLineEdit::completer_clicked()
{
    if (!m_document)
        return;
    // The dialogs below take the focus from the cell; the field stays open
    // under them, and after each goes on only if it is still there.
    if (m_document->filepath().isEmpty()) {
        // Nothing of the field is touched after the box.
        const bool stillOpen = KVXEditorDialogScope::show(this, [] {
            KVXMessage::information(nullptr, tr("Dokument speichern"),
                                    tr("Bitte speichern Sie zunächst das Projekt, anschließend "
                                       "können Sie Dokumente hizufügen."));
        });
        Q_UNUSED(stillOpen)
        return;
    }
    const std::optional<QString> chosen = KVXEditorDialogScope::ask(this, [this] {
        return getOpenFileName(nullptr, tr("Dokument auswählen"), QString(), QString(),
                               QFileDialog::Options(), FileDialogDocumentAdd,
                               [document = m_document->filepath()](const QString &path) {
                                   return isOwnFileBeside(document, path);
                               });
    });
    // Without the field no row would name a copy made now.
    if (!chosen || !m_document)
        return;
    if (chosen->isEmpty()) {
        setFocus();
        return;
    }
    const QString folder = attachmentFolder(m_document);
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder)) {
        if (KVXEditorDialogScope::show(this, [this] {
                KVXMessage::warning(this, tr("Fehler"),
                                    tr("Der Ordner für das Speichern der Dokumente konnte nicht "
                                       "erstellt werden."));
            }))
            setFocus();
        return;
    }
    const QString counterPath = folder + QDir::separator() + QStringLiteral("counter.txt");
    const std::optional<int> value
        = KVXEditorDialogScope::ask(this, [&] { return readCounter(counterPath); });
    if (!value)
        return;
    if (*value < 0) {
        setFocus();
        return;
    }
    const QFileInfo source(*chosen);
    // A name taken (a copy the counter lost track of, or anything put there)
    // stays as it is; the copy takes the next number.
    const QString suffix = QLatin1Char('.') + source.suffix();
    QString copyName;
    int next = *value;
    bool copied = false;
    int error = 0;
    for (int attempt = 0; attempt < MaxNumberAttempts && !copied; ++attempt) {
        ++next;
        // Built by joining, not by chained arg(): a "%1" inside the user's
        // file name would be taken for the next placeholder.
        copyName = source.completeBaseName() + QLatin1Char('_')
            + QStringLiteral("%1").arg(next, 5, 10, QLatin1Char('0')) + suffix;
        // Opening an attachment must never run it, and a private file
        // stays private.
        copied = KVXFilePlacing::copyOwnFileKeepingAccess(
            KVXFilePlacing::Beside::AttachmentCopy, QFile::encodeName(*chosen),
            QFile::encodeName(folder + QDir::separator() + copyName));
        error = errno;
        if (!copied && error != EEXIST)
            break;
    }
    if (copied) {
        // The name goes into the field before the counter's box can come:
        // the copy exists, and the cell must name it.
        setText(copyName);
        showButtons(true);
        markDocumentModified();
        const QPointer<KVXFileLineEdit> alive(this);
        emit attachmentChanged();
        if (!alive)
            return;
        // A counter not written shows its box; the copy stands all the same.
        if (!KVXEditorDialogScope::ask(this, [&] {
                 return writeCounter(counterPath, next);
             }).has_value())
            return;
    } else if (!KVXEditorDialogScope::show(this, [&] {
                   KVXMessage::warning(this, tr("Fehler"),
                                       tr("Die gewählte Datei konnte nicht kopiert werden.")
                                           + QLatin1Char('\n') + qt_error_string(error));
               })) {
        return;
    }
    setFocus();
}

QString KVXFileLineEdit::existingAttachment()
{
    const QString path = attachmentPath(m_document, text());
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        KVXMessage::warning(this, tr("Fehler"), tr("Dokument wurde nicht gefunden"));
        return QString();
    }
    return path;
}

void KVXFileLineEdit::opener_clicked()
{
    if (!m_document || text().isEmpty() || m_document->filepath().isEmpty()) {
        setFocus();
        return;
    }
    const std::optional<QString> path
        = KVXEditorDialogScope::ask(this, [this] { return existingAttachment(); });
    if (!path)
        return;
    if (!path->isEmpty())
        KVXOpener::openPath(*path);
    setFocus();
}

void KVXFileLineEdit::remover_clicked()
{
    if (!m_document || text().isEmpty() || m_document->filepath().isEmpty()) {
        setFocus();
        return;
    }
    const QString path = attachmentPath(m_document, text());
    if (path.isEmpty()) {
        if (KVXEditorDialogScope::show(this, [this] {
                KVXMessage::warning(this, tr("Fehler"), tr("Dokument wurde nicht gefunden"));
            }))
            setFocus();
        return;
    }
    const QPointer<KVXFileLineEdit> alive(this);
    if (!QFileInfo::exists(path)) {
        clear();
        emit attachmentChanged();
        if (alive)
            setFocus();
        return;
    }
    removeAtSave(m_document, path);
    clear();
    showButtons(false);
    emit attachmentChanged();
    if (alive)
        setFocus();
}
