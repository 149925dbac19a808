#ifndef KVXSCHEMAWATCH_H
#define KVXSCHEMAWATCH_H

#include <QSqlDatabase>
#include <QString>

// A document is outside input, and its schema decides what a statement over
// it costs: a generated column, a CHECK, an expression index or a trigger
// may compute whatever its author chose for every row, and SQLite's own
// checks compute some of them. So every statement that opening or saving a
// document runs over the document's own schema (playing a log, the quick
// and integrity checks, the removal of foreign objects, the upgrade, the
// checks of a copy) runs under one time bound, kept here. Its one hook is
// SQLite's progress handler, installed by KVXSideConnection on every
// connection to a document as it is opened; the bound holds while a Span
// lives on the thread that steps the statements:
// - a connection that only checks a file is bounded for as long as it lives
//   (KVXSideConnectionScope);
// - the program's own connection while the open's checks and upgrade run.
// The bound counts the thread's processor time, not the clock: a machine
// busy with other programs stretches the clock, not the work a schema makes.
// A stopped statement fails with SQLite's "interrupted"; whoever ran it
// fails as it would on any other error, and the open names the cause
// (stops() tells it apart). A single call of an SQL function is never cut
// short (SQLite looks at the handler between the steps of a statement); the
// length limit of SQLite's values bounds what one call may cost.
namespace KVXSchemaWatch {

// Installs the bound's hook on a connection just opened.
void watch(const QSqlDatabase &db);

// A stretch of work on this thread whose statements share one bound, for a
// file of that size. A span inside another keeps the earlier end.
class Span
{
public:
    explicit Span(qint64 fileBytes);
    ~Span();
    Span(const Span &) = delete;
    Span &operator=(const Span &) = delete;

private:
    qint64 m_outerWallEnd;
    qint64 m_outerCpuEnd;
};

// Time the user spends answering a box inside a span does not count.
class Pause
{
public:
    Pause();
    ~Pause();
    Pause(const Pause &) = delete;
    Pause &operator=(const Pause &) = delete;

private:
    qint64 m_wallStart;
    qint64 m_cpuStart;
};

// How many statements the bound has stopped on this thread so far: a caller
// compares the count before and after its work to tell a stop from any
// other failure.
int stops();

// The bound in milliseconds for work on a file of that size: a few seconds,
// and more for a larger file, whose sound checks read more pages.
qint64 lengthMs(qint64 fileBytes);
// The same in whole seconds, for messages.
qint64 lengthSeconds(qint64 fileBytes);

// The size that counts for a database file: the file and its log.
qint64 fileBytes(const QString &path);

} // namespace KVXSchemaWatch

#endif // KVXSCHEMAWATCH_H
