#include "widgets/kvxtimeedit.h"

#include "core/kvxkeysahead.h"
#include "core/kvxmessage.h"
#include "widgets/cwjtimevalidator.h"
#include "widgets/kvxtimepickerwidget.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>

namespace {
const int PickerButtonWidth = 14;
}

KVXTimeEdit::KVXTimeEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setValidator(new CWjTimeValidator(this));

    m_pickerButton = new QToolButton(this);
    m_pickerButton->setObjectName(QStringLiteral("tb_timePicker"));
    m_pickerButton->setArrowType(Qt::DownArrow);
    m_pickerButton->setCursor(Qt::ArrowCursor);
    // Tab walks from field to field; the button is for the mouse.
    m_pickerButton->setFocusPolicy(Qt::NoFocus);
    m_pickerButton->show();
    // The button sits over the right end of the field: the text stops before it.
    setTextMargins(0, 0, PickerButtonWidth, 0);
    connect(m_pickerButton, &QToolButton::clicked, this, &KVXTimeEdit::on_tb_timePicker_clicked);

    m_picker = new KVXTimePickerWidget(this);
    m_picker->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    m_picker->setWindowTitle(tr("Uhrzeit auswählen"));
    connect(m_picker, &KVXTimePickerWidget::okClicked, this, &KVXTimeEdit::slot_timePickerWidgetOK);
    connect(this, &QLineEdit::inputRejected, this, &KVXTimeEdit::showInputHint);
    connect(this, &QLineEdit::inputRejected, this, &KVXTimeEdit::keepRefusedKey);
    connect(this, &QLineEdit::textEdited, this, &KVXTimeEdit::followEdit);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &changed) {
        m_textBefore = m_text;
        m_text = changed;
    });
}

QTime KVXTimeEdit::time()
{
    return readTime(emptyTime());
}

QTime KVXTimeEdit::timeOrNull()
{
    return readTime(QTime());
}

QTime KVXTimeEdit::readTime(const QTime &fallback)
{
    int hour = 0;
    int minute = 0;
    if (text().isEmpty())
        return fallback;
    if (!CWjTimeValidator::split(text(), hour, minute)) {
        // Only a program sets such a text without typing it: it stays.
        if (!isModified())
            return fallback;
        refuseTyped(asTyped());
        return m_held.isValid() ? m_held : fallback;
    }
    const QTime result(hour, minute, 0);
    m_held = result;
    setText(result.toString(QStringLiteral("hh:mm")));
    return result;
}

void KVXTimeEdit::refuseTyped(const QString &typed)
{
    const QTime kept = m_held;
    setTime(kept);
    const QString keptText = kept.isValid()
        ? tr("Das Feld behält die Uhrzeit %1.").arg(kept.toString(QStringLiteral("hh:mm")))
        : tr("Das Feld bleibt leer.");
    const QString text
        = tr("„%1“ ist keine Uhrzeit und wurde nicht übernommen. %2\n\nBitte geben Sie die "
             "Uhrzeit als Stunde und Minute ein, z. B. 16:30 oder 1630 (730 ist 07:30).")
              .arg(typed, keptText);
    // Read while the focus leaves or a store runs: the message waits until
    // that is done, and a cell editor may be gone by then; it goes with its
    // window. The keys typed on after the key that left the field are the
    // message's.
    QPointer<QWidget> parent = window();
    KVXKeysAhead::openLater(this, parent,
                            [parent, text] { KVXMessage::warning(parent, tr("Uhrzeit"), text); });
}

void KVXTimeEdit::showInputHint()
{
    QToolTip::showText(mapToGlobal(QPoint(0, height())),
                       tr("Keine Uhrzeit: bitte Stunde und Minute eingeben, z. B. 16:30 oder "
                          "1630."),
                       this);
}

void KVXTimeEdit::keyPressEvent(QKeyEvent *event)
{
    // The validator's refusal does not say which key it refused, and it
    // comes while the field still holds the text with that key in it.
    m_keyText = event->text();
    m_keyAt = hasSelectedText() ? selectionStart() : cursorPosition();
    m_keyTextBefore = text();
    QLineEdit::keyPressEvent(event);
    m_keyText.clear();
}

