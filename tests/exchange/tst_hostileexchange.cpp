// Files and servers of "another PC" that try to make the program store what
// its dialogs never would, run what the user never chose, or wait for ever:
// each ends soon with a message, and the settings and the document stay as
// they were.
#include "core/cwjsettings.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "exchange/kvxcompleterexchange.h"
#include "exchange/kvxexchangesettingsdialog.h"
#include "platform/kvxftp.h"
#include "platform/kvxopener.h"
#include "platform/kvxsecretstore.h"
#include "script/kvxphotoalbumuploaddialog.h"
#include "tests/common/cputime.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "tests/common/whenmodal.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

QMap<QString, QString> settingsDump(bool withUploadDialog = true)
{
    CWjSettings settings;
    QMap<QString, QString> values;
    for (const QString &key : settings.allKeys()) {
        if (!withUploadDialog && key.startsWith(QLatin1String("PhotoAlbumUploadDialog/")))
            continue;
        values.insert(key, settings.value(key).toString());
    }
    return values;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// An FTP server that answers just enough for the album upload, and in one
// place keeps the client waiting: each of its lines or bytes would re-arm an
// idle time-out.
class StallingFtp : public QTcpServer
{
public:
    enum Stall { Greeting, StoreNeverEnds, ListTrickles };

    explicit StallingFtp(Stall stall)
        : m_stall(stall)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *control = nextPendingConnection();
            if (m_stall == Greeting) {
                repeat(control, "120 Service ready in a minute\r\n");
                return;
            }
            control->write("220 Bereit\r\n");
            connect(control, &QTcpSocket::readyRead, control,
                    [this, control] { onCommand(control); });
        });
        connect(&m_data, &QTcpServer::newConnection, this, [this] {
            m_dataSocket = m_data.nextPendingConnection();
            serveData();
        });
    }

private:
    // Sends the text every 200 ms for as long as the socket lives.
    static void repeat(QTcpSocket *socket, const QByteArray &text)
    {
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, text] { socket->write(text); });
        socket->write(text);
        timer->start(200);
    }

    void onCommand(QTcpSocket *control)
    {
        while (control->canReadLine()) {
            const QByteArray line = control->readLine().trimmed();
            const QByteArray verb = line.split(' ').value(0).toUpper();
            if (verb == "USER")
                control->write("331 Passwort\r\n");
            else if (verb == "PASS")
                control->write("230 Angemeldet\r\n");
            else if (verb == "EPSV") {
                if (!m_data.isListening())
                    m_data.listen(QHostAddress::LocalHost);
                control->write(QByteArray("229 Passiv (|||")
                               + QByteArray::number(m_data.serverPort()) + "|)\r\n");
            } else if (verb == "MLSD" || verb == "LIST") {
                control->write("150 Liste folgt\r\n");
                m_control = control;
                m_listAsked = true;
                serveData();
            } else if (verb == "STOR") {
                if (m_stall == StoreNeverEnds)
                    repeat(control, "150 Daten kommen an\r\n");
                else
                    control->write("150 Daten\r\n");
            } else {
                control->write("200 OK\r\n");
            }
        }
    }

    void serveData()
    {
        if (!m_dataSocket || !m_listAsked)
            return;
        QTcpSocket *data = m_dataSocket;
        m_dataSocket = nullptr;
        m_listAsked = false;
        if (m_stall == ListTrickles) {
            repeat(data, "t");
            return;
        }
        data->write("type=dir; anderes\r\n");
        data->disconnectFromHost();
        if (m_control)
            m_control->write("226 Fertig\r\n");
    }

    Stall m_stall;
    QTcpServer m_data;
    QPointer<QTcpSocket> m_dataSocket;
    QPointer<QTcpSocket> m_control;
    bool m_listAsked = false;
};

// Elements nested inside one another, with a text on every level or none.
QByteArray nestedXml(int levels, bool withText)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><German>";
    for (int i = 0; i < levels; ++i)
        xml += withText ? "<a>x" : "<a>";
    for (int i = 0; i < levels; ++i)
        xml += "</a>";
    return xml + "</German></Settings>\n";
}

QByteArray flatXml(int keys)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><German>";
    for (int i = 0; i < keys; ++i)
        xml += "<k" + QByteArray::number(i) + ">x</k" + QByteArray::number(i) + ">";
    return xml + "</German></Settings>\n";
}

} // namespace

