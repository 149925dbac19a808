#ifndef KVX_TESTS_MAILSTUB_H
#define KVX_TESTS_MAILSTUB_H

#include <QFile>
#include <QString>
#include <QStringList>
#include <QtTest>

// A stand-in "xdg-email" for the mail tests: a shell script that records its
// arguments in argumentsFile and ends with exitCode. Put its folder first on
// PATH.
namespace KvxTest {

void writeMailStub(const QString &programPath, const QString &argumentsFile, int exitCode);

// The arguments the stub recorded, in order; empty when it did not run.
QStringList mailStubArguments(const QString &argumentsFile);

} // namespace KvxTest

#endif // KVX_TESTS_MAILSTUB_H
