// The stored layout of the suggestion lists (their groups' keys, the arrays
// of entries and their "size" records) is walked by their store alone: every
// other file speaks of lists and records through core/completerstore.h. A
// function outside the store that names a suggestion group and walks raw keys
// or arrays is refused.
#include "tests/common/sourcetexts.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// The code of a source with its comments and the contents of its character
// literals blanked; string literals stay, as the names of groups and keys are
// written in them.
QString codeOnly(const QString &text)
{
    QString code = text;
    enum { Code, Line, Block, String, Char } state = Code;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        const QChar next = i + 1 < code.size() ? code.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                state = Line;
                code[i] = QLatin1Char(' ');
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                state = Block;
                code[i] = QLatin1Char(' ');
            } else if (c == QLatin1Char('"') && i > 0 && code.at(i - 1) == QLatin1Char('R')) {
                // A raw literal: its text is blanked whole, quotes and
                // braces in it included.
                const int open = code.indexOf(QLatin1Char('('), i);
                const QString end
                    = QLatin1Char(')') + code.mid(i + 1, open - i - 1) + QLatin1Char('"');
                const int close = open < 0 ? -1 : code.indexOf(end, open);
                const int last = close < 0 ? code.size() - 1 : close + end.size() - 2;
                for (int j = i + 1; j <= last; ++j) {
                    if (code.at(j) != QLatin1Char('\n'))
                        code[j] = QLatin1Char(' ');
                }
                i = last + 1;
            } else if (c == QLatin1Char('"')) {
                state = String;
            } else if (c == QLatin1Char('\'')) {
                state = Char;
            }
            break;
        case Line:
            if (c == QLatin1Char('\n'))
                state = Code;
            else
                code[i] = QLatin1Char(' ');
            break;
        case Block:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                code[i] = code[i + 1] = QLatin1Char(' ');
                ++i;
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                code[i] = QLatin1Char(' ');
            }
            break;
        case String:
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                state = Code;
            break;
        case Char:
            if (c == QLatin1Char('\\')) {
                code[i] = QLatin1Char(' ');
                if (i + 1 < code.size())
                    code[++i] = QLatin1Char(' ');
            } else if (c == QLatin1Char('\'')) {
                state = Code;
            } else {
                code[i] = QLatin1Char(' ');
            }
            break;
        }
    }
    return code;
}

struct Body
{
    int line; // where its head starts, from 1
    QString text; // head and body
};

// The function bodies of a source at the outermost level that is no
// namespace, class, struct, union, enum or extern block, each with its head
// (what stands before its brace since the statement before). Lambdas and
// local classes belong to the function they are in.
QVector<Body> functionBodies(const QString &code)
{
    static const QRegularExpression scope(
        QStringLiteral("\\b(namespace|class|struct|union|enum|extern)\\b[^;]*$"));
    QVector<Body> bodies;
    QVector<bool> scopes; // one per open brace: true for a scope that holds functions
    int headStart = 0;
    int bodyStart = -1;
    int bodyDepth = -1;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            // Skip the literal: braces in it are text.
            for (++i; i < code.size() && code.at(i) != QLatin1Char('"'); ++i) {
                if (code.at(i) == QLatin1Char('\\'))
                    ++i;
            }
            continue;
        }
        if (bodyStart >= 0) {
            if (c == QLatin1Char('{')) {
                scopes << false;
            } else if (c == QLatin1Char('}')) {
                scopes.removeLast();
                if (scopes.size() == bodyDepth) {
                    bodies << Body { int(code.leftRef(bodyStart).count(QLatin1Char('\n'))) + 1,
                                     code.mid(bodyStart, i + 1 - bodyStart) };
                    bodyStart = -1;
                    headStart = i + 1;
                }
            }
            continue;
        }
        if (c == QLatin1Char(';')) {
            headStart = i + 1;
        } else if (c == QLatin1Char('{')) {
            const QString head = code.mid(headStart, i - headStart);
            if (scope.match(head).hasMatch()) {
                scopes << true;
                headStart = i + 1;
            } else {
                bodyDepth = scopes.size();
                scopes << false;
                bodyStart = headStart;
            }
        } else if (c == QLatin1Char('}')) {
            if (!scopes.isEmpty())
                scopes.removeLast();
            headStart = i + 1;
        }
    }
    return bodies;
}

// What names a suggestion group: the store's functions for its names, or the
// name's prefix written out.
bool namesSuggestionGroup(const QString &body)
{
    static const QRegularExpression group(
        QStringLiteral("\\b(completerLanguageGroup|completerListGroup|isCompleterLanguageGroup)\\s*"
                       "\\(|\"completer_"));
    return group.match(body).hasMatch();
}

