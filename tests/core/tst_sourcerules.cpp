// Rules over the source tree that the compiler cannot check.
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

class TstSourceRules : public QObject
{
    Q_OBJECT

private slots:
    void noStaticMessageBoxCalls();
    void noUncategorizedDebugOutput();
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

// A bare qDebug() prints on every user's console and in every test log; the
// program's diagnostics go through a logging category that is off by default.
void TstSourceRules::noUncategorizedDebugOutput()
{
    const QString root = qEnvironmentVariable("KVX_SOURCE_DIR");
    QVERIFY2(!root.isEmpty(), "KVX_SOURCE_DIR not set");
    const QRegularExpression bareDebug(QStringLiteral("\\bqDebug\\s*\\("));
    QStringList offenders;
    int files = 0;
    for (const char *folder :
         { "app", "core", "document", "widgets", "mainwindow", "editor", "images", "printout",
           "lists", "script", "exchange", "platform", "tools", "updater" }) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder),
                        { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                if (bareDebug.match(lines.at(i)).hasMatch())
                    offenders << QStringLiteral("%1:%2").arg(path).arg(i + 1);
            }
        }
    }
    QVERIFY(files > 0);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TstSourceRules)
#include "tst_sourcerules.moc"