class TstHostileExchange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hostileInputEndsSoon_data();
    void hostileInputEndsSoon();
    void exportWritesOnlyWhatReadersTake();
    void exportOverTheSizeLimitWritesNothing();

private:
    void readHarmless(const QString &kind);
    // Each returns the texts of the boxes it caused.
    void loadSettingsFile(const QByteArray &content, bool loads);
    void syncSuggestions(const QByteArray &content);
    void uploadAlbum(StallingFtp::Stall stall);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    QStringList m_boxes;
};

void TstHostileExchange::initTestCase()
{
    // Short bounds, so that the table runs quickly; the rows prove the
    // bounds hold however the server keeps the line busy. The server speaks
    // every 200 ms, well inside the idle bound, so the whole-command bound
    // is the one that ends each run.
    KVXFtp::setDefaultTimeouts(1000, 1500);
    KVXMessage::setResponder([this](const KVXMessage::Request &request) {
        m_boxes << request.text;
        return request.icon == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
    KVXOpener::setRecorder([](const QUrl &) { return true; });
    KVXSecretStore::setBackend(
        KVXSecretStore::Backend { [](const QString &, QString *value) {
                                     value->clear();
                                     return true;
                                 },
                                  [](const QString &, const QString &) { return true; },
                                  [](const QString &) { return true; } });
}

void TstHostileExchange::init()
{
    CWjSettings settings;
    settings.clear();
    // A used account: what the user chose stays.
    settings.setValue(QStringLiteral("language"), 42);
    settings.setValue(WjKey::NumberOfBackups, 6);
    settings.setValue(QStringLiteral("completer_42/Bericht/Wetter/values/1/centry"),
                      QStringLiteral("sonnig"));
    settings.setValue(QStringLiteral("completer_42/Bericht/Wetter/values/size"), 1);
    settings.sync();
    m_boxes.clear();
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("bau.wj2")));
}

void TstHostileExchange::cleanup()
{
    KvxTest::closeDocument(m_dir, m_document);
}