// Raw walking in a suggestion group: every key of it, or an array by
// QSettings' own calls or by its "size" record. The print texts borrow the
// entry keys for an array of their own, which their group's functions walk
// by QSettings' calls; a "size" record beside the entry keys is the lists'
// layout wherever it stands.
QString rawWalk(const QString &body)
{
    static const QRegularExpression walk(QStringLiteral(
        "\\b(allKeys|childKeys|beginReadArray|beginWriteArray)\\s*\\(|\"(\\w*/)?size\""));
    static const QRegularExpression size(QStringLiteral("\"(\\w*/)?size\""));
    static const QRegularExpression entryKeys(QStringLiteral("\\bCompleterKey::(Values|Entry)\\b"));
    if (namesSuggestionGroup(body)) {
        const QRegularExpressionMatch match = walk.match(body);
        if (match.hasMatch())
            return match.captured(0);
    }
    if (entryKeys.match(body).hasMatch()) {
        const QRegularExpressionMatch match = size.match(body);
        if (match.hasMatch())
            return match.captured(0);
    }
    return QString();
}

bool isStore(const QString &path)
{
    return path.startsWith(QLatin1String("core/completerstore."));
}

QStringList offenders(const QMap<QString, QString> &texts)
{
    QStringList found;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (isStore(it.key()))
            continue;
        for (const Body &body : functionBodies(codeOnly(it.value()))) {
            const QString what = rawWalk(body.text);
            if (!what.isEmpty())
                found << QStringLiteral("%1:%2: %3").arg(it.key()).arg(body.line).arg(what);
        }
    }
    return found;
}

} // namespace

class TstSuggestionStoreRule : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheStoreWalksTheLists();
    void ruleFindsAWalk_data();
    void ruleFindsAWalk();
};

void TstSuggestionStoreRule::onlyTheStoreWalksTheLists()
{
    const QStringList folders = KvxTest::programFolders();
    QVERIFY2(folders.size() > 10, "KVX_SOURCE_FOLDERS not set");
    const QMap<QString, QString> texts = KvxTest::sourceTexts(folders);
    QVERIFY(texts.size() > 50);
    // The files that carry the lists to other PCs are read.
    for (const char *file :
         { "exchange/kvxcompleterexchange.cpp", "exchange/kvxsettingsfilereader.cpp",
           "exchange/kvxexchangesettingsdialog_writer.cpp" })
        QVERIFY2(texts.contains(QString::fromLatin1(file)), file);
    const QStringList found = offenders(texts);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    // The walk refused elsewhere is the store's own, in the function the
    // exchanges call, as the rule splits the sources.
    const QString store = texts.value(QStringLiteral("core/completerstore.cpp"));
    bool storeWalks = false;
    for (const Body &body : functionBodies(codeOnly(store)))
        storeWalks = storeWalks
            || (body.text.contains(QLatin1String("readCompleterRecords("))
                && body.text.contains(QLatin1String("allKeys()")));
    QVERIFY(storeWalks);
}

void TstSuggestionStoreRule::ruleFindsAWalk_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("found");
    QTest::newRow("every key of a language")
        << "void f(QSettings &s, int l)\n{\n    s.beginGroup(completerLanguageGroup(l));\n"
           "    for (const QString &k : s.allKeys()) use(k);\n}\n"
        << true;
    QTest::newRow("the group written out")
        << "void f(QSettings &s)\n{\n    s.beginGroup(QStringLiteral(\"completer_42\"));\n"
           "    const QStringList keys = s.childKeys();\n}\n"
        << true;
    QTest::newRow("an array's size record")
        << "bool f(const QString &key)\n{\n    return key.endsWith(CompleterKey::Values + "
           "QStringLiteral(\"/size\"));\n}\n"
        << true;
    QTest::newRow("the entries by QSettings' array")
        << "namespace {\nint f(QSettings &s)\n{\n    if (true) {\n"
           "        s.beginGroup(completerListGroup(s, t, f));\n"
           "        s.beginReadArray(CompleterKey::Values);\n    }\n    return 0;\n}\n}\n"
        << true;
    QTest::newRow("in a lambda of the function")
        << "void f(QSettings &s, int l)\n{\n    const QString g = completerLanguageGroup(l);\n"
           "    auto walk = [&s]() { return s.allKeys(); };\n}\n"
        << true;
    QTest::newRow("through the store")
        << "void f(QSettings &s, int l)\n{\n"
           "    for (const CompleterRecord &r : readCompleterRecords(s, l)) use(r);\n}\n"
        << false;
    QTest::newRow("the print texts' own array")
        << "void f(QSettings &s)\n{\n    s.beginGroup(QStringLiteral(\"printTexts_%1\").arg(7));\n"
           "    const int n = s.beginReadArray(CompleterKey::Values);\n}\n"
        << false;
    QTest::newRow("a group and a walk in two functions")
        << "QString g(int l)\n{\n    return completerLanguageGroup(l);\n}\n"
           "QStringList k(QSettings &s)\n{\n    return s.allKeys();\n}\n"
        << false;
    QTest::newRow("in a comment")
        << "void f(QSettings &s, int l)\n{\n    // completerLanguageGroup(l) and allKeys()\n"
           "    s.sync();\n}\n"
        << false;
}

void TstSuggestionStoreRule::ruleFindsAWalk()
{
    QFETCH(QString, source);
    QFETCH(bool, found);
    QMap<QString, QString> texts;
    texts.insert(QStringLiteral("exchange/planted.cpp"), source);
    QCOMPARE(offenders(texts).size(), found ? 1 : 0);
}

QTEST_GUILESS_MAIN(TstSuggestionStoreRule)
#include "tst_suggestionstorerule.moc"
