#ifndef KVXNUMBERINPUT_H
#define KVXNUMBERINPUT_H

#include <QSpinBox>
#include <QString>

// What a number field takes: its bounds and how many decimals (0 for whole
// numbers). A bound at or beyond KVXNumberRule::Unbounded is none.
struct KVXNumberRule
{
    static constexpr double Unbounded = 1e15;
    double minimum = -Unbounded;
    double maximum = Unbounded;
    int decimals = 0;
};

// The one reading of a number the user typed into a cell or a field. A
// field's own editing drops every key it cannot take and joins the rest
// ("2,5" into a whole-number field became 25, "-3" into a field without
// negatives 3); here the typed text is kept whole and read at once, and
// either it is the number the user meant or it is refused as a whole, with
// words that name what the field takes.
namespace KVXNumberInput {

enum class Reading { Number, Empty, Refused };

// Reads text as typed in the user's language: blanks around it, the
// thousands separator between groups of three ("1.000") and the decimal
// comma; no exponent, no second sign, nothing but digits. A number outside
// the rule's bounds or with more decimals than it takes is refused, never
// rounded or cut.
Reading read(const QString &text, const KVXNumberRule &rule, double *value = nullptr);
// What the field takes, for the middle of a sentence: "eine ganze Zahl von
// 0 bis 70".
QString takes(const KVXNumberRule &rule);
// The words for a refused text, naming what the field takes.
QString refusal(const QString &text, const KVXNumberRule &rule);
// Reads a duration typed into a cell of hours and minutes: as the cells
// show it ("1:30", "-0:45", "25:00") or as a time is typed without its colon
// ("0800", "800" and "8" are eight hours, "045" is 45 minutes). The text is
// read whole: a decimal comma or point is refused, never dropped ("1,5"
// could mean an hour and a half as well as 1:50), and so is a duration of
// more than MostDurationHours hours either way.
constexpr int MostDurationHours = 9999;
Reading readDuration(const QString &text, int *minutes = nullptr);
// The words for a refused duration, quoting it and naming the forms read.
QString durationRefusal(const QString &text);
// Says every text that a KVXSpinBox within form refuses, in one message
// naming each field by its label, puts the focus on the first and returns
// false; true when every number of the form stands as typed. A dialog calls
// it before it takes its values.
bool confirmFields(QWidget *form);

} // namespace KVXNumberInput

// A spin box that keeps what the user types whole. The plain spin box drops
// every key its number cannot take; this one takes every key, and a text it
// cannot read is refused as a whole when the edit ends: the box goes back to
// its number and keeps the refused text for its owner to say
// (KVXNumberInput::confirmFields, or the cell's commit).
class KVXSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit KVXSpinBox(QWidget *parent = nullptr);

    KVXNumberRule rule() const;
    // The text in the box without prefix and suffix.
    QString typedText() const;
    // The typed text's reading; Refused also when the end of the edit
    // already refused a text the user has not typed over since.
    KVXNumberInput::Reading readTyped(int *value) const;
    // A text the end of the edit refused and nobody has said yet.
    bool hasRefusal() const { return m_hasRefusal; }
    QString refusedText() const { return m_refused; }
    void forgetRefusal() { m_hasRefusal = false; }
    // Shows a refused text again in place of the number the box went back to.
    void showRefused(const QString &text);

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    void fixup(QString &input) const override;

private:
    QString stripped(const QString &text) const;

    mutable QString m_refused;
    mutable bool m_hasRefusal = false;
};

#endif // KVXNUMBERINPUT_H
