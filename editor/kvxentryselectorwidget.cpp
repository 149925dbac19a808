/*
 * Maps five radio buttons to the numbers 1 to 5 and two line edits to the ends of a range. The
 * widgets themselves hold the state, so the getters read whatever they show at that moment.
 */
#include "editor/kvxentryselectorwidget.h"

#include "ui_kvxentryselectorwidget.h"

KVXEntrySelectorWidget::KVXEntrySelectorWidget(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_ui(new Ui::KVXEntrySelectorWidgetClass)
{
    m_ui->setupUi(this);
}

KVXEntrySelectorWidget::~KVXEntrySelectorWidget()
{
    delete m_ui;
}

void KVXEntrySelectorWidget::setLabelText(const QString &text)
{
    m_ui->label->setText(text);
}

void KVXEntrySelectorWidget::setSelection(int n)
{
    QRadioButton *const buttons[]
        = { m_ui->radioButtonEntry1, m_ui->radioButtonEntry2, m_ui->radioButtonEntry3,
            m_ui->radioButtonEntry4, m_ui->radioButtonEntry5 };
    // Exclusive radio buttons ignore setChecked(false) on the checked one. With button 1 checked,
    // n = 3 clears it only when button 3 is checked, and n = 0 finds no button to check.
    for (int i = 1; i <= 5; ++i)
        buttons[i - 1]->setChecked(i == n);
}

int KVXEntrySelectorWidget::selection() const
{
    QRadioButton *const buttons[]
        = { m_ui->radioButtonEntry1, m_ui->radioButtonEntry2, m_ui->radioButtonEntry3,
            m_ui->radioButtonEntry4, m_ui->radioButtonEntry5 };
    for (int i = 1; i <= 5; ++i) {
        if (buttons[i - 1]->isChecked())
            return i;
    }
    return None;
}

void KVXEntrySelectorWidget::setNumberFrom(int number)
{
    m_ui->lineEditEntry5From->setText(QString::number(number));
}

void KVXEntrySelectorWidget::setNumberTo(int number)
{
    m_ui->lineEditEntry5To->setText(QString::number(number));
}

int KVXEntrySelectorWidget::numberFrom() const
{
    // A failed conversion gives 0, so an empty field, an overflowing number and a typed 0 look
    // alike.
    return m_ui->lineEditEntry5From->text().toInt(nullptr, 10);
}

int KVXEntrySelectorWidget::numberTo() const
{
    return m_ui->lineEditEntry5To->text().toInt(nullptr, 10);
}

void KVXEntrySelectorWidget::on_pushButtonOk_clicked()
{
    accept();
}

void KVXEntrySelectorWidget::on_pushButtonCancel_clicked()
{
    reject();
}