void TstHostileExchange::hostileInputEndsSoon_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("stall");
    QTest::addColumn<QString>("message");

    const QByteArray fonts = "Arial, 10,-1,5,75,0,0,0,0,0\nArial,17,-1,5,75,0,0,0,0,0\n"
                             "Arial,9,-1,5,50,0,0,0,0,0\nArial, 7,-1,5,50,0,0,0,0,0\n";
    auto sxf = [](const char *name, const QByteArray &content, const char *message) {
        QTest::newRow(name) << "sxf" << content << 0 << QString::fromUtf8(message);
    };
    sxf("2^31 backup generations", "$KVX$NumberOfBackups\n2147483647\n",
        "file/NumberOfBackups = 2147483647 (erlaubt: 0 bis 25)");
    sxf("negative backups", "$KVX$NumberOfBackups\n-1\n", "file/NumberOfBackups = -1");
    sxf("photo size of 0", "$KVX$ImageSize\n0\n", "foto/imagesize = 0 (erlaubt: 300 bis 5000)");
    sxf("file size warning not a number", "$KVX$FileSize4Warning\nviel\n", "file/FileSize = viel");
    sxf("sketch of a million pixels", "$KVX$SketchSize\n1000000\n600\n", "sketch/width");
    sxf("margin of half a metre", "$KVX$PrintSettings\n" + fonts + "20\n15\n10\n500\n",
        "Printout/Bottom Margin = 500 (erlaubt: 0 bis 70)");
    sxf("font of 100000 points",
        "$KVX$PrintSettings\nArial,100000,-1,5,75,0,0,0,0,0\n"
        "Arial,17,-1,5,75,0,0,0,0,0\nArial,9,-1,5,50,0,0,0,0,0\nArial, 7,-1,5,50,0,0,0,0,0\n"
        "20\n15\n10\n15\n",
        "Printout/Kopfzeile");
    sxf("column of 2^31 pixels", "$KVX$TOK_Company1Columnwidths\n120 2147483647 \n",
        "Geometries/ProjectData/Company1ColumnWidths");
    sxf("suggestion list of 2^31 entries",
        "$KVX$CompleterTexts\ncompleter_42/Bericht/Wetter/values/size\nint\n2147483647\n"
        "$KVX$CompleterTextsEnd\n",
        "completer_42/Bericht/Wetter/values/size = 2147483647");
    sxf("suggestion entry 2000000000",
        "$KVX$CompleterTexts\ncompleter_42/Bericht/Wetter/values/2000000000/centry\nQString\n"
        "x\n$KVX$StringEnd\n$KVX$CompleterTextsEnd\n",
        "completer_42/Bericht/Wetter/values/2000000000/centry");
    sxf("language no one offers", "$KVX$Language\n0\n", "language = 0");
    sxf("own album script and host",
        "$KVX$TOK_PhotoalbumUploadSettings\n3\n/tmp/fremd.js\nftp.fremd.example\n\n\n",
        "PhotoAlbumUploadDialog/Layout-Index\nPhotoAlbumUploadDialog/Layout\n"
        "PhotoAlbumUploadDialog/Host");
    sxf("album layout 99", "$KVX$TOK_PhotoalbumUploadSettings\n99\n\n\n\n\n",
        "PhotoAlbumUploadDialog/Layout-Index = 99 (erlaubt: 0 bis 3)");
    sxf("fonts x and y beside good margins",
        "$KVX$PrintSettings\nx\ny\nArial,9,-1,5,50,0,0,0,0,0\nArial, 7,-1,5,50,0,0,0,0,0\n"
        "20\n15\n10\n15\n",
        "Printout/Kopfzeile = x (keine Schriftangabe");
    sxf("font the parser takes but the program never writes",
        "$KVX$PrintSettings\nArial, 10,-1,5,75,0,0,0,0,0\nArial,17\n"
        "Arial,9,-1,5,50,0,0,0,0\nArial, 7,-1,5,50,0,0,0,0,0\n20\n15\n10\n15\n",
        "Printout/Überschriften = Arial,17 (keine Schriftangabe");
    sxf("suggestion text of 1001 characters",
        "$KVX$CompleterTexts\ncompleter_42/Bericht/Wetter/values/2/centry\nQString\n"
            + QByteArray(1001, 'x') + "\n$KVX$StringEnd\n$KVX$CompleterTextsEnd\n",
        "completer_42/Bericht/Wetter/values/2/centry (1001 Zeichen; erlaubt: höchstens 1000)");

    // Files refused whole: nothing of them is stored.
    auto refusedSxf = [](const char *name, const QByteArray &content, const char *message) {
        QTest::newRow(name) << "sxf refused" << content << 0 << QString::fromUtf8(message);
    };
    refusedSxf("52 MB suggestion text",
               "$KVX$CompleterTexts\ncompleter_42/Bericht/Wetter/values/2/centry\nQString\n"
                   + QByteArray(52 * 1000 * 1000, 'x')
                   + "\n$KVX$StringEnd\n$KVX$CompleterTextsEnd\n",
               "größer als 8 MiB");
    QByteArray records = "$KVX$CompleterTexts\n";
    for (int i = 0; i < 200000; ++i)
        records += "completer_42/T\nbool\n1\n";
    refusedSxf("200,000 suggestion records", records + "$KVX$CompleterTextsEnd\n",
               "mehr als 100000 Vorschlagstexte");
    QByteArray noise(5 * 1000 * 1000, Qt::Uninitialized);
    QRandomGenerator random(4711);
    for (char &byte : noise)
        byte = char(random.bounded(256));
    refusedSxf("5 MB of random bytes", noise, "ist keine Einstellungsdatei.");

    auto xml = [](const char *name, const QByteArray &content, const char *message) {
        QTest::newRow(name) << "xml" << content << 0 << QString::fromUtf8(message);
    };
    xml("10,000 nested elements", nestedXml(10000, false), "Mehr als 16 Ebenen");
    xml("4,000 nested levels with texts", nestedXml(4000, true), "Mehr als 16 Ebenen");
    xml("300,000 keys", flatXml(300000), "Mehr als 100000 Einträge");

    auto ftp = [](const char *name, StallingFtp::Stall stall, const char *message) {
        QTest::newRow(name) << "ftp" << QByteArray() << int(stall) << QString::fromUtf8(message);
    };
    // Preliminary replies gain no time: the idle bound ends these two; a
    // trickle of data does, up to the command's bound.
    ftp("server ready in a minute, again and again", StallingFtp::Greeting,
        "Zeitüberschreitung: Der FTP-Server antwortet nicht.");
    ftp("150 after STOR and never 226", StallingFtp::StoreNeverEnds,
        "Zeitüberschreitung: Der FTP-Server antwortet nicht.");
    ftp("listing trickles a byte at a time", StallingFtp::ListTrickles,
        "Zeitüberschreitung: Der FTP-Server hat nicht in");
}

