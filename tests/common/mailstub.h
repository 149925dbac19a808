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

inline void writeMailStub(const QString &programPath, const QString &argumentsFile, int exitCode)
{
    QFile script(programPath);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Arguments may hold line breaks (the body): each ends with a NUL.
    script.write(QStringLiteral("#!/bin/sh\n"
                                "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '%1'\n"
                                "exit %2\n")
                     .arg(argumentsFile)
                     .arg(exitCode)
                     .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// The arguments the stub recorded, in order; empty when it did not run.
inline QStringList mailStubArguments(const QString &argumentsFile)
{
    QFile file(argumentsFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // fromUtf8 of a whole QByteArray would stop at the first NUL.
    const QByteArray bytes = file.readAll();
    QStringList args = QString::fromUtf8(bytes.constData(), bytes.size()).split(QChar(0));
    args.removeLast();
    return args;
}

} // namespace KvxTest

#endif // KVX_TESTS_MAILSTUB_H
