#ifndef KVXTOOL_H
#define KVXTOOL_H

#include <QString>
#include <QStringList>

class KVXDocument;

// Subcommands register themselves from their own source file:
//   static KvxToolCommand reg("open", "FILE", "opens and closes a document", &runOpen);
// The function gets the arguments after the subcommand's name and returns the
// exit code.
struct KvxToolCommand
{
    using Function = int (*)(const QStringList &args);
    KvxToolCommand(const char *name, const char *usage, const char *help, Function function);
};

namespace KvxTool {
// Writes to stderr; message boxes are answered by the tool and printed there.
void error(const QString &text);
void out(const QString &text);
int usage(const QString &name);
// The row of the report with that number, -1 (and a message) when there is none.
int findReport(KVXDocument &document, const QString &number);
} // namespace KvxTool

#endif // KVXTOOL_H