void TstHostileExchange::hostileInputEndsSoon()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(int, stall);
    QFETCH(QString, message);

    const QString documentPath = m_dir->filePath(QStringLiteral("bau.wj2"));
    const QByteArray documentBefore = KvxTest::fileHash(documentPath);
    const bool upload = kind == QLatin1String("ftp");
    // Hostile input is refused after a look at it, not worked through: it
    // costs about the processor time of harmless input of its kind, measured
    // here under the same load (waiting for a stalling server costs none).
    qint64 harmless = 0;
    if (!upload) {
        const KvxTest::CpuTimer cpu;
        readHarmless(kind);
        harmless = cpu.elapsed();
        m_boxes.clear();
    }
    // The upload dialog stores what the user typed into it; nothing else.
    const QMap<QString, QString> settingsBefore = settingsDump(!upload);

    const KvxTest::CpuTimer cpu;
    if (kind.startsWith(QLatin1String("sxf")))
        loadSettingsFile(content, kind == QLatin1String("sxf"));
    else if (kind == QLatin1String("xml"))
        syncSuggestions(content);
    else
        uploadAlbum(static_cast<StallingFtp::Stall>(stall));
    const qint64 used = cpu.elapsed();
    // The fixed allowance covers what refusing costs beyond a harmless
    // file: a reader stops at its limit, after reading up to it.
    QVERIFY2(used <= 20 * harmless + 2000 * KvxTest::SanitizerSlowdown,
             qPrintable(QStringLiteral("%1 ms, harmless input %2 ms").arg(used).arg(harmless)));

    const QString all = m_boxes.join(QStringLiteral("\n---\n"));
    QVERIFY2(all.contains(message), qPrintable(all.left(2000)));
    QCOMPARE(settingsDump(!upload), settingsBefore);
    QCOMPARE(KvxTest::fileHash(documentPath), documentBefore);
}

