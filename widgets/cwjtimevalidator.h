#ifndef CWJTIMEVALIDATOR_H
#define CWJTIMEVALIDATOR_H

#include <QValidator>

// Accepts an hour 0-23, optionally followed by a colon and a minute 0-59
// ("7", "07:", "7:5", "23:59"); everything else is refused at once, so a time
// field never holds a half-typed time that cannot be read.
class CWjTimeValidator : public QValidator
{
    Q_OBJECT

public:
    explicit CWjTimeValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    // Hour and minute of an acceptable, non-empty text (minute 0 when absent).
    static bool split(const QString &text, int &hour, int &minute);
};

#endif // CWJTIMEVALIDATOR_H
