#ifndef KVX_TESTS_STOREDLANGUAGECASES_H
#define KVX_TESTS_STOREDLANGUAGECASES_H

// The cases of tests/fixtures/storedlanguage.txt as QtTest rows: the
// settings file's bytes and the edition its stored language asks for
// (0 German, 1 English, 2 Spanish). kvxdesk's and verprobe's tests run the
// same rows over their own readers.

#include <QByteArray>
#include <QFile>
#include <QtTest>

namespace KvxTest {

inline QByteArray unescapedCase(const QByteArray &text)
{
    QByteArray bytes;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'n')
            bytes += '\n';
        else if (c == 'r')
            bytes += '\r';
        else if (c == 't')
            bytes += '\t';
        else if (c == 'x' && i + 2 < text.size()) {
            bytes += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else
            bytes += c;
    }
    return bytes;
}

// Adds the columns "file" (QByteArray) and "edition" (int) and a row a case.
inline void addStoredLanguageRows()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("edition");
    QFile cases(qEnvironmentVariable("KVX_SOURCE_DIR")
                + QStringLiteral("/tests/fixtures/storedlanguage.txt"));
    QVERIFY2(cases.open(QIODevice::ReadOnly), qPrintable(cases.fileName()));
    const QList<QByteArray> editions { "de", "en", "es" };
    int rows = 0;
    for (QByteArray line : cases.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        QVERIFY2(fields.size() == 3 && editions.contains(fields[0]), line.constData());
        QTest::newRow(fields[1].constData())
            << unescapedCase(fields[2]) << int(editions.indexOf(fields[0]));
        ++rows;
    }
    QVERIFY(rows >= 40);
}

} // namespace KvxTest

#endif // KVX_TESTS_STOREDLANGUAGECASES_H
