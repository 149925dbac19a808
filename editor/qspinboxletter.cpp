#include "editor/qspinboxletter.h"

QSpinBoxLetter::QSpinBoxLetter(QWidget *parent)
    : QSpinBox(parent)
{
}

int QSpinBoxLetter::valueFromText(const QString &text) const
{
    if (text.isEmpty() || text.at(0).isNull())
        return 0;
    return int(static_cast<signed char>(text.at(0).toLatin1())) - 96;
}

QString QSpinBoxLetter::textFromValue(int value) const
{
    if (value == 0)
        return QString();
    return QString(QChar(value + 96));
}
