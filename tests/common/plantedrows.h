#ifndef KVX_TESTS_PLANTEDROWS_H
#define KVX_TESTS_PLANTEDROWS_H

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace KvxTest {

// A rule over the sources: the lines it finds, each "file:line: code".
using SourceRule = std::function<QStringList(const QMap<QString, QStringList> &)>;

// What a rule says of a line it finds: "file:line: code", the code trimmed;
// the planted rows read the file and the line from it.
QString offence(const QString &file, int line, const QString &code);

// Plants the lines as that file, runs the rule over them alone and
// compares what it finds with the line expected there (0: none).
void comparePlanted(const SourceRule &rule, const QString &file, const QStringList &lines,
                    int found);

// One line planted in a block of its own in that file: the rule finds it
// there, or finds nothing.
void comparePlantedLine(const SourceRule &rule, const QString &file, const QString &line,
                        bool found);

// The rule run over the tree finds nothing; the tree is read whole and holds
// the files named (the owner the rule leaves out, a folder it must reach), so
// a rule that reads nothing does not pass for a clean tree.
void compareCleanTree(const SourceRule &rule, const QMap<QString, QStringList> &sources,
                      const QStringList &holds);

} // namespace KvxTest

#endif // KVX_TESTS_PLANTEDROWS_H
