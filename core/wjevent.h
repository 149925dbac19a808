#ifndef WJEVENT_H
#define WJEVENT_H

#include <QEvent>
#include <QVariant>
#include <QVector>

// Event ids of the event bus (above QEvent::User, not registered with Qt).
enum WjEventType {
    GotoEntryRow = 1001, // 0: row of the all-reports model
    TableCurrentRowChanged = 1002, // 0: new current row, 1: previous row or -1
    SelectEntryRow = 1003, // 0: row of the all-reports model
    SetEditable = 1006, // 0: bool, a report is current and not locked
    SaveColumnWidths = 1007, // 0: id of the report being left
    RestoreColumnWidths = 1008 // 0: id of the report switched to
};

// One event of the bus. Every receiver gets its own object, owned and deleted
// by Qt's event queue.
class WjEvent : public QEvent
{
public:
    explicit WjEvent(int id);
    WjEvent(int id, const QVariant &v1);
    WjEvent(int id, const QVariant &v1, const QVariant &v2);
    WjEvent(int id, const QVariant &v1, const QVariant &v2, const QVariant &v3);
    WjEvent(int id, const QVariant &v1, const QVariant &v2, const QVariant &v3, const QVariant &v4);
    ~WjEvent() override;

    // Only indexes below the number of values the id carries are valid.
    const QVariant &at(int index) const { return m_values.at(index); }
    int count() const { return m_values.size(); }

private:
    QVector<QVariant> m_values;
};

#endif // WJEVENT_H
