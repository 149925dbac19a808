#include "editor/qspinboxletter.h"

namespace {
bool isIndexLetter(QChar c)
{
    const QChar small = c.toLower();
    return small >= QLatin1Char('a') && small <= QLatin1Char('z');
}
} // namespace

QSpinBoxLetter::QSpinBoxLetter(QWidget *parent)
    : QSpinBox(parent)
{
}

QValidator::State QSpinBoxLetter::validate(QString &input, int &pos) const
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return QValidator::Acceptable;
    // The field holds one letter. A letter typed beside the one shown
    // replaces it, wherever the cursor stood, so the user need not clear
    // the field first.
    QChar letter;
    if (text.size() == 1)
        letter = text.at(0);
    else if (text.size() == 2 && pos >= 1 && pos <= input.size())
        letter = input.at(pos - 1);
    if (letter.isNull() || !isIndexLetter(letter))
        return QValidator::Invalid;
    if (valueFromText(QString(letter)) > maximum())
        return QValidator::Invalid;
    input = QString(letter.toLower());
    pos = 1;
    return QValidator::Acceptable;
}

void QSpinBoxLetter::fixup(QString &input) const
{
    input = input.trimmed().toLower();
}

int QSpinBoxLetter::valueFromText(const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.at(0).isNull())
        return 0;
    return int(static_cast<signed char>(trimmed.at(0).toLower().toLatin1())) - 96;
}

QString QSpinBoxLetter::textFromValue(int value) const
{
    if (value == 0)
        return QString();
    return QString(QChar(value + 96));
}
