#ifndef CWJTIMEVALIDATOR_H
#define CWJTIMEVALIDATOR_H

#include <QValidator>

// A time of day as typed: an hour 0-23, optionally followed by a colon and a
// minute 0-59 ("7", "07:", "7:5", "23:59"), or, without a colon, three or
// four digits read as hour and minute ("730" and "0730" are 07:30, "1630" is
// 16:30). A text on its way to such a time ("16", "163", "24", "7:6") is
// Intermediate and may be typed on; a text that can never be a time is
// refused at once. Whoever reads the field decides what an Intermediate text
// left behind means: it is never read as some other time.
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
