#include "widgets/kvxtimeedit.h"

#include "core/kvxkeysahead.h"
#include "core/kvxmessage.h"
#include "widgets/cwjtimevalidator.h"
#include "widgets/kvxtimepickerwidget.h"

#include <QCursor>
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
        refuseTyped(text());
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