// What is stored here may have come from anywhere (a settings file, an
// older exchange): the exchange file written from it is one every reader
// takes, without the keys a reader would refuse.
void TstHostileExchange::exportWritesOnlyWhatReadersTake()
{
    CWjSettings settings;
    QString deep = QStringLiteral("completer_42");
    for (int level = 0; level < KVXCompleterExchange::MaxDepth + 2; ++level)
        deep += QStringLiteral("/e%1").arg(level);
    settings.setValue(deep, QStringLiteral("tief"));
    settings.setValue(QStringLiteral("completer_42/Bericht/Lang/values/1/centry"),
                      QString(KVXCompleterExchange::MaxTextLength + 1, QLatin1Char('x')));
    settings.setValue(QStringLiteral("completer_42/Bericht/Weit/values/20000/centry"),
                      QStringLiteral("weit"));
    settings.sync();

    QTemporaryDir appFolder;
    QVERIFY(KVXCompleterExchange::exportTexts(appFolder.path()));
    QFile file(KVXCompleterExchange::fileName(appFolder.path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QSettings::SettingsMap map;
    const KVXError read = readXmlSettings(file, map);
    QVERIFY2(read.isOk(), qPrintable(read.userText()));
    QVERIFY(map.contains(QStringLiteral("German/Bericht/Wetter/values/1/centry")));
    for (const QString &key : map.keys()) {
        QVERIFY2(!key.contains(QLatin1String("/e0/")), qPrintable(key));
        QVERIFY2(!key.startsWith(QLatin1String("German/Bericht/Lang/")), qPrintable(key));
        QVERIFY2(!key.startsWith(QLatin1String("German/Bericht/Weit/")), qPrintable(key));
    }
    QCOMPARE(m_boxes, QStringList());
}

// A file over 8 MiB every PC would refuse at each open and save: the one
// there stays as it was.
void TstHostileExchange::exportOverTheSizeLimitWritesNothing()
{
    CWjSettings settings;
    const QString text(KVXCompleterExchange::MaxTextLength, QLatin1Char('t'));
    const int entries = int(KVXCompleterExchange::MaxFileSize / text.size()) + 100;
    settings.beginGroup(QStringLiteral("completer_42/Bericht/Viel"));
    settings.beginWriteArray(QStringLiteral("values"));
    for (int i = 0; i < entries; ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("centry"), text);
    }
    settings.endArray();
    settings.endGroup();
    settings.sync();

    QTemporaryDir appFolder;
    const QString path = KVXCompleterExchange::fileName(appFolder.path());
    QVERIFY(writeBytes(path, "<?xml version=\"1.0\"?><Settings/>"));
    QVERIFY(!KVXCompleterExchange::exportTexts(appFolder.path()));
    QCOMPARE(fileBytes(path), QByteArray("<?xml version=\"1.0\"?><Settings/>"));
}

// Input of the kind that changes nothing: the settings file names the
// number of backups already set, the suggestion file holds no text.
void TstHostileExchange::readHarmless(const QString &kind)
{
    if (kind.startsWith(QLatin1String("sxf"))) {
        const QString path = m_dir->filePath(QStringLiteral("harmlos.sxf"));
        QVERIFY(writeBytes(path, "$KVX$NumberOfBackups\n6\n"));
        KVXExchangeSettingsDialog dialog;
        QVERIFY(dialog.readSettingsFrom(path, false));
    } else {
        QTemporaryDir appFolder;
        const QString path = KVXCompleterExchange::fileName(appFolder.path());
        QVERIFY(writeBytes(path, nestedXml(2, false)));
        KVX_VERIFY_OK(KVXCompleterExchange::sync(appFolder.path()));
        // Forgets the exchange again: a hostile file written within the
        // same tick of the file clock would otherwise look already taken.
        QVERIFY(KVXCompleterExchange::removeFile(appFolder.path()));
    }
}

void TstHostileExchange::loadSettingsFile(const QByteArray &content, bool loads)
{
    const QString path = m_dir->filePath(QStringLiteral("fremd.sxf"));
    QVERIFY(writeBytes(path, content));
    KVXExchangeSettingsDialog dialog;
    // A file refused whole is no success: the dialog stays open.
    QCOMPARE(dialog.readSettingsFrom(path, false), loads);
    // All that was left out, or why the file was refused, in one message.
    QCOMPARE(m_boxes.size(), 1);
}

void TstHostileExchange::syncSuggestions(const QByteArray &content)
{
    QTemporaryDir appFolder;
    const QString path = KVXCompleterExchange::fileName(appFolder.path());
    QVERIFY(writeBytes(path, content));
    const KVXError error = KVXCompleterExchange::sync(appFolder.path());
    QVERIFY(error.isError());
    // The caller shows the text; the exchange itself shows nothing.
    QVERIFY(m_boxes.isEmpty());
    m_boxes << error.userText();
    // The file is left for its writer; nothing of it came back.
    QCOMPARE(fileBytes(path), content);
}

void TstHostileExchange::uploadAlbum(StallingFtp::Stall stall)
{
    StallingFtp server(stall);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const int report = m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    KVXPhotoAlbumUploadDialog dialog(nullptr, m_document, { report });
    bool started = false;
    KvxTest::whenModal<KVXPhotoAlbumUploadDialog>([&](KVXPhotoAlbumUploadDialog *shown) {
        shown->findChild<QLineEdit *>(QStringLiteral("host_"))
            ->setText(QStringLiteral("ftp://127.0.0.1:%1").arg(server.serverPort()));
        shown->findChild<QLineEdit *>(QStringLiteral("userID_"))->setText(QStringLiteral("bau"));
        shown->findChild<QLineEdit *>(QStringLiteral("password_"))->setText(QStringLiteral("pw"));
        shown->findChild<QLineEdit *>(QStringLiteral("filename_"))
            ->setText(QStringLiteral("fotos.html"));
        shown->findChild<QPushButton *>(QStringLiteral("upload_"))->click();
        started = true;
    });
    // The run ends with the dialog idle again: then it is closed. The bounds
    // set here are a second or two and the program's own start at half a
    // minute: a run still going after 20 seconds kept to neither, and is
    // cut off as a failure however busy the machine.
    QTimer idle;
    QElapsedTimer runTime;
    runTime.start();
    bool cutOff = false;
    connect(&idle, &QTimer::timeout, &dialog, [&] {
        if (!started || QApplication::activeModalWidget() != &dialog)
            return;
        cutOff = dialog.isUploading() && runTime.elapsed() > 20000;
        if (!dialog.isUploading() || cutOff)
            dialog.reject();
    });
    idle.start(50);
    dialog.exec();
    QVERIFY(started);
    QVERIFY2(!cutOff, "the upload outlived every bound of the program");
    QVERIFY(!dialog.isUploading());
    QVERIFY(m_boxes.contains(QStringLiteral("Hochladen fehlgeschlagen.")));
}

KVX_TEST_MAIN(TstHostileExchange, KvxTest::DocumentApp)
#include "tst_hostileexchange.moc"
