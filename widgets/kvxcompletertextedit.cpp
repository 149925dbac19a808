/*
 * Gives a multi-line field a suggestion list, and can show just the start of a very long text,
 * locked and with a note below it. Typing matches the whole trimmed text, whereas the arrow button
 * matches the word at the cursor. While such a head is shown, a key that would edit first asks
 * whether to shorten the text, and a yes unlocks the field. On focus-out the text goes to the
 * completer through updateCompleter, unless a popup takes the focus or a head is shown.
 */
#include "widgets/kvxcompletertextedit.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "widgets/kvxcompleter.h"
#include "widgets/kvxeditordialogscope.h"
#include "widgets/kvxtextentry.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QToolButton>

KVXCompleterTextEdit::KVXCompleterTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    m_toolButton = new QToolButton(this);
    m_toolButton->setObjectName(QStringLiteral("toolButtonCompleter"));
    m_toolButton->setGeometry(0, 0, 14, 14);
    m_toolButton->setArrowType(Qt::DownArrow);
    m_toolButton->setCursor(Qt::ArrowCursor);
    m_toolButton->hide();
    connect(m_toolButton, &QToolButton::clicked, this,
            &KVXCompleterTextEdit::on_toolButtonCompleter_clicked);
    connect(this, &QTextEdit::cursorPositionChanged, this,
            &KVXCompleterTextEdit::checkCursorPosition);
}

KVXCompleterTextEdit::~KVXCompleterTextEdit()
{
    // An open list hands the focus back while it goes; the focus-out that
    // follows must not reach the half-destroyed completer.
    KVXCompleter *completer = m_completer;
    m_completer = nullptr;
    delete completer;
}

void KVXCompleterTextEdit::setCompleter(KVXCompleter *completer)
{
    if (m_completer) {
        // Dropping the old connections also covers setting the same completer again, which would
        // otherwise insert a suggestion twice. The previous completer is only unhooked here, not
        // deleted as in the line edit.
        disconnect(m_completer, nullptr, this, nullptr);
        // Texts of this field must no longer reach the list it leaves.
        disconnect(this, nullptr, m_completer, nullptr);
    }
    m_completer = completer;
    if (!m_completer)
        return;
    m_completer->setWidget(this);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    connect(m_completer, QOverload<const QString &>::of(&QCompleter::activated), this,
            &KVXCompleterTextEdit::insertCompletion);
    connect(this, &KVXCompleterTextEdit::updateCompleter, m_completer, &KVXCompleter::appendEntry);
}

void KVXCompleterTextEdit::setCompleterEnabled(bool on)
{
    if (hasFocus())
        m_toolButton->setVisible(on);
    // The completer is told even without focus, because keyPressEvent() and focusInEvent() ask it
    // for the state later.
    if (m_completer)
        m_completer->setEnabled(on);
}

QString KVXCompleterTextEdit::textUnderCursor() const
{
    QTextCursor cursor = textCursor();
    const int position = cursor.position();
    cursor.select(QTextCursor::WordUnderCursor);
    // With the cursor after "Bet" in "Beton" the whole word is returned; right before the "B" the
    // selection starts at the cursor and the result is empty.
    if (cursor.selectionStart() == position)
        return QString();
    return cursor.selectedText();
}

void KVXCompleterTextEdit::checkCursorPosition()
{
    m_toolButton->setVisible(!cursorRect().intersects(m_toolButton->geometry()));
}

void KVXCompleterTextEdit::insertCompletion(const QString &displayText)
{
    if (!m_completer)
        return;
    const QString full = m_completer->fullText(displayText);
    QTextCursor cursor = textCursor();
    // Without a selection, everything from the paragraph's start to the cursor is replaced: with
    // the cursor at the end of "Wand Bet", choosing "Beton" leaves "Beton". Text after the cursor
    // stays.
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(full);
    setTextCursor(cursor);
    markDocumentModified();
}

QRect KVXCompleterTextEdit::popupRect() const
{
    QRect rect = cursorRect();
    // Callers must have checked m_completer. The scroll bar's width is added to the column's so
    // that it does not take room from the entries.
    rect.setWidth(m_completer->popup()->sizeHintForColumn(0)
                  + m_completer->popup()->verticalScrollBar()->sizeHint().width());
    return rect;
}

void KVXCompleterTextEdit::on_toolButtonCompleter_clicked(bool)
{
    const QString word = textUnderCursor();
    if (!m_completer || !m_completer->isEnabled())
        return;
    if (word != m_completer->completionPrefix()) {
        m_completer->setCompletionPrefix(word);
        m_completer->popup()->setCurrentIndex(m_completer->completionModel()->index(0, 0));
    }
    m_completer->openPopup(popupRect());
}

