#ifndef KVXSCHEMAWATCH_H
#define KVXSCHEMAWATCH_H

#include <QSqlDatabase>
#include <QString>

// A document is outside input, and its schema decides what a statement over
// it costs: a generated column, a CHECK, an expression index or a trigger
// may compute whatever its author chose for every row, and SQLite's own
// checks compute some of them. So the statements that run over a schema a
// document brought run under one time bound, kept here: playing a log into
// the copy, the quick and integrity checks (of the copy, of the working
// copy, of a document file, of a Dropbox copy), the removal of foreign
// objects and the upgrade. Its one hook is SQLite's progress handler,
// installed by KVXSideConnection on every connection to a document as it
// is opened; the bound holds while a Span lives on the thread that steps
// the statements:
// - a connection that only checks or reads a file is bounded for as long as
//   it lives (KVXSideConnectionScope);
// - the program's own connection while the open's checks and upgrade run.
// Nothing else is bounded: the program's own connection outside the open
// (the edits, the save's COMMIT) and the master-data export, which reads
// the working copy and writes a file it makes with the program's own
// schema, run for as long as they take. By then the open has taken every
// object of another tool out of the working copy, so what they cost
// follows the amount of data, not a schema's choice.
// The bound counts the thread's processor time, not the clock: a machine
// busy with other programs stretches the clock, not the work a schema makes.
// A stopped statement fails with SQLite's "interrupted"; whoever ran it
// fails as it would on any other error, and the open names the cause
// (stops() tells it apart). A single call of an SQL function is never cut
// short (SQLite looks at the handler between the steps of a statement); the
// length limit of SQLite's values bounds what one call may cost. Nor is one
// row's computation: the checks therefore never compute a column of
// another tool (see the open's one check of a file's pages).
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
