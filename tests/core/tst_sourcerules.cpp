// Rules over the source tree that the compiler cannot check.
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

namespace {

const QStringList ProgramFolders { QStringLiteral("app"),        QStringLiteral("core"),
                                   QStringLiteral("document"),   QStringLiteral("widgets"),
                                   QStringLiteral("mainwindow"), QStringLiteral("editor"),
                                   QStringLiteral("images"),     QStringLiteral("printout"),
                                   QStringLiteral("lists"),      QStringLiteral("script"),
                                   QStringLiteral("exchange"),   QStringLiteral("platform"),
                                   QStringLiteral("tools"),      QStringLiteral("updater") };

struct Scan
{
    QStringList offenders; // "folder/file.cpp:line: match"
    int files = 0;
};

// Every line of the C++ sources under the folders that matches the pattern,
// leaving out the files (paths relative to the source root) that skip accepts.
Scan scanSources(const QStringList &folders, const QRegularExpression &pattern,
                 const std::function<bool(const QString &)> &skip = {})
{
    Scan scan;
    const QString root = qEnvironmentVariable("KVX_SOURCE_DIR");
    if (root.isEmpty())
        return scan;
    const QDir rootDir(root);
    for (const QString &folder : folders) {
        QDirIterator it(rootDir.filePath(folder),
                        { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = rootDir.relativeFilePath(path);
            if (skip && skip(relative))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                scan.offenders << relative + QStringLiteral(": nicht lesbar");
                continue;
            }
            ++scan.files;
            int line = 1;
            for (const QString &l : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
                const QRegularExpressionMatch match = pattern.match(l);
                if (match.hasMatch())
                    scan.offenders << QStringLiteral("%1:%2: %3")
                                          .arg(relative)
                                          .arg(line)
                                          .arg(match.captured(0));
                ++line;
            }
        }
    }
    return scan;
}

} // namespace

class TstSourceRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noStaticMessageBoxCalls();
    void modifiedFlagWrittenByItsOwnerOnly();
    void onlyTheDocumentReachesItsDatabase();
    void noUncategorizedDebugOutput();
    void documentShowsNoBox();
};

void TstSourceRules::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("KVX_SOURCE_DIR").isEmpty(), "KVX_SOURCE_DIR not set");
}

// Every message box goes through KVXMessage so that tests and kvxtool can
// answer it; a direct QMessageBox::warning(...) would hang a headless run.
void TstSourceRules::noStaticMessageBoxCalls()
{
    const Scan scan = scanSources(
        ProgramFolders,
        QRegularExpression(QStringLiteral("QMessageBox::(information|warning|critical|question|"
                                          "about|aboutQt)\\s*\\(")));
    QVERIFY(scan.files > 50);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

// The window title follows the modified flag through the signal of its owner;
// a direct assignment elsewhere would leave the title behind.
void TstSourceRules::modifiedFlagWrittenByItsOwnerOnly()
{
    const Scan scan = scanSources(
        ProgramFolders + QStringList { QStringLiteral("tests"), QStringLiteral("bench") },
        QRegularExpression(QStringLiteral("\\bg_documentModified\\s*(=(?!=)|\\|=|&=|\\^=)")),
        [](const QString &relative) {
            return relative == QLatin1String("core/kvxdocumentmodified.cpp");
        });
    QVERIFY(scan.files > 50);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

// Every write and every query of the document lives in document/: a file
// elsewhere that names the SQL classes or takes the document's connection
// writes SQL the document cannot keep consistent.
void TstSourceRules::onlyTheDocumentReachesItsDatabase()
{
    QStringList folders = ProgramFolders;
    folders.removeAll(QStringLiteral("document"));
    const Scan scan = scanSources(folders,
                                  QRegularExpression(QStringLiteral(
                                      "\\bQSqlQuery\\b|\\bQSqlTableModel\\b|\\bdatabase\\(\\s*\\)"
                                      "|^\\s*#\\s*include\\s*<(QtSql/?|QSql\\w*>)")));
    QVERIFY(scan.files > 50);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

// A bare qDebug() prints on every user's console and in every test log; the
// program's diagnostics go through a logging category that is off by default.
void TstSourceRules::noUncategorizedDebugOutput()
{
    const Scan scan
        = scanSources(ProgramFolders, QRegularExpression(QStringLiteral("\\bqDebug\\s*\\(")));
    QVERIFY(scan.files > 50);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

// The document returns its errors and asks its questions through the user
// its caller hands in; a box of its own would show over whatever window is
// on top, and a harness could not tell the error from the result.
void TstSourceRules::documentShowsNoBox()
{
    const Scan scan = scanSources({ QStringLiteral("document") },
                                  QRegularExpression(QStringLiteral(
                                      "\\bKVXMessage::(?!User\\b)\\w+\\s*\\(|\\bQMessageBox\\s*[({]"
                                      "|new\\s+QMessageBox\\b|\\bshowMessage\\s*\\(")));
    QVERIFY(scan.files > 20);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TstSourceRules)
#include "tst_sourcerules.moc"
