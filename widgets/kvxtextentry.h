#ifndef KVXTEXTENTRY_H
#define KVXTEXTENTRY_H

#include <QFocusEvent>
#include <QTextCursor>
#include <QTextEdit>

// What the program's free-text fields do alike, whatever else they offer.
namespace KVXTextEntry {

// Tab into a filled field goes on with its text, as a one-line field
// selects its text: what is typed then is added, never put in front. Call
// from focusInEvent before the base class.
inline void continueAfterTab(QTextEdit *field, const QFocusEvent *event)
{
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        field->moveCursor(QTextCursor::End);
}

} // namespace KVXTextEntry

#endif // KVXTEXTENTRY_H
