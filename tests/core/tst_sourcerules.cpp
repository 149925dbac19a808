// Rules over the source tree that the compiler cannot check.
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

class TstSourceRules : public QObject
{
    Q_OBJECT

private slots:
    void noStaticMessageBoxCalls();
    void onlyTheDocumentReachesItsDatabase();
};

// Every message box goes through KVXMessage so that tests and kvxtool can
// answer it; a direct QMessageBox::warning(...) would hang a headless run.
void TstSourceRules::noStaticMessageBoxCalls()
{
    const QString root = qEnvironmentVariable("KVX_SOURCE_DIR");
    QVERIFY2(!root.isEmpty(), "KVX_SOURCE_DIR not set");
    const QRegularExpression staticCall(QStringLiteral(
        "QMessageBox::(information|warning|critical|question|about|aboutQt)\\s*\\("));
    QStringList offenders;
    int files = 0;
    for (const QString &folder :
         { QStringLiteral("app"), QStringLiteral("core"), QStringLiteral("document"),
           QStringLiteral("widgets"), QStringLiteral("mainwindow"), QStringLiteral("editor"),
           QStringLiteral("images"), QStringLiteral("printout"), QStringLiteral("lists"),
           QStringLiteral("script"), QStringLiteral("exchange"), QStringLiteral("platform"),
           QStringLiteral("tools") }) {
        QDirIterator it(root + QLatin1Char('/') + folder,
                        { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            const QString text = QString::fromUtf8(file.readAll());
            int line = 1;
            for (const QString &l : text.split(QLatin1Char('\n'))) {
                if (staticCall.match(l).hasMatch())
                    offenders << QStringLiteral("%1:%2").arg(path).arg(line);
                ++line;
            }
        }
    }
    QVERIFY(files > 0);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

// Every write and every query of the document lives in document/: a file
// elsewhere that names the SQL classes or takes the document's connection
// writes SQL the document cannot keep consistent.
void TstSourceRules::onlyTheDocumentReachesItsDatabase()
{
    const QString root = qEnvironmentVariable("KVX_SOURCE_DIR");
    QVERIFY2(!root.isEmpty(), "KVX_SOURCE_DIR not set");
    const QRegularExpression sql(
        QStringLiteral("\\bQSqlQuery\\b|\\bQSqlTableModel\\b|\\bdatabase\\(\\s*\\)"
                       "|^\\s*#\\s*include\\s*<(QtSql/?|QSql\\w*>)"));
    // Still reading the document themselves; they move into document/.
    const QStringList exempt { QStringLiteral("printout/"), QStringLiteral("lists/"),
                               QStringLiteral("mainwindow/allcompanymodel."),
                               QStringLiteral("mainwindow/kvxprojectdatawidget.cpp") };
    const QDir rootDir(root);
    QStringList offenders;
    int files = 0;
    for (const QString &folder :
         { QStringLiteral("app"), QStringLiteral("core"), QStringLiteral("widgets"),
           QStringLiteral("mainwindow"), QStringLiteral("editor"), QStringLiteral("images"),
           QStringLiteral("printout"), QStringLiteral("lists"), QStringLiteral("script"),
           QStringLiteral("exchange"), QStringLiteral("platform"), QStringLiteral("tools"),
           QStringLiteral("updater") }) {
        QDirIterator it(rootDir.filePath(folder),
                        { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = rootDir.relativeFilePath(path);
            if (std::any_of(exempt.cbegin(), exempt.cend(), [&relative](const QString &prefix) {
                    return relative.startsWith(prefix);
                }))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            int line = 1;
            for (const QString &l : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
                const QRegularExpressionMatch match = sql.match(l);
                if (match.hasMatch())
                    offenders << QStringLiteral("%1:%2: %3")
                                     .arg(relative)
                                     .arg(line)
                                     .arg(match.captured(0));
                ++line;
            }
        }
    }
    QVERIFY(files > 50);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TstSourceRules)
#include "tst_sourcerules.moc"
