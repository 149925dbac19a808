// Every picture and resource file the sources name is compiled into the
// program: a name without its file shows a button without a picture, which
// for a button without a border is no button at all. The names are found in
// the sources themselves: in the forms, and in the C++ string literals as the
// compiler joins them ("…/" "icon-x.png" is one name), and a bare file name
// counts where its file also names a resource folder to put it in (a name
// built with %1 must match at least one compiled file).
#include "images/kvximageeditorfonts.h"
#include "tests/common/sourcetexts.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct Literal
{
    QString text;
    int line = 0;
};

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The string literals of a C++ source as the compiler sees them: comments
// left out, and literals with nothing but blanks and comments between them
// joined into one.
QList<Literal> stringLiterals(const QString &source)
{
    QList<Literal> literals;
    bool joinable = false; // nothing but blanks and comments since the last literal
    int line = 1;
    int i = 0;
    const int size = source.size();
    auto advance = [&](int to) {
        for (; i < to && i < size; ++i) {
            if (source.at(i) == QLatin1Char('\n'))
                ++line;
        }
    };
    while (i < size) {
        const QChar c = source.at(i);
        const QStringRef rest = source.midRef(i, 2);
        if (rest == QLatin1String("//")) {
            const int end = source.indexOf(QLatin1Char('\n'), i);
            advance(end < 0 ? size : end);
            continue;
        }
        if (rest == QLatin1String("/*")) {
            const int end = source.indexOf(QLatin1String("*/"), i + 2);
            advance(end < 0 ? size : end + 2);
            continue;
        }
        if (c.isSpace()) {
            advance(i + 1);
            continue;
        }
        // An encoding prefix or R belongs to the literal it stands before.
        int prefixEnd = i;
        while (prefixEnd < size && isIdentifierChar(source.at(prefixEnd)))
            ++prefixEnd;
        const QString prefix = source.mid(i, prefixEnd - i);
        static const QStringList prefixes { QStringLiteral("u8"), QStringLiteral("u"),
                                            QStringLiteral("U"),  QStringLiteral("L"),
                                            QStringLiteral("R"),  QStringLiteral("u8R"),
                                            QStringLiteral("uR"), QStringLiteral("UR"),
                                            QStringLiteral("LR") };
        const bool prefixed = prefixEnd < size && source.at(prefixEnd) == QLatin1Char('"')
            && prefixes.contains(prefix);
        if (c == QLatin1Char('"') || prefixed) {
            const int quote = prefixed ? prefixEnd : i;
            const int startLine = line;
            QString text;
            int end = quote + 1;
            if (prefix.endsWith(QLatin1Char('R'))) {
                const int open = source.indexOf(QLatin1Char('('), quote);
                const QString delimiter
                    = QLatin1Char(')') + source.mid(quote + 1, open - quote - 1) + QLatin1Char('"');
                const int close = source.indexOf(delimiter, open);
                text = source.mid(open + 1, close - open - 1);
                end = close < 0 ? size : close + delimiter.size();
            } else {
                while (end < size && source.at(end) != QLatin1Char('"')) {
                    if (source.at(end) == QLatin1Char('\\') && end + 1 < size) {
                        text += source.at(end + 1);
                        end += 2;
                    } else {
                        text += source.at(end++);
                    }
                }
                ++end;
            }
            advance(end);
            if (joinable && !literals.isEmpty())
                literals.last().text += text;
            else
                literals.append({ text, startLine });
            joinable = true;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            int end = i + 1;
            while (end < size && source.at(end) != QLatin1Char('\''))
                end += source.at(end) == QLatin1Char('\\') ? 2 : 1;
            advance(end + 1);
            joinable = false;
            continue;
        }
        advance(prefixEnd > i ? prefixEnd : i + 1);
        joinable = false;
    }
    return literals;
}

const QRegularExpression &pictureName()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\.(png|jpe?g|gif|bmp|svg|ico|xpm|tiff?)$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A resource path named whole (":/folder/file.png"), a resource folder the
// file joins names to (":/folder/"), or a bare file name ("icon-x.png",
// "icon-x-%1.png").
struct Named
{
    QString where; // "folder/file.cpp:12"
    QString name;
};

struct SourceNames
{
    QList<Named> paths;
    QList<Named> folders;
    QList<Named> bareNames;
    int files = 0;
};

