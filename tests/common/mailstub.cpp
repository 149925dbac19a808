#include "tests/common/mailstub.h"

namespace KvxTest {

void writeMailStub(const QString &programPath, const QString &argumentsFile, int exitCode)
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

QStringList mailStubArguments(const QString &argumentsFile)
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
