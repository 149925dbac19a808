// Rules over the source tree that the compiler cannot check.
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

class TstSourceRules : public QObject
{
    Q_OBJECT

private slots:
    void noStaticMessageBoxCalls();
    void modifiedFlagWrittenByItsOwnerOnly();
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

// The window title follows the modified flag through the signal of its owner;
// a direct assignment elsewhere would leave the title behind.
void TstSourceRules::modifiedFlagWrittenByItsOwnerOnly()
{
    const QString root = qEnvironmentVariable("KVX_SOURCE_DIR");
    QVERIFY2(!root.isEmpty(), "KVX_SOURCE_DIR not set");
    const QString owner = QDir(root).filePath(QStringLiteral("core/kvxdocumentmodified.cpp"));
    QVERIFY(QFile::exists(owner));
    const QRegularExpression assignment(
        QStringLiteral("\\bg_documentModified\\s*(=(?!=)|\\|=|&=|\\^=)"));
    QStringList offenders;
    int files = 0;
    for (const QString &folder :
         { QStringLiteral("app"), QStringLiteral("core"), QStringLiteral("document"),
           QStringLiteral("widgets"), QStringLiteral("mainwindow"), QStringLiteral("editor"),
           QStringLiteral("images"), QStringLiteral("printout"), QStringLiteral("lists"),
           QStringLiteral("script"), QStringLiteral("exchange"), QStringLiteral("platform"),
           QStringLiteral("tools"), QStringLiteral("tests"), QStringLiteral("bench") }) {
        QDirIterator it(root + QLatin1Char('/') + folder,
                        { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).canonicalFilePath() == QFileInfo(owner).canonicalFilePath())
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            const QString text = QString::fromUtf8(file.readAll());
            int line = 1;
            for (const QString &l : text.split(QLatin1Char('\n'))) {
                if (assignment.match(l).hasMatch())
                    offenders << QStringLiteral("%1:%2").arg(path).arg(line);
                ++line;
            }
        }
    }
    QVERIFY(files > 0);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TstSourceRules)
#include "tst_sourcerules.moc"