SourceNames namesInSources()
{
    SourceNames names;
    const QMap<QString, QString> sources = KvxTest::sourceTexts(
        KvxTest::programFolders(),
        { QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui") });
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        if (source.value().isNull())
            continue;
        ++names.files;
        const QString &relative = source.key();
        const QString &text = source.value();
        if (relative.endsWith(QLatin1String(".ui"))) {
            static const QRegularExpression inForm(QStringLiteral(":/[^<>\"\\s]+"));
            auto match = inForm.globalMatch(text);
            while (match.hasNext()) {
                const QRegularExpressionMatch m = match.next();
                const int line = text.leftRef(m.capturedStart()).count(QLatin1Char('\n')) + 1;
                names.paths.append(
                    { QStringLiteral("%1:%2").arg(relative).arg(line), m.captured(0) });
            }
            continue;
        }
        QList<Named> bare;
        bool namesFolder = false;
        for (const Literal &literal : stringLiterals(text)) {
            const QString where = QStringLiteral("%1:%2").arg(relative).arg(literal.line);
            if (literal.text.startsWith(QLatin1String(":/"))) {
                if (literal.text.endsWith(QLatin1Char('/'))) {
                    names.folders.append({ where, literal.text });
                    namesFolder = true;
                } else {
                    names.paths.append({ where, literal.text });
                }
                continue;
            }
            // Suffixes (".png"), file filters ("*.png") and paths
            // ("%1/image.jpg") are no names of a resource.
            if (pictureName().match(literal.text).hasMatch()
                && !literal.text.startsWith(QLatin1Char('.'))
                && !literal.text.contains(QLatin1Char('*'))
                && !literal.text.contains(QLatin1Char('/'))
                && !literal.text.contains(QLatin1Char(' ')))
                bare.append({ where, literal.text });
        }
        if (namesFolder)
            names.bareNames += bare;
    }
    return names;
}

// Every file compiled into the program, by its resource path.
QStringList compiledFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

bool readablePicture(const QString &path)
{
    QImageReader reader(path);
    return !reader.read().isNull();
}

} // namespace

class TstResourceNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void finderSeesJoinedLiterals();
    void everyNamedResourceIsCompiled();

private:
    SourceNames m_names;
};

void TstResourceNames::initTestCase()
{
    QVERIFY(!qEnvironmentVariable("KVX_SOURCE_DIR").isEmpty());
    // The image editor's pictures are linked with it; the program has them
    // from its start, a test from this call on.
    KVXImageEditorFonts::ensureLoaded();
    m_names = namesInSources();
    QVERIFY(m_names.files > 100);
}

// The finder itself, on the shapes the sources write names in.
void TstResourceNames::finderSeesJoinedLiterals()
{
    const QString source = QStringLiteral(
        "// \"commented.png\"\n"
        "a(QStringLiteral(\":/Folder/\"\n"
        "                 \"joined.png\"), 'x', \"other\");\n"
        "/* \"also-commented.png\" */ b(\"esc\\\"aped.png\" /* gap */ \"-tail.png\");\n"
        "c(R\"(raw.png)\", u8\"utf.png\");\n");
    const QList<Literal> literals = stringLiterals(source);
    QStringList texts;
    for (const Literal &literal : literals)
        texts << literal.text;
    QCOMPARE(texts,
             QStringList({ QStringLiteral(":/Folder/joined.png"), QStringLiteral("other"),
                           QStringLiteral("esc\"aped.png-tail.png"), QStringLiteral("raw.png"),
                           QStringLiteral("utf.png") }));
    QCOMPARE(literals.at(0).line, 2);
    QCOMPARE(literals.at(2).line, 4);
    QCOMPARE(literals.at(3).line, 5);
}

void TstResourceNames::everyNamedResourceIsCompiled()
{
    const QStringList compiled = compiledFiles();
    QStringList missing;
    QSet<QString> pictures;

    for (const Named &named : qAsConst(m_names.paths)) {
        if (!QFile::exists(named.name))
            missing << QStringLiteral("%1: %2").arg(named.where, named.name);
        else if (pictureName().match(named.name).hasMatch() && !readablePicture(named.name))
            missing << QStringLiteral("%1: %2 is no readable picture").arg(named.where, named.name);
        if (pictureName().match(named.name).hasMatch())
            pictures.insert(named.name);
    }
    QStringList folders;
    for (const Named &named : qAsConst(m_names.folders)) {
        if (!QDir(named.name).exists())
            missing << QStringLiteral("%1: folder %2").arg(named.where, named.name);
        folders << named.name;
    }
    for (const Named &named : qAsConst(m_names.bareNames)) {
        // %1, %2, … stand for what the code puts in at run time.
        QStringList pieces = named.name.split(QRegularExpression(QStringLiteral("%\\d+")));
        for (QString &piece : pieces)
            piece = QRegularExpression::escape(piece);
        const QRegularExpression fileName(
            QStringLiteral("/%1$").arg(pieces.join(QStringLiteral(".+"))));
        bool found = false;
        for (const QString &path : compiled) {
            const bool inFolder
                = std::any_of(folders.cbegin(), folders.cend(),
                              [&path](const QString &folder) { return path.startsWith(folder); });
            if (inFolder && fileName.match(path).hasMatch()) {
                found = true;
                if (!readablePicture(path))
                    missing
                        << QStringLiteral("%1: %2 is no readable picture").arg(named.where, path);
                pictures.insert(path);
            }
        }
        if (!found)
            missing << QStringLiteral("%1: %2").arg(named.where, named.name);
    }
    qInfo("%d source files name %d resource paths, %d resource folders and %d bare picture "
          "names; %d compiled pictures are named",
          m_names.files, int(m_names.paths.size()), int(m_names.folders.size()),
          int(m_names.bareNames.size()), int(pictures.size()));
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("named but not compiled in:\n")
                        + missing.join(QLatin1Char('\n'))));
    // The finder must have found the names the pictures are used by.
    QVERIFY(pictures.contains(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png")));
    QVERIFY(std::any_of(m_names.bareNames.cbegin(), m_names.bareNames.cend(),
                        [](const Named &named) { return named.name.contains(QLatin1Char('%')); }));
}

KVX_TEST_MAIN(TstResourceNames, KvxTest::Resources)
#include "tst_resourcenames.moc"
