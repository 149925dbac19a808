#include "widgets/kvxtimeedit.h"

#include "widgets/cwjtimevalidator.h"
#include "widgets/kvxtimepickerwidget.h"

#include <QCursor>
#include <QStyle>
#include <QToolButton>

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
    if (text().isEmpty() || !CWjTimeValidator::split(text(), hour, minute))
        return fallback;
    const QTime result(hour, minute, 0);
    setText(result.toString(QStringLiteral("hh:mm")));
    return result;
}

void KVXTimeEdit::setTime(const QTime &time)
{
    clear();
    if (!time.isValid() || (time.hour() == 0 && time.minute() == 0))
        return;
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
