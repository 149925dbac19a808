// The installed album layouts for viewing: each writes its page into the
// temporary folder, with the report's photo and its texts, and hands it to the
// default browser; a layout with a syntax error is one error of the run.
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "platform/kvxopener.h"
#include "script/kvxscriptenv.h"
#include "tests/common/documentfixture.h"
#include "tests/common/filledreport.h"
#include "tests/common/testmain.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TstAlbumScripts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layoutShowsThePhoto_data();
    void layoutShowsThePhoto();
    void brokenLayoutIsOneError();

private:
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
    QList<QUrl> m_opened;
    KVXOpener::Recorder m_previousOpener;
};

void TstAlbumScripts::init()
{
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("album.wj2")));
    QCOMPARE(KvxTest::filledReports(m_document, *m_dir, { 11, 12 }).size(), 2);
    m_opened.clear();
    m_previousOpener = KVXOpener::setRecorder([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

void TstAlbumScripts::cleanup()
{
    KVXOpener::setRecorder(m_previousOpener);
    kvxHooks().scriptFolder.clear();
    KvxTest::closeDocument(m_dir, m_document);
    delete m_messages;
    m_messages = nullptr;
}

void TstAlbumScripts::layoutShowsThePhoto_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("reportNamed");
    QTest::newRow("Foto-Tabelle mit Texten") << 0 << true;
    QTest::newRow("Foto-Spalte mit Texten") << 1 << true;
    QTest::newRow("Foto-Spalte nur mit Foto-Kommentaren") << 2 << false;
}

void TstAlbumScripts::layoutShowsThePhoto()
{
    QFETCH(int, layout);
    QFETCH(bool, reportNamed);
    QStringList errors;
    KVXScriptEnv env;
    connect(&env, &KVXScriptEnv::scriptErrorOccured, this,
            [&errors](const QString &file, int line, const QString &message) {
                errors << QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message);
            });
    QVERIFY(env.runPhotoAlbum(m_document, layout));
    QCOMPARE(errors, QStringList());
    QCOMPARE(m_opened.size(), 1);
    const QString page = m_opened.first().toLocalFile();
    QVERIFY2(page.endsWith(QLatin1String(".html")), qPrintable(page));
    QFile file(page);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromLatin1(file.readAll());

    // Exactly the one photo of the document, a picture that loads.
    const QRegularExpression img(QStringLiteral("<img src=\"file://([^\"]+)\""));
    QRegularExpressionMatchIterator it = img.globalMatch(html);
    QVERIFY(it.hasNext());
    const QString picture = it.next().captured(1);
    QVERIFY(!it.hasNext());
    QVERIFY2(!QImage(picture).isNull(), qPrintable(picture));
    QVERIFY(html.contains(QLatin1String("von Westen")));
    QCOMPARE(html.contains(QLatin1String("Bericht 012 vom 05.03.2026")), reportNamed);
    // Markup and umlauts of the texts arrive as text.
    QVERIFY(!html.contains(QRegularExpression(QStringLiteral("[^\\x09\\x0a\\x0d\\x20-\\x7e]"))));
}

void TstAlbumScripts::brokenLayoutIsOneError()
{
    QTemporaryDir scripts;
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../Scripts/common.js"),
                scripts.filePath(QStringLiteral("common.js")));
    QFile broken(scripts.filePath(QStringLiteral("photoalbum.js")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("albumShow(\"column\";\n");
    broken.close();
    kvxHooks().scriptFolder = scripts.path();
    QStringList errors;
    KVXScriptEnv env;
    connect(&env, &KVXScriptEnv::scriptErrorOccured, this,
            [&errors](const QString &file, int, const QString &) { errors << file; });
    QVERIFY(env.runPhotoAlbum(m_document, 1));
    QCOMPARE(errors, QStringList { scripts.filePath(QStringLiteral("photoalbum.js")) });
    QVERIFY(m_opened.isEmpty());
}

KVX_TEST_MAIN(TstAlbumScripts, KvxTest::PrintApp)
#include "tst_albumscripts.moc"
