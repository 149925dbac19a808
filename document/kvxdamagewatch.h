#ifndef KVXDAMAGEWATCH_H
#define KVXDAMAGEWATCH_H

#include <QtGlobal>

#include <functional>

// Damage that SQLite meets while the program reads (a model's fetch, a
// query, a printout) ends only that statement: a fetch stops early and the
// window shows fewer rows, without a word. SQLite reports every such damage
// to one log, whichever statement met it; this is its one reader. What it
// hears is counted for the thread whose statement met it, so a document
// asks only about the reads of its own thread. Connections that look at
// other files (the checks of copies, backups, a file before it is opened)
// are Elsewhere: what they meet is their own finding, not the document's.
namespace KVXDamageWatch {

// How often a statement of this thread met damage, outside Elsewhere.
quint64 metOnThisThread();

// Called on this thread, outside the statement, after one met damage
// (queued, not within SQLite's call); empty to hear nothing.
void setListener(const std::function<void()> &listener);

// While one lives, what this thread's statements meet is not counted.
class Elsewhere
{
public:
    Elsewhere();
    ~Elsewhere();
    Elsewhere(const Elsewhere &) = delete;
    Elsewhere &operator=(const Elsewhere &) = delete;
};

// Whether the log was given to this watch: SQLite takes it only before its
// first connection, which the program's start-up guarantees.
bool watching();

} // namespace KVXDamageWatch

#endif // KVXDAMAGEWATCH_H
