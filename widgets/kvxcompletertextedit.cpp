#include "widgets/kvxcompletertextedit.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "widgets/kvxcompleter.h"

#include <QAbstractItemView>
#include <QKeyEvent>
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
    if (m_completer)
        m_completer->setEnabled(on);
}

QString KVXCompleterTextEdit::textUnderCursor() const
{
    QTextCursor cursor = textCursor();
    const int position = cursor.position();
    cursor.select(QTextCursor::WordUnderCursor);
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
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(full);
    setTextCursor(cursor);
    markDocumentModified();
}

QRect KVXCompleterTextEdit::popupRect() const
{
    QRect rect = cursorRect();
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
    const bool popupOpens = event->reason() == Qt::PopupFocusReason;
    if (!popupOpens && (!m_completer || !m_completer->popupHasFocus()))
        emit updateCompleter(toPlainText());
    QTextEdit::focusOutEvent(event);
}

void KVXCompleterTextEdit::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    m_toolButton->resize(14, 14);
    placeToolButton();
}