void KVXCompleterTextEdit::showTextHead(const QString &head, qint64 wholeLength)
{
    // Remembered only when no head is shown yet; a second call in a row would otherwise record the
    // read-only state set below as the field's own.
    if (!showsTextHead())
        m_readOnlyBefore = isReadOnly();
    m_headOf = wholeLength;
    m_headLength = head.size();
    for (const QChar c : head) {
        // A surrogate pair counts as one character in the note: "ab" followed by one pair has a
        // size of 4 and is reported as 3.
        if (c.isLowSurrogate())
            --m_headLength;
    }
    setPlainText(head);
    setReadOnly(true);
    if (!m_note) {
        m_note = new QLabel(this);
        m_note->setObjectName(QStringLiteral("longTextNote"));
        m_note->setWordWrap(true);
        m_note->setAutoFillBackground(true);
        m_note->setBackgroundRole(QPalette::ToolTipBase);
        m_note->setForegroundRole(QPalette::ToolTipText);
        m_note->setMargin(2);
    }
    const QLocale locale;
    m_note->setText(tr("Dieser Text ist sehr lang (%1 Zeichen). Angezeigt werden die ersten %2 "
                       "Zeichen; gespeichert bleibt er vollständig.")
                        .arg(locale.toString(m_headOf), locale.toString(m_headLength)));
    m_note->show();
    placeNote();
}

void KVXCompleterTextEdit::showWholeText()
{
    if (!showsTextHead())
        return;
    m_headOf = -1;
    // The field keeps the head as its text; putting in the whole text is left to the caller.
    setReadOnly(m_readOnlyBefore);
    m_note->hide();
    setViewportMargins(0, 0, 0, 0);
}

void KVXCompleterTextEdit::placeNote()
{
    // A note shown in a field that is not on screen yet is not visible, but not hidden either, so
    // isHidden() lets it be placed before it appears.
    if (!m_note || m_note->isHidden())
        return;
    const int frame = frameWidth();
    const int width = qMax(0, this->width() - 2 * frame);
    const int height = m_note->heightForWidth(width);
    // The margin keeps the text from running under the note. In a field of 300 by 100 with a frame
    // of 1, a note 30 high is 298 wide and starts at y 69.
    setViewportMargins(0, 0, 0, height);
    m_note->setGeometry(frame, this->height() - frame - height, width, height);
}

// Keys that move, select or copy leave the text as it is.
bool KVXCompleterTextEdit::wouldEdit(QKeyEvent *event) const
{
    // Tested before the typed text, since a key such as Ctrl+V would be turned down by the
    // modifier test at the end.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return true;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

bool KVXCompleterTextEdit::askToShorten()
{
    const QLocale locale;
    // A cell editor stays open under the question; nothing of it is touched
    // again once it went.
    const std::optional<int> answer = KVXEditorDialogScope::ask(this, [&] {
        // For 50,000 characters with 2,000 shown, the question names 48,000 to be deleted. No is
        // the default button, so a stray Enter shortens nothing.
        return KVXMessage::question(
            this, tr("Langen Text kürzen"),
            tr("Dieser Text ist zu lang, um ihn hier zu bearbeiten (%1 Zeichen).\n"
               "Soll er auf die angezeigten ersten %2 Zeichen gekürzt werden? Die übrigen %3 "
               "Zeichen werden dabei gelöscht.")
                .arg(locale.toString(m_headOf), locale.toString(m_headLength),
                     locale.toString(m_headOf - m_headLength)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    });
    // The empty answer is tested first, so that no member is read once the field may be gone.
    // showsTextHead() is asked again because the state can change while the question is open.
    if (!answer || *answer != QMessageBox::Yes || !showsTextHead())
        return false;
    showWholeText();
    // The key that asked was taken while the field was read-only, which
    // marks nothing: the cut about to be stored is this answer's doing.
    markDocumentModified();
    emit textShortened();
    return true;
}

void KVXCompleterTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab and Ctrl+Shift+Tab turn the page of the form around the
    // field, as they do from a line: they are never text, which would be
    // stored and printed unseen.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && (event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // After a yes the same key goes on and edits the shortened text; otherwise it is accepted here
    // so that it does not travel up to the parent widget.
    if (showsTextHead() && wouldEdit(event) && !askToShorten()) {
        event->accept();
        return;
    }
    if (!m_completer || !m_completer->isEnabled()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    m_completer->fieldKeyPress(
        event, [this](QKeyEvent *key) { QTextEdit::keyPressEvent(key); },
        [this] { return toPlainText().trimmed(); }, [this] { return popupRect(); });
}

void KVXCompleterTextEdit::placeToolButton()
{
    const int frame = m_toolButton->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    m_toolButton->move(width() - m_toolButton->width() - frame, frame + 1);
}

void KVXCompleterTextEdit::focusInEvent(QFocusEvent *event)
{
    KVXTextEntry::continueAfterTab(this, event);
    if (m_completer && m_completer->isEnabled() && m_toolButton->isHidden()) {
        placeToolButton();
        if (hasFocus())
            m_toolButton->show();
    }
    QTextEdit::focusInEvent(event);
}

void KVXCompleterTextEdit::focusOutEvent(QFocusEvent *event)
{
    m_toolButton->hide();
    // A pop-up (the suggestion list, the context menu) opening over the
    // field leaves the user in it: what is typed so far is no finished text.
    // The start of a long text is no text the user wrote.
    const bool popupOpens = event->reason() == Qt::PopupFocusReason;
    if (!popupOpens && !showsTextHead() && (!m_completer || !m_completer->popupHasFocus()))
        emit updateCompleter(toPlainText());
    QTextEdit::focusOutEvent(event);
}

void KVXCompleterTextEdit::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // The button and the note lie over the field without a layout, so a resize has to place them
    // again.
    m_toolButton->resize(14, 14);
    placeToolButton();
    placeNote();
}