namespace {
// Where the field's index-th character lies in the text as typed; the
// length for the end.
int typedIndex(const QVector<bool> &refusedAt, int index)
{
    int seen = 0;
    for (int at = 0; at < refusedAt.size(); ++at) {
        if (refusedAt.at(at))
            continue;
        if (seen == index)
            return at;
        ++seen;
    }
    return refusedAt.size();
}

// Where a key typed before the field's index-th character goes in the text
// as typed: after the refused keys typed there before it.
int insertIndex(const QVector<bool> &refusedAt, int index)
{
    int at = index == 0 ? 0 : typedIndex(refusedAt, index - 1) + 1;
    while (at < refusedAt.size() && refusedAt.at(at))
        ++at;
    return at;
}
} // namespace

// A change not typed (the program's setText, clear) leaves nothing refused
// to quote.
void KVXTimeEdit::mirror(const QString &text)
{
    m_typed = m_mirrored = text;
    m_refusedAt = QVector<bool>(text.size(), false);
}

void KVXTimeEdit::keepRefusedKey()
{
    const QString refused = m_keyText;
    if (refused.isEmpty() || !refused.at(0).isPrint())
        return;
    if (m_mirrored != m_keyTextBefore)
        mirror(m_keyTextBefore);
    const int at = insertIndex(m_refusedAt, m_keyAt);
    m_typed.insert(at, refused);
    for (int i = 0; i < refused.size(); ++i)
        m_refusedAt.insert(at, true);
}

// The edit the user made, found as the one run of characters that changed,
// is made to the text as typed as well; the refused keys inside that run go
// with it.
void KVXTimeEdit::followEdit(const QString &edited)
{
    const QString before = m_text == edited ? m_textBefore : m_text;
    if (m_mirrored != before)
        mirror(before);
    int head = 0;
    while (head < before.size() && head < edited.size() && before.at(head) == edited.at(head))
        ++head;
    int tail = 0;
    while (tail < before.size() - head && tail < edited.size() - head
           && before.at(before.size() - 1 - tail) == edited.at(edited.size() - 1 - tail))
        ++tail;
    const QString inserted = edited.mid(head, edited.size() - head - tail);
    int from = 0;
    int to = 0;
    if (head == before.size() - tail) {
        from = to = insertIndex(m_refusedAt, head);
    } else {
        from = typedIndex(m_refusedAt, head);
        to = typedIndex(m_refusedAt, before.size() - tail - 1) + 1;
    }
    m_typed.replace(from, to - from, inserted);
    m_refusedAt.erase(m_refusedAt.begin() + from, m_refusedAt.begin() + to);
    for (int i = 0; i < inserted.size(); ++i)
        m_refusedAt.insert(from, false);
    m_mirrored = edited;
}

QString KVXTimeEdit::asTyped() const
{
    return m_mirrored == text() ? m_typed : text();
}

void KVXTimeEdit::setTime(const QTime &time)
{
    clear();
    m_held = QTime();
    if (!time.isValid() || (time.hour() == 0 && time.minute() == 0))
        return;
    m_held = QTime(time.hour(), time.minute(), 0);
    setText(time.toString(QStringLiteral("hh:mm")));
}

void KVXTimeEdit::on_tb_timePicker_clicked(bool)
{
    m_picker->setTime(time());
    m_picker->move(QCursor::pos());
    m_picker->show();
    m_picker->activateWindow();
}

void KVXTimeEdit::slot_timePickerWidgetOK(const QTime &time)
{
    m_picker->hide();
    if (time.isValid()) {
        setTime(time);
        emit valuePicked();
    }
}

void KVXTimeEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const int frame = m_pickerButton->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    m_pickerButton->resize(PickerButtonWidth, height() - 2 * frame - 1);
    m_pickerButton->move(width() - m_pickerButton->width() - frame, frame + 1);
}
