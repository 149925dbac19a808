#ifndef QSPINBOXLETTER_H
#define QSPINBOXLETTER_H

#include <QSpinBox>

// The index letter of a report number: values 1 to 26 show as a to z, 0 as
// an empty field. A letter typed into the field sets it; a capital stands
// for its small letter, as the numbers carry small ones.
class QSpinBoxLetter : public QSpinBox
{
    Q_OBJECT

public:
    explicit QSpinBoxLetter(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

protected:
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
};

#endif // QSPINBOXLETTER_H
