#ifndef KVXTABLEVIEW_P_H
#define KVXTABLEVIEW_P_H

#include <QString>

// What the files of the table view (kvxtableview*.cpp) share among
// themselves; nothing else includes this.
namespace KVXTableViewTables {
// The tables whose cells the time recording writes and reads.
inline const QString TimeRecording = QStringLiteral("entry_time_recording");
inline const QString Workforce = QStringLiteral("entry_workforce");
} // namespace KVXTableViewTables

#endif // KVXTABLEVIEW_P_H
