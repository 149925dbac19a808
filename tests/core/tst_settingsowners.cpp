// Every setting the settings exchange file carries has one row in its format
// table, and each row must belong to a part of the program that reads it:
// a key no one reads is carried from PC to PC for nothing, and a key read
// under a spelling of its own drifts from the row. The owners are found in
// the sources by the constant that names the key, not from a list here.
#include "core/kvxsettingsfileformat.h"
#include "core/wjconstants.h"
#include "tests/common/sourcetexts.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QtTest>

namespace {

QString sourceRoot()
{
    return qEnvironmentVariable("KVX_SOURCE_DIR");
}

QString readSource(const QString &relative)
{
    QFile file(QDir(sourceRoot()).filePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The settings key constants by their value, as core/wjconstants.h
// spells them.
QHash<QString, QString> keyConstants()
{
    const QString header = readSource(QStringLiteral("core/wjconstants.h"));
    const int begin = header.indexOf(QLatin1String("namespace WjKey {"));
    const int end = header.indexOf(QLatin1String("} // namespace WjKey"));
    QHash<QString, QString> byValue;
    if (begin < 0 || end < begin)
        return byValue;
    static const QRegularExpression constant(
        QStringLiteral("inline const QString (\\w+)\\s*=\\s*QStringLiteral\\(\"([^\"]*)\"\\)"));
    auto it = constant.globalMatch(header.mid(begin, end - begin));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        byValue.insert(m.captured(2), m.captured(1));
    }
    return byValue;
}

// The constant that names a key in the code that reads it: the key's own,
// or, for a key inside a group, the one of its last part.
QString constantOf(const QString &key, const QHash<QString, QString> &constants)
{
    if (constants.contains(key))
        return constants.value(key);
    const int slash = key.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && constants.contains(key.left(slash)))
        return constants.value(key.mid(slash + 1));
    return QString();
}

// The files of the exchange itself: they carry every key, reading none for
// the program.
bool isExchangeFile(const QString &relative)
{
    return relative == QLatin1String("core/wjconstants.h")
        || relative.startsWith(QLatin1String("core/kvxsettingsfileformat."))
        || relative.startsWith(QLatin1String("exchange/kvxexchangesettingsdialog"))
        || relative.startsWith(QLatin1String("exchange/kvxsettingsfilereader."));
}

// Each statement of the program's sources that names a key constant and
// writes nothing, as "folder/file.cpp: statement", by constant.
QHash<QString, QStringList> readingStatements()
{
    static const QRegularExpression named(QStringLiteral("WjKey::(\\w+)\\b"));
    static const QRegularExpression writes(
        QStringLiteral("\\b(setValue|writeValue|remove)\\s*\\("));
    static const QRegularExpression lineComment(QStringLiteral("//[^\\n]*"));
    QHash<QString, QStringList> reads;
    const QMap<QString, QString> sources = KvxTest::sourceTexts(KvxTest::programFolders());
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        const QString &relative = source.key();
        if (isExchangeFile(relative))
            continue;
        QString text = source.value();
        text.replace(lineComment, QString());
        auto match = named.globalMatch(text);
        while (match.hasNext()) {
            const QRegularExpressionMatch m = match.next();
            int from = m.capturedStart();
            while (from > 0 && !QStringLiteral(";{}").contains(text.at(from - 1)))
                --from;
            int to = m.capturedEnd();
            while (to < text.size() && !QStringLiteral(";{}").contains(text.at(to)))
                ++to;
            const QString statement = text.mid(from, to - from).simplified();
            if (!writes.match(statement).hasMatch())
                reads[m.captured(1)] << relative + QStringLiteral(": ") + statement;
        }
    }
    return reads;
}

} // namespace

class TstSettingsOwners : public QObject
{
    Q_OBJECT

private slots:
    void everyRowHasAReader();
    void rowsAreWholeAndUnique();
};

void TstSettingsOwners::everyRowHasAReader()
{
    QVERIFY2(!sourceRoot().isEmpty(), "KVX_SOURCE_DIR not set");
    QVERIFY2(!qEnvironmentVariable("KVX_SOURCE_FOLDERS").isEmpty(), "KVX_SOURCE_FOLDERS not set");
    const QHash<QString, QString> constants = keyConstants();
    QVERIFY(constants.size() > 20);
    const QHash<QString, QStringList> reads = readingStatements();
    QStringList unnamed;
    QStringList unread;
    int rows = 0;
    for (const KVXSettingsFileFormat::Section &section : KVXSettingsFileFormat::sections()) {
        for (const KVXSettingsFileFormat::Row &row : section.rows) {
            ++rows;
            const QString constant = constantOf(row.key, constants);
            if (constant.isEmpty())
                unnamed << row.key;
            else if (!reads.contains(constant))
                unread << QStringLiteral("%1 (WjKey::%2)").arg(row.key, constant);
        }
    }
    QVERIFY(rows > 40);
    QVERIFY2(unnamed.isEmpty(),
             qPrintable(QStringLiteral("keys without a constant in WjKey:\n")
                        + unnamed.join(QLatin1Char('\n'))));
    QVERIFY2(unread.isEmpty(),
             qPrintable(QStringLiteral("keys no part of the program reads by their constant:\n")
                        + unread.join(QLatin1Char('\n'))));
}

// One row per key, each with the value its kind needs, and a range exactly
// for a number a dialog bounds.
void TstSettingsOwners::rowsAreWholeAndUnique()
{
    using Kind = KVXSettingsFileFormat::Kind;
    QSet<QString> keys;
    for (const KVXSettingsFileFormat::Section &section : KVXSettingsFileFormat::sections()) {
        QVERIFY(section.token.startsWith(QLatin1String("$KVX$")));
        QVERIFY(!section.optional || section.rows.size() == 1);
        for (const KVXSettingsFileFormat::Row &row : section.rows) {
            QVERIFY2(!keys.contains(row.key), qPrintable(row.key));
            keys.insert(row.key);
            QCOMPARE(KVXSettingsFileFormat::row(row.key), &row);
            QVERIFY2(!row.range || row.kind == Kind::Integer, qPrintable(row.key));
            if (row.range)
                QVERIFY2(row.range->contains(row.fallback.toInt()), qPrintable(row.key));
            if (row.kind == Kind::Integer || row.kind == Kind::Bool || row.kind == Kind::Font)
                QVERIFY2(row.fallback.isValid(), qPrintable(row.key));
            if (row.kind == Kind::Font) {
                QFont font;
                QVERIFY2(font.fromString(row.fallback.toString()), qPrintable(row.key));
            }
        }
    }
    QCOMPARE(KVXSettingsFileFormat::row(QStringLiteral("no/such key")), nullptr);
    QCOMPARE(KVXSettingsFileFormat::row(WjKey::PhotoAlbumPassword), nullptr);
}

QTEST_MAIN(TstSettingsOwners)
#include "tst_settingsowners.moc"
