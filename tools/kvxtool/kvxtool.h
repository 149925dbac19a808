#ifndef KVXTOOL_H
#define KVXTOOL_H

#include "core/kvxresult.h"

#include <QList>
#include <QString>
#include <QStringList>

class KVXDocument;
class KVXMainWindow;
namespace KVXMessage {
class User;
}

// Subcommands register themselves from their own source file:
//   static KVXToolCommand reg("open", "FILE", "opens and closes a document", &runOpen);
// The function gets the arguments after the subcommand's name and returns the
// exit code.
struct KVXToolCommand
{
    using Function = int (*)(const QStringList &args);
    KVXToolCommand(const char *name, const char *usage, const char *help, Function function);
};

namespace KvxTool {
// Writes to stderr; message boxes are answered by the tool and printed there.
void error(const QString &text);
void out(const QString &text);
// The user a command's document tells and asks: the tool's answers to the
// boxes, printed to stderr, as the window shows them.
KVXMessage::User &user();
int usage(const QString &name);
// Shows what the library returned as the program would (so it is printed
// here); true when it was no error.
bool succeeded(const KVXError &result);
// The same for a result with a value, which is read only when this is true.
template<typename T> bool succeeded(const KVXResult<T> &result)
{
    return succeeded(result.error());
}
// Opens the document at path as succeeded(document.open(path)) does, and
// notes whether the open brought back the work of a run that ended without
// closing it (a kill, a crash).
bool opened(KVXDocument &document, const QString &path);
// Closes a document opened by opened(). Work that a killed run left, brought
// back by that open and not saved since, is never thrown away by a command:
// the working copy stays where the next open takes it up again, and stderr
// says so. True when closed or left.
bool closed(KVXDocument &document);
// The same pair for a command that runs the main window's actions: opens
// through the window (as window.openDocument(path, true, true), with the
// window's own messages), and closes its document, or leaves a killed run's
// work that nothing saved since, whatever document the actions ended with.
bool opened(KVXMainWindow &window, const QString &path);
bool closed(KVXMainWindow &window);
// The row of the report with that number, -1 (and a message) when there is none.
int findReport(KVXDocument &document, const QString &number);
// Appends the ids of the reports with those numbers; false (and a message for
// the first one missing) when one is not there.
bool reportIds(KVXDocument &document, const QStringList &numbers, QList<int> &ids);
} // namespace KvxTool

#endif // KVXTOOL_H
