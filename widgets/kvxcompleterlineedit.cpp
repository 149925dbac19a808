/*
 * Adds a stored suggestion list to a one-line field, with an arrow button laid over its right edge
 * while it has focus. setCompleterInfo() has to come first; initCompleter() then builds the
 * completer from those values. Keys are routed through the completer, and a chosen suggestion
 * comes back by its activated signal to insertCompletion().
 */
#include "widgets/kvxcompleterlineedit.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "widgets/kvxcompleter.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

KVXCompleterLineEdit::KVXCompleterLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    m_toolButton = new QToolButton(this);
    m_toolButton->setObjectName(QStringLiteral("toolButtonCompleter"));
    m_toolButton->setArrowType(Qt::DownArrow);
    m_toolButton->setCursor(Qt::ArrowCursor);
    // Shown once so that it takes its preferred size.
    m_toolButton->show();
    m_toolButton->hide();
    connect(m_toolButton, &QToolButton::clicked, this,
            &KVXCompleterLineEdit::on_toolButtonCompleter_clicked);

    // The button covers the right edge only while the field has focus, so the padding meant to
    // keep the text clear of it applies to that state alone.
    setStyleSheet(QStringLiteral(":focus { padding-right: %1; }").arg(m_toolButton->width()));
}

void KVXCompleterLineEdit::setCompleterInfo(int regIdx, const QString &table,
                                            const int &tableNumber, const QString &field,
                                            const int &columnNumber)
{
    m_regIdx = regIdx;
    m_table = table;
    m_tableNumber = tableNumber;
    m_field = field;
    m_columnNumber = columnNumber;
}

void KVXCompleterLineEdit::initCompleter()
{
    // -1 is the value before setCompleterInfo() was called; with no list to look for, the field
    // stays as it is.
    if (m_regIdx == -1)
        return;
    auto *completer
        = new KVXCompleter(m_regIdx, m_table, m_tableNumber, m_field, m_columnNumber, this);
    // Whether the list is switched off is known only after the constructor has loaded it, so the
    // completer is built first and dropped again; being unchanged, it is not saved by its
    // destructor.
    if (!completer->isEnabled()) {
        delete completer;
        completer = nullptr;
    }
    setCompleter(completer);
}

void KVXCompleterLineEdit::setCompleter(KVXCompleter *completer)
{
    if (m_completer != completer) {
        // An open list hands the focus back while it goes; the focus-out that
        // follows must not reach the half-destroyed completer.
        KVXCompleter *old = m_completer;
        m_completer = nullptr;
        delete old;
    }
    m_completer = completer;
    if (!m_completer) {
        m_toolButton->hide();
        return;
    }
    // QLineEdit's own completer is left unset, so that keys reach the list through keyPressEvent()
    // alone.
    m_completer->setWidget(this);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    connect(m_completer, QOverload<const QString &>::of(&QCompleter::activated), this,
            &KVXCompleterLineEdit::insertCompletion);
}

void KVXCompleterLineEdit::setCompleterEnabled(bool on)
{
    if (hasFocus())
        m_toolButton->setVisible(on);
}

void KVXCompleterLineEdit::insertCompletion(const QString &displayText)
{
    if (!m_completer)
        return;
    // A suggestion may span lines; a one-line field takes its first line
    // only, as it could neither show nor store the rest.
    QString text = m_completer->fullText(displayText);
    // A stored "Beton\nC25" is listed as "Beton | C25" and puts only "Beton" into the field.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator) {
            text.truncate(i);
            break;
        }
    }
    setText(text);
    markDocumentModified();
}

void KVXCompleterLineEdit::on_toolButtonCompleter_clicked(bool)
{
    if (!m_completer)
        return;
    m_completer->setCompletionPrefix(text());
    m_completer->popup()->setCurrentIndex(m_completer->completionModel()->index(0, 0));
    m_completer->openPopup();
}

void KVXCompleterLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (!m_completer || !m_completer->isEnabled()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The first function calls the base class directly; going through this override again would
    // recurse without end.
    m_completer->fieldKeyPress(
        event, [this](QKeyEvent *key) { QLineEdit::keyPressEvent(key); }, [this] { return text(); },
        [] { return QRect(); });
}

void KVXCompleterLineEdit::focusInEvent(QFocusEvent *event)
{
    if (m_completer && m_completer->isEnabled())
        m_toolButton->show();
    QLineEdit::focusInEvent(event);
}

void KVXCompleterLineEdit::focusOutEvent(QFocusEvent *event)
{
    m_toolButton->hide();
    QLineEdit::focusOutEvent(event);
}

void KVXCompleterLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const int frame = m_toolButton->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // In a field of 200 by 24 with a frame of 1, the button becomes 14 by 21 and sits at x 185, y
    // 2, which leaves the frame visible around it.
    m_toolButton->resize(14, height() - 2 * frame - 1);
    m_toolButton->move(width() - m_toolButton->width() - frame, frame + 1);
}
