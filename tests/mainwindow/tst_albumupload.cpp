// "Fotoalbum hochladen" against a real FTP server on 127.0.0.1: the installed
// upload layouts build the album, the dialog walks and makes the target
// folders after one question, puts the pages and the pictures, and ends with
// the album's web address; refusals, a wrong password and a name taken by a
// folder end the run without a put. The password is kept in the keyring only.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "mainwindow/kvxmainwindow.h"
#include "platform/kvxftp.h"
#include "platform/kvxopener.h"
#include "platform/kvxsecretstore.h"
#include "script/kvxftphandler.h"
#include "script/kvxphotoalbumuploaddialog.h"
#include "tests/common/documentfixture.h"
#include "tests/common/ftpserver.h"
#include "tests/common/testservices.h"
#include "tests/common/verifyok.h"
#include "tests/common/whenmodal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Every file below the folder, relative to it, folders with a trailing slash.
QStringList tree(const QString &root)
{
    // The iterator does not follow links, so a link to a folder is listed as one entry and its
    // contents are left out. Hidden entries are included so that a stray dot file on the server
    // would show up in the comparison.
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries << QDir(root).relativeFilePath(path)
                + (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
    }
    // QDirIterator promises no order, so the list is sorted here. Whoever compares with it has to
    // sort the expected list as well.
    entries.sort();
    return entries;
}

// A file that cannot be opened gives the same empty array as an empty file. Where it matters that
// the file exists, check that separately with tree() or QFile::exists().
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Notes when the widget was last painted and the longest time between two
// paints.
class PaintWatch : public QObject
{
public:
    // The filter sits on this one widget, so paints of its child widgets are not counted. The
    // clock starts here, which makes the wait for the first paint the first gap. Time after the
    // last paint is not part of any gap.
    explicit PaintWatch(QWidget *widget)
    {
        widget->installEventFilter(this);
        m_since.start();
    }
    qint64 longestGap() const { return m_longest; }
    int paints() const { return m_paints; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++m_paints;
            // restart() returns the milliseconds since the previous paint and starts counting
            // anew. Paints 20, 45 and 400 ms after the start give gaps of 20, 25 and 355, so the
            // longest is 355.
            m_longest = qMax(m_longest, m_since.restart());
        }
        // Only watches: returning true would swallow the event and the widget would not be
        // painted.
        return false;
    }

private:
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    int m_paints = 0;
};

} // namespace

// QtTest calls init() before and cleanup() after each test row, also after a failed one. Most of
// the state lives in members for that reason: a check that fails returns from the test at once,
// and cleanup() still closes the document and drops the test's own server.
class TstAlbumUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void albumReachesTheServerThroughTheWindow();
    void targetNames_data();
    void targetNames();
    void missingInputIsNamedInOrder_data();
    void missingInputIsNamedInOrder();
    void wrongPasswordStoresNothing();
    void existingAlbumKeptOnNo();
    void albumNameTakenByAFolder();
    void pictureFolderBehindALink();
    void progressStopsAtTheWholeAlbum();
    void passwordLivesInTheKeyring();
    void beendenDuringARunAsksAndStops();
    void endDuringTheQuestionIsToldAfterIt_data();
    void endDuringTheQuestionIsToldAfterIt();
    void floodingServerKeepsTheWindowPainting_data();
    void floodingServerKeepsTheWindowPainting();
    void failureDuringARealQuestionIsToldOnceAfterIt_data();
    void failureDuringARealQuestionIsToldOnceAfterIt();
    void closeBoxDuringARunAsks_data();
    void closeBoxDuringARunAsks();
    void cutFilesAreAFailure_data();
    void cutFilesAreAFailure();

private:
    // A copy, in the test's folder, of a document with that many photos on
    // its first report, made once per count; large photos are noise that no
    // picture format packs below some hundred kilobytes.
    QString makeDocument(int photos, bool large = false);
    // Static because the lambda in makeDocument() calls it with nothing but its own captures. An
    // empty string returned means that a step failed.
    static QString writeDocument(const QString &path, int photos, bool large);
    // Fills the form and presses "Hochladen"; the run goes on in the
    // dialog's event loop.
    void fill(KVXPhotoAlbumUploadDialog *dialog, const QString &host, const QString &password,
              const QString &target, int perPage = -1);
    // Runs the dialog on the open document until it closes or is idle again.
    int runDialog(const QString &host, const QString &password, const QString &target,
                  int perPage = -1, bool remember = false);
    QStringList texts() const;
    const QList<KVXMessage::Request> &boxes() const { return m_messages->requests(); }
    QString serverUrl() const;

    // One server for the whole run, its root emptied before each test; a
    // test that needs a server started otherwise starts its own.
    std::unique_ptr<KvxFtpServer> m_sharedServer;
    std::unique_ptr<KvxFtpServer> m_ownServer;
    // Points to the server the current test talks to and owns nothing. init() sets it to the
    // shared server; a test that starts its own has to redirect it, because serverUrl() and the
    // checks on the root folder go through it.
    KvxFtpServer *m_server = nullptr;
    // New for each test. It holds the document's file, so it is deleted only after the document
    // has been closed.
    QTemporaryDir *m_dir = nullptr;
    // Created by the tests that drive the dialog directly, closed and deleted in cleanup(). It
    // stays null in the test that goes through the main window, which opens a document of its own.
    KVXDocument *m_document = nullptr;
    // Answers Ok, and Yes to a question, unless a test queues another answer.
    std::unique_ptr<KVXMessage::Recorder> m_messages;
    QList<QUrl> m_opened;
    // Taken from the line edit of the success dialog. Still empty after a run means that this
    // dialog never came up.
    QString m_successUrl;
    QMap<QString, QString> m_keyring;
    // When false, the test keyring reports failure on reading, writing and removing, and a write
    // leaves nothing in the map.
    bool m_keyringWorks = true;
    // Looks at the dialog of runDialog once it is built.
    std::function<void(KVXPhotoAlbumUploadDialog *)> m_watch;
};

void TstAlbumUpload::initTestCase()
{
    m_sharedServer = std::make_unique<KvxFtpServer>();
    QVERIFY(m_sharedServer->start());
    // Returning true reports the address as opened, so no browser starts and the tests can compare
    // what would have been shown.
    KVXOpener::setRecorder([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
    // The callbacks look at the members at the time of each call. A test may therefore clear the
    // map or switch the flag halfway through without installing the backend again.
    KVXSecretStore::setBackend(
        KVXSecretStore::Backend { [this](const QString &key, QString *value) {
                                     *value = m_keyring.value(key);
                                     return m_keyringWorks;
                                 },
                                  [this](const QString &key, const QString &value) {
                                      if (m_keyringWorks)
                                          m_keyring.insert(key, value);
                                      return m_keyringWorks;
                                  },
                                  [this](const QString &key) {
                                      m_keyring.remove(key);
                                      return m_keyringWorks;
                                  } });
}

void TstAlbumUpload::init()
{
    // The dialog fills its form from the settings, so a host, user or layout left by one test
    // would change the next.
    QSettings().clear();
    m_server = m_sharedServer.get();
    QDir root(m_server->root());
    for (const QFileInfo &entry : root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                     | QDir::Hidden | QDir::System)) {
        // isDir() follows links and is true for a link to a folder. Such a link is removed like a
        // file, since clearing it recursively could reach into the folder it points to. The System
        // filter above also brings in links whose target is gone.
        if (entry.isDir() && !entry.isSymLink())
            QVERIFY(QDir(entry.filePath()).removeRecursively());
        else
            QVERIFY(QFile::remove(entry.filePath()));
    }
    // The running server keeps serving this folder, so only its contents may go. One test removes
    // the root itself and makes it again; this catches a root that did not come back.
    QVERIFY(QFileInfo(m_server->root()).isDir());
    m_dir = new QTemporaryDir;
    m_messages = std::make_unique<KVXMessage::Recorder>();
    m_opened.clear();
    m_successUrl.clear();
    m_keyring.clear();
    m_keyringWorks = true;
    m_watch = nullptr;
    // The inner call installs an empty backend and returns the one in place, which the outer call
    // puts back. The callbacks from initTestCase() thus stay in use.
    KVXSecretStore::setBackend(KVXSecretStore::setBackend({})); // forgets what was kept
}

void TstAlbumUpload::cleanup()
{
    // The order matters: the document is closed while its file still exists, then the folder goes,
    // and m_server is cleared before the server it may point to is destroyed.
    if (m_document) {
        KvxTest::shown(m_document->close());
        delete m_document;
        m_document = nullptr;
    }
    delete m_dir;
    m_dir = nullptr;
    m_server = nullptr;
    m_ownServer.reset();
    m_messages.reset();
    // These defaults hold for the whole process. The flooding and cutting tests lower them, and
    // without this line the tests after them would run with the short limits.
    KVXFtp::setDefaultTimeouts(30000, 120000);
}

QString TstAlbumUpload::serverUrl() const
{
    // Without a scheme, because the same text serves as the host typed into the form and as the
    // middle part of the expected http address. The album's address therefore carries the FTP
    // server's port too.
    return QStringLiteral("127.0.0.1:%1").arg(m_server->port());
}

QString TstAlbumUpload::makeDocument(int photos, bool large)
{
    // The second argument is the name under which the finished document is kept for reuse, so it
    // has to contain everything that changes the contents: two small photos are "album2", two
    // large ones "album2large". A new parameter of writeDocument() belongs in it as well.
    return KvxTest::copyOfDocument(
        m_dir->filePath(QStringLiteral("album.wj2")),
        QStringLiteral("album%1%2").arg(photos).arg(large ? QStringLiteral("large") : QString()),
        [photos, large](const QString &path) { return writeDocument(path, photos, large); });
}

QString TstAlbumUpload::writeDocument(const QString &path, int photos, bool large)
{
    KVXDocument document;
    if (KvxTest::shown(document.newDocument()))
        return QString();
    const int entryId = document.modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    for (int i = 0; i < photos; ++i) {
        QPixmap pixmap(64, 48);
        // The hue moves on by 40 degrees per photo and wraps at 360, so photo 9 has the colour of
        // photo 0 again. The number drawn on it keeps the two pictures different.
        pixmap.fill(QColor::fromHsv(i * 40 % 360, 200, 200));
        // The painter is a temporary that ends with this statement. Nothing is painting on the
        // pixmap any more when it is replaced or handed to the document below.
        QPainter(&pixmap).drawText(10, 30, QString::number(i));
        if (large) {
            QImage noise(640, 480, QImage::Format_RGB32);
            // A fixed start value per photo: the photos differ from each other, yet every run
            // produces the same pixels.
            quint32 seed = 7u + quint32(i);
            for (int y = 0; y < noise.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
                for (int x = 0; x < noise.width(); ++x) {
                    // The unsigned product wraps at 32 bits, which C++ defines, so this is a plain
                    // pseudo-random sequence.
                    seed = seed * 1664525u + 1013904223u;
                    // The shift drops the eight lowest bits, the least random ones of such a
                    // sequence, and leaves 24 bits for red, green and blue. The top byte is set to
                    // fully opaque.
                    line[x] = 0xff000000u | (seed >> 8);
                }
            }
            pixmap = QPixmap::fromImage(noise);
        }
        const int imageId = KvxTest::shownValue(document.createImageFromPixmap(pixmap));
        // Spread over the categories: the album takes every one of them.
        const QString caption = QStringLiteral("Foto %1").arg(i);
        const QDate day(2024, 5, 6);
        // One photo lands in the first category only, two in the first and second, and three or
        // more reach all three kinds used here.
        if (i % 3 == 0)
            KvxTest::shownValue(document.appendEntryPhoto1(entryId, day, caption, imageId));
        else if (i % 3 == 1)
            KvxTest::shownValue(document.appendEntryPhoto2(entryId, day, caption, imageId));
        else
            KvxTest::shownValue(document.appendEntryPhoto5(entryId, day, caption, imageId));
    }
    // Submits what was appended to the three photo models before the document is saved. A model
    // that refuses makes the whole document count as failed.
    for (KVXSqlTableModel *model :
         { document.modelEntryPhoto1(entryId), document.modelEntryPhoto2(entryId),
           document.modelEntryPhoto5(entryId) }) {
        if (!model->submitAll())
            return QString();
    }
    // The second call runs only if the first reported no error, so a document that could not be
    // saved is not closed here and the caller gets an empty path.
    if (KvxTest::shown(document.save(path)) || KvxTest::shown(document.close()))
        return QString();
    return path;
}

void TstAlbumUpload::fill(KVXPhotoAlbumUploadDialog *dialog, const QString &host,
                          const QString &password, const QString &target, int perPage)
{
    // The widgets are looked up by object name. These names are a contract with the dialog's form:
    // findChild() returns null for a renamed widget and the test would crash on it.
    dialog->findChild<QLineEdit *>(QStringLiteral("host_"))->setText(host);
    dialog->findChild<QLineEdit *>(QStringLiteral("userID_"))
        ->setText(QLatin1String(KvxFtpServer::User));
    dialog->findChild<QLineEdit *>(QStringLiteral("password_"))->setText(password);
    dialog->findChild<QLineEdit *>(QStringLiteral("filename_"))->setText(target);
    // The default of -1 leaves the number of photos per page as the dialog set it.
    if (perPage >= 0)
        dialog->findChild<QSpinBox *>(QStringLiteral("spinBoxPhotosPerPage"))->setValue(perPage);
    // click() runs the dialog's slot before it returns. After fill() a refused form has already
    // recorded its warning, and an accepted one already has isUploading() true.
    dialog->findChild<QPushButton *>(QStringLiteral("upload_"))->click();
}

int TstAlbumUpload::runDialog(const QString &host, const QString &password, const QString &target,
                              int perPage, bool remember)
{
    QList<int> ids;
    ids << m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    KVXPhotoAlbumUploadDialog dialog(nullptr, m_document, ids);
    // fill() does not touch this box, so it has to be set before the dialog is shown.
    dialog.findChild<QCheckBox *>(QStringLiteral("rememberPassword_"))->setChecked(remember);
    // Called before exec() and before the form is filled, so a watcher is connected before the
    // first progress signal of the run.
    if (m_watch)
        m_watch(&dialog);
    bool started = false;
    // exec() below blocks until the dialog closes, so everything that acts on the open dialog is
    // registered beforehand. The wait for the success dialog is added only after the form has been
    // sent.
    KvxTest::whenModal<KVXPhotoAlbumUploadDialog>([&](KVXPhotoAlbumUploadDialog *shown) {
        fill(shown, host, password, target, perPage);
        started = true;
        KvxTest::whenModal<KVXPhotoAlbumUploadSuccessDialog>(
            [this](KVXPhotoAlbumUploadSuccessDialog *success) {
                m_successUrl = success->findChild<QLineEdit *>()->text();
                success->reject();
            },
            3000);
    });
    // A failed run leaves the dialog open and idle: then it is closed.
    QTimer idle;
    // All three conditions are needed. Without started the timer would close the dialog before the
    // form is filled, without isUploading() it would cut a run short, and without the check of the
    // active window it would close the dialog underneath a box that is still open. The caller sees
    // Rejected for a failed run through this reject().
    connect(&idle, &QTimer::timeout, &dialog, [&] {
        if (started && !dialog.isUploading() && QApplication::activeModalWidget() == &dialog)
            dialog.reject();
    });
    idle.start(100);
    return dialog.exec();
}

QStringList TstAlbumUpload::texts() const
{
    QStringList result;
    for (const KVXMessage::Request &box : m_messages->requests())
        result << box.text;
    return result;
}

void TstAlbumUpload::albumReachesTheServerThroughTheWindow()
{
    const QString path = makeDocument(3);
    QVERIFY(!path.isEmpty());
    // With "a" in place and "b" missing, the run has to tell existing folders from missing ones
    // and ask about the latter only.
    QVERIFY(QDir(m_server->root()).mkdir(QStringLiteral("a")));

    KVXMainWindow window;
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    QString firstPage;
    QStringList picturesBefore;
    KvxTest::whenModal<KVXPhotoAlbumUploadDialog>([&](KVXPhotoAlbumUploadDialog *dialog) {
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("lblPhotoCnt"))->text(),
                 QStringLiteral("Das Fotoalbum umfasst 3 Fotos."));
        // Two pages; the host without its scheme.
        fill(dialog, serverUrl(), QLatin1String(KvxFtpServer::Password),
             QStringLiteral("a/b/fotos.html"), 2);
        // Read right after the click: the album has been built by then, while the local pages are
        // deleted in the course of the run and could not be found out afterwards.
        firstPage = window.document()->lastTempFile();
        picturesBefore = window.document()->uploadFiles();
        KvxTest::whenModal<KVXPhotoAlbumUploadSuccessDialog>(
            [this](KVXPhotoAlbumUploadSuccessDialog *success) {
                m_successUrl = success->findChild<QLineEdit *>()->text();
                // Unlike runDialog(), which only dismisses this dialog, this presses the button,
                // so the address has to arrive in m_opened.
                KvxTest::buttonWithText(success, QStringLiteral("Browser starten"))->click();
            },
            3000);
    });
    // The dialog runs modally inside trigger(), so the callbacks above must be registered first,
    // and the run is over when this line returns.
    window.findChild<QAction *>(QStringLiteral("actionUploadPhotoAlbum"))->trigger();

    // Only b is missing: one question, no other box.
    int folderQuestions = 0;
    for (const QString &text : texts())
        folderQuestions += text.startsWith(QStringLiteral("Der Pfad \n a/b \nexistiert nicht"));
    QCOMPARE(folderQuestions, 1);
    QCOMPARE(boxes().size(), 1);

    // Three photos at two per page make two pages, fotos.html and fotos_1.html. With the two
    // folders, the picture folder and the six pictures the server holds eleven entries, and one
    // entry more or less fails the comparison.
    QStringList expected { QStringLiteral("a/"), QStringLiteral("a/b/"),
                           QStringLiteral("a/b/fotos.html"), QStringLiteral("a/b/fotos_1.html"),
                           QStringLiteral("a/b/fotos_images/") };
    QCOMPARE(picturesBefore.size(), 6); // three pictures, three previews
    for (const QString &picture : qAsConst(picturesBefore))
        expected << QStringLiteral("a/b/fotos_images/") + QFileInfo(picture).fileName();
    expected.sort();
    QCOMPARE(tree(m_server->root()), expected);
    // Compared byte by byte, so a picture changed on its way, for instance by a transfer in text
    // mode, is noticed and not just a missing one.
    for (const QString &picture : qAsConst(picturesBefore)) {
        QCOMPARE(contents(m_server->root() + QStringLiteral("/a/b/fotos_images/")
                          + QFileInfo(picture).fileName()),
                 contents(picture));
    }
    // The pages link each other and show the pictures from their folder.
    const QByteArray page = contents(m_server->root() + QStringLiteral("/a/b/fotos.html"));
    QVERIFY(page.contains("href=\"fotos_1.html\""));
    QVERIFY(page.contains("src=\"fotos_images/"));

    // Local pages gone, pictures kept.
    QVERIFY(!firstPage.isEmpty());
    QVERIFY(!QFile::exists(firstPage));
    // Cuts the five characters of ".html" off the first page's name to get at the second: "x.html"
    // becomes "x_1.html".
    QVERIFY(!QFile::exists(firstPage.left(firstPage.size() - 5) + QStringLiteral("_1.html")));
    for (const QString &picture : qAsConst(picturesBefore))
        QVERIFY(QFile::exists(picture));

    const QString url = QStringLiteral("http://%1/a/b/fotos.html").arg(serverUrl());
    QCOMPARE(m_successUrl, url);
    QCOMPARE(m_opened, QList<QUrl> { QUrl(url) });
    QCOMPARE(QSettings().value(QStringLiteral("PhotoAlbumUploadDialog/Filename")).toString(),
             QStringLiteral("a/b/fotos.html"));
    window.closeDocument(false);
}

void TstAlbumUpload::targetNames_data()
{
    // The rows hold %1 in place of the server address. QtTest collects them before init() has set
    // m_server, so the address is filled in by the test itself.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("url");
    const QString pictures = QStringLiteral("%1_images/");
    QTest::newRow("fotos.html") << "%1"
                                << "fotos.html"
                                << QStringList { "fotos.html", "fotos_1.html", "fotos_images/" }
                                << "http://%1/fotos.html";
    QTest::newRow("fotos.htm") << "%1"
                               << "fotos.htm"
                               << QStringList { "fotos.htm", "fotos_1.htm", "fotos_images/" }
                               << "http://%1/fotos.htm";
    QTest::newRow("no suffix") << "%1"
                               << "fotos"
                               << QStringList { "fotos.htm", "fotos_1.htm", "fotos_images/" }
                               << "http://%1/fotos.htm";
    // Only .html and .htm count as page suffixes; anything else gets .htm appended. The following
    // page is named without the foreign suffix, fotos_1.htm, whereas the picture folder keeps it,
    // fotos.txt_images.
    QTest::newRow("fotos.txt") << "%1"
                               << "fotos.txt"
                               << QStringList { "fotos.txt.htm", "fotos_1.htm",
                                                "fotos.txt_images/" }
                               << "http://%1/fotos.txt.htm";
    // The suffix is compared with its case, so .HTML is treated like a foreign suffix and gets
    // .htm as well.
    QTest::newRow("upper-case suffix")
        << "%1"
        << "Fotos.HTML" << QStringList { "Fotos.HTML.htm", "Fotos_1.htm", "Fotos.HTML_images/" }
        << "http://%1/Fotos.HTML.htm";
    // Backslashes separate folders just as slashes do, and they come out as slashes in the web
    // address.
    QTest::newRow("backslashes, folders made")
        << "%1"
        << "projekte\\projekt-1\\fotos.html"
        << QStringList { "projekte/", "projekte/projekt-1/", "projekte/projekt-1/fotos.html",
                         "projekte/projekt-1/fotos_1.html", "projekte/projekt-1/fotos_images/" }
        << "http://%1/projekte/projekt-1/fotos.html";
    QTest::newRow("host with blanks around")
        << "  %1 "
        << "f.html" << QStringList { "f.html", "f_1.html", "f_images/" } << "http://%1/f.html";
    QTest::newRow("scheme in capitals")
        << "FTP://%1"
        << "f.html" << QStringList { "f.html", "f_1.html", "f_images/" } << "http://%1/f.html";
}

void TstAlbumUpload::targetNames()
{
    QFETCH(QString, host);
    QFETCH(QString, target);
    QFETCH(QStringList, files);
    QFETCH(QString, url);
    const QString path = makeDocument(2);
    QVERIFY(!path.isEmpty());
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->open(path));

    // Two photos at one per page give every row a second page, which shows how the following pages
    // are named.
    QCOMPARE(runDialog(host.arg(serverUrl()), QLatin1String(KvxFtpServer::Password), target, 1),
             int(QDialog::Accepted));
    QCOMPARE(m_successUrl, url.arg(serverUrl()));
    // Two missing levels, one question.
    QVERIFY(texts().filter(QStringLiteral("existiert nicht auf dem Server")).size() <= 1);
    QStringList found;
    // The picture files are left out, as their names do not depend on the target. The picture
    // folder itself stays in the list, since its entry ends at the slash.
    for (const QString &entry : tree(m_server->root())) {
        if (!entry.contains(QLatin1String("_images/image-")))
            found << entry;
    }
    // The rows list the files in reading order, tree() by character code: "fotos.txt_images/"
    // sorts before "fotos_1.htm" because the full stop comes before the underscore.
    files.sort();
    QCOMPARE(found, files);
}

void TstAlbumUpload::missingInputIsNamedInOrder_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("warning");
    // The form is checked in the order host, password, file name, and only the first gap is named.
    // Each row fills one field more than the row before it.
    QTest::newRow("all missing") << ""
                                 << ""
                                 << ""
                                 << "Sie müssen einen Hostnamen eingeben!";
    QTest::newRow("password and name") << "h"
                                       << ""
                                       << ""
                                       << "Sie müssen ein Passwort eingeben!";
    QTest::newRow("name") << "h"
                          << "p"
                          << ""
                          << "Sie müssen einen Dateinamen eingeben!";
}

void TstAlbumUpload::missingInputIsNamedInOrder()
{
    QFETCH(QString, host);
    QFETCH(QString, password);
    QFETCH(QString, target);
    QFETCH(QString, warning);
    const QString path = makeDocument(1);
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->open(path));
    // This dialog is never executed: the check of the form happens within the click, before
    // anything needs a connection.
    KVXPhotoAlbumUploadDialog dialog(nullptr, m_document, { 1 });
    fill(&dialog, host, password, target);
    QCOMPARE(texts(), QStringList { warning });
    QCOMPARE(boxes().first().title, QStringLiteral("Fehlende Eingabe"));
    QVERIFY(!dialog.isUploading());
    // Nothing is saved before the form has passed.
    QVERIFY(!QSettings().contains(QStringLiteral("PhotoAlbumUploadDialog/Host")));

    // "Eigenes Layout wählen" with the file dialog cancelled leaves no layout.
    m_messages->clear();
    auto *layouts = dialog.findChild<QComboBox *>(QStringLiteral("fotoLayout_"));
    layouts->setCurrentIndex(3);
    KVXFileDialog::Recorder files; // answers nothing: cancelled
    // Selecting the entry by code is not enough to have the layout asked for, so the slot is
    // called by hand. The recorder has to exist by then, as it answers in place of the file
    // dialog.
    dialog.fotoLayoutSelection(3);
    fill(&dialog, QStringLiteral("h"), QStringLiteral("p"), QStringLiteral("f"));
    // Host, password and name are all given now, so the missing layout is the one thing left to
    // complain about.
    QCOMPARE(texts(), QStringList { QStringLiteral("Sie müssen ein Layout auswählen!") });
}

void TstAlbumUpload::wrongPasswordStoresNothing()
{
    const QString path = makeDocument(1);
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->open(path));
    QCOMPARE(
        runDialog(serverUrl(), QStringLiteral("falsch"), QStringLiteral("fotos.html"), -1, true),
        int(QDialog::Rejected));
    // Two boxes are expected: the connection's own error first, then the end of the run. The first
    // must quote the server's refusal without giving away the password that was typed.
    QCOMPARE(boxes().size(), 2);
    QCOMPARE(boxes().at(0).title, QStringLiteral("FTP-Fehler"));
    QVERIFY2(boxes().at(0).text.startsWith(QStringLiteral("Login bei dem FTP server")),
             qPrintable(boxes().at(0).text));
    QVERIFY(!boxes().at(0).text.contains(QStringLiteral("falsch")));
    QCOMPARE(boxes().at(1).title, QStringLiteral("Fotoalbum hochladen"));
    QCOMPARE(boxes().at(1).text, QStringLiteral("Hochladen fehlgeschlagen."));
    QCOMPARE(boxes().at(1).icon, QMessageBox::Critical);
    // Nothing was put and no folder made: the login fails before the run changes anything on the
    // server.
    QCOMPARE(tree(m_server->root()), QStringList());
    // A password the server refused is not remembered.
    QVERIFY(m_keyring.isEmpty());
    QCOMPARE(QSettings().value(QStringLiteral("PhotoAlbumUploadDialog/LIP")).toString(), QString());
}

void TstAlbumUpload::existingAlbumKeptOnNo()
{
    const QString path = makeDocument(1);
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->open(path));
    QFile old(m_server->root() + QStringLiteral("/fotos.html"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("<html>alt</html>");
    old.close();
    const QByteArray before
        = QCryptographicHash::hash(contents(old.fileName()), QCryptographicHash::Md5);
    // The only question of the run: whether to overwrite it.
    m_messages->queueAnswer(QMessageBox::No);

    QCOMPARE(
        runDialog(serverUrl(), QLatin1String(KvxFtpServer::Password), QStringLiteral("fotos.html")),
        int(QDialog::Rejected));
    // An answer of No ends as stopped by the user, with "abgebrochen", and not as a failure. No
    // question about folders follows it.
    QCOMPARE(texts(),
             (QStringList { QStringLiteral("Die Datei fotos.html existiert bereits auf dem "
                                           "Server!\nSoll die Datei überschrieben werden?"),
                            QStringLiteral("Hochladen abgebrochen.") }));
    QCOMPARE(QCryptographicHash::hash(contents(old.fileName()), QCryptographicHash::Md5), before);
    // The picture folder is absent as well, so the question about the page comes before the run
    // creates anything.
    QCOMPARE(tree(m_server->root()), QStringList { QStringLiteral("fotos.html") });
}

void TstAlbumUpload::albumNameTakenByAFolder()
{
    const QString path = makeDocument(1);
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->open(path));
    QVERIFY(QDir(m_server->root()).mkdir(QStringLiteral("fotos.html")));
    QCOMPARE(
        runDialog(serverUrl(), QLatin1String(KvxFtpServer::Password), QStringLiteral("fotos.html")),
        int(QDialog::Rejected));
    QCOMPARE(boxes().size(), 2);
    // A folder cannot be overwritten by a page, so this is a warning that leaves no choice instead
    // of a question, and the run then ends as stopped.
    QCOMPARE(boxes().at(0).icon, QMessageBox::Warning);
    QCOMPARE(boxes().at(0).text,
             QStringLiteral("Hochladen nicht möglich, da ein Verzeichnis mit dem Namen fotos.html "
                            "existiert!"));
    QCOMPARE(boxes().at(1).text, QStringLiteral("Hochladen abgebrochen."));
    QCOMPARE(tree(m_server->root()), QStringList { QStringLiteral("fotos.html/") });
}

// A server listing the old way shows a link as a link: one to a folder is
// no file in the way of the pictures, they go through it.
void TstAlbumUpload::pictureFolderBehindALink()
{
    m_ownServer = std::make_unique<KvxFtpServer>();
    QVERIFY(m_ownServer->start({ QStringLiteral("--no-mlsd") }));
    // Has to follow the start of the own server and come before any use of the root folder or
    // serverUrl(), or the test would prepare one server and upload to the other.
    m_server = m_ownServer.get();
    const QString path = makeDocument(1);
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->open(path));
    // The link's target is relative and is resolved from the folder the link lies in, so it leads
    // to "bilder" in the server's root.
    QVERIFY(QDir(m_server->root()).mkdir(QStringLiteral("bilder")));
    QVERIFY(
        QFile::link(QStringLiteral("bilder"), m_server->root() + QStringLiteral("/fotos_images")));

    const int result = runDialog(serverUrl(), QLatin1String(KvxFtpServer::Password),
                                 QStringLiteral("fotos.html"));
    QCOMPARE(texts(),
             QStringList { QStringLiteral(
                 "Der Ordner\nfotos_images\nexistiert bereits auf dem Server!\nSollen die "
                 "Foto-Dateien in diesen Ordner hochgeladen werden?\nACHTUNG: Existierende "
                 "Foto-Dateien werden ohne weitere Nachfrage überschrieben!") });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(QFile::exists(m_server->root() + QStringLiteral("/fotos.html")));
    // One photo gives two files, the picture and its preview. Both are found in the folder the
    // link points to, so the link was neither replaced nor refused.
    QCOMPARE(QDir(m_server->root() + QStringLiteral("/bilder")).entryList(QDir::Files).size(), 2);
}

// A put that reports no progress (an empty page) adds nothing to what is
// done: the files after it do not push the count past the whole album.
void TstAlbumUpload::progressStopsAtTheWholeAlbum()
{
    const QString path = makeDocument(1);
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->open(path));
    const QString layout = m_dir->filePath(QStringLiteral("leer.js"));
    QFile script(layout);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Writes three pages: a large one of 200012 bytes (199999 times "x" from the join, plus 13 for
    // the tags), an empty one and one of 18 bytes. The page count of 3 has to match the files
    // named _1 and _2.
    script.write("var first = document.getFreeTempFile(\"html\");\n"
                 "var stem = first.substring(0, first.length - 5);\n"
                 "kvxWriteFile(first, \"<html>\" + new Array(200000).join(\"x\") + \"</html>\");\n"
                 "kvxWriteFile(stem + \"_1.html\", \"\");\n"
                 "kvxWriteFile(stem + \"_2.html\", \"<html>klein</html>\");\n"
                 "document.setPhotoAlbumPageCnt(3);\n");
    script.close();
    // The dialog reads both values when it is built, so they are set before runDialog(). Index 3
    // stands for the user's own layout and the second value names its script.
    QSettings().setValue(QStringLiteral("PhotoAlbumUploadDialog/Layout-Index"), 3);
    QSettings().setValue(QStringLiteral("PhotoAlbumUploadDialog/Layout"), layout);

    QList<int> shown;
    m_watch = [&shown](KVXPhotoAlbumUploadDialog *dialog) {
        auto *status = dialog->findChild<QLabel *>(QStringLiteral("lblProgressBar_"));
        // After the dialog's own slot, which writes the status.
        connect(dialog->findChild<KVXFtpHandler *>(), &KVXFtpHandler::ftpProgress, dialog,
                [status, &shown] {
                    // Takes the number before the percent sign at the end of the status. A status
                    // without one counts as 0 and so cannot hide a value above 100.
                    static const QRegularExpression percent(QStringLiteral("(\\d+)%$"));
                    shown << percent.match(status->text()).captured(1).toInt();
                });
    };
    QCOMPARE(
        runDialog(serverUrl(), QLatin1String(KvxFtpServer::Password), QStringLiteral("fotos.html")),
        int(QDialog::Accepted));
    QCOMPARE(contents(m_server->root() + QStringLiteral("/fotos_1.html")), QByteArray());
    QCOMPARE(contents(m_server->root() + QStringLiteral("/fotos_2.html")),
             QByteArray("<html>klein</html>"));
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last(), 100);
    // The last value alone could be 100 after an overshoot on the way, so the highest one is
    // checked too.
    QCOMPARE(*std::max_element(shown.cbegin(), shown.cend()), 100);
}

void TstAlbumUpload::passwordLivesInTheKeyring()
{
    const QString path = makeDocument(1);
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->open(path));
    const QString password = QLatin1String(KvxFtpServer::Password);
    // Builds a new dialog for each look, because reading the remembered password is part of
    // building it. That also makes this lambda the step that moves an old password out of the
    // settings further down.
    auto passwordShown = [this]() {
        KVXPhotoAlbumUploadDialog dialog(nullptr, m_document, { 1 });
        return dialog.findChild<QLineEdit *>(QStringLiteral("password_"))->text();
    };

    // Remembered: in the keyring under host and user, never in the settings.
    QCOMPARE(runDialog(serverUrl(), password, QStringLiteral("f.html"), -1, true),
             int(QDialog::Accepted));
    QCOMPARE(QStringList(m_keyring.values()), QStringList { password });
    QCOMPARE(QSettings().value(QStringLiteral("PhotoAlbumUploadDialog/LIP")).toString(), QString());
    QCOMPARE(passwordShown(), password);

    // Another user on the same host finds none.
    QSettings().setValue(QStringLiteral("PhotoAlbumUploadDialog/User-ID"), QStringLiteral("b"));
    QCOMPARE(passwordShown(), QString());
    // Puts the first user back, so that the looks that follow ask for the same keyring entry as
    // the uploads.
    QSettings().setValue(QStringLiteral("PhotoAlbumUploadDialog/User-ID"),
                         QLatin1String(KvxFtpServer::User));

    // Unticked: forgotten at the next upload.
    QDir(m_server->root()).removeRecursively();
    // removeRecursively() takes the root folder itself away too, and the server needs it for the
    // next upload. Emptied like this, the second run meets no earlier album to ask about.
    QDir().mkpath(m_server->root());
    QCOMPARE(runDialog(serverUrl(), password, QStringLiteral("f.html"), -1, false),
             int(QDialog::Accepted));
    QVERIFY(m_keyring.isEmpty());
    QCOMPARE(passwordShown(), QString());

    // One an older version left in the settings moves into the keyring.
    QSettings().setValue(QStringLiteral("PhotoAlbumUploadDialog/remember"), true);
    QSettings().setValue(QStringLiteral("PhotoAlbumUploadDialog/LIP"), QStringLiteral("alt"));
    // This look does the moving; the two checks after it see its result, the old value gone from
    // the settings and present in the keyring.
    QCOMPARE(passwordShown(), QStringLiteral("alt"));
    QCOMPARE(QSettings().value(QStringLiteral("PhotoAlbumUploadDialog/LIP")).toString(), QString());
    QCOMPARE(QStringList(m_keyring.values()), QStringList { QStringLiteral("alt") });

    // No keyring: kept for this run of the program, not written anywhere.
    m_keyring.clear();
    m_keyringWorks = false;
    QSettings().setValue(QStringLiteral("PhotoAlbumUploadDialog/LIP"), QStringLiteral("neu"));
    QCOMPARE(passwordShown(), QStringLiteral("neu"));
    // The first look has emptied the settings and the keyring holds nothing, so the second can
    // find the password only in the memory of the running program.
    QCOMPARE(passwordShown(), QStringLiteral("neu"));
    QVERIFY(m_keyring.isEmpty());
    QCOMPARE(QSettings().value(QStringLiteral("PhotoAlbumUploadDialog/LIP")).toString(), QString());
}

void TstAlbumUpload::beendenDuringARunAsksAndStops()
{
    const QString path = makeDocument(1);
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->open(path));

    // Idle: closes without a question.
    {
        KVXPhotoAlbumUploadDialog dialog(nullptr, m_document, { 1 });
        int result = -1;
        connect(&dialog, &QDialog::finished, this, [&result](int value) { result = value; });
        dialog.closeDialog_clicked();
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(boxes().isEmpty());
    }

    // A server that takes the connection and never answers: the run waits
    // until the user gives up.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<int> ids { m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt() };
    // On the heap so that the test can decide when it is destroyed, which is after the aborted
    // connection has gone.
    auto dialog = std::make_unique<KVXPhotoAlbumUploadDialog>(nullptr, m_document, ids);
    QPointer<KVXFtp> connection;
    KvxTest::whenModal<KVXPhotoAlbumUploadDialog>([&](KVXPhotoAlbumUploadDialog *shown) {
        fill(shown, QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), QStringLiteral("p"),
             QStringLiteral("fotos.html"));
        QVERIFY(shown->isUploading());
        // The QPointer turns null when the connection object is deleted, which is how the test
        // notices that the abort has been cleaned up.
        connection = shown->findChild<KVXFtp *>();
        // The user gives up once the run is connected and waits for the
        // server's greeting.
        connect(&silent, &QTcpServer::newConnection, shown,
                &KVXPhotoAlbumUploadDialog::closeDialog_clicked, Qt::QueuedConnection);
        // The client may have connected before the signal was hooked up, and then it would not be
        // reported again. In that case the slot is queued by hand, so the user gives up exactly
        // once.
        if (silent.hasPendingConnections())
            QMetaObject::invokeMethod(shown, &KVXPhotoAlbumUploadDialog::closeDialog_clicked,
                                      Qt::QueuedConnection);
    });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(dialog->exec(), int(QDialog::Rejected));
    // Far below the 30 seconds of the normal time limit: giving up has to end the run itself and
    // not wait for a timeout.
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(silent.hasPendingConnections());
    // What the aborted connection still reports arrives before it is gone.
    QTRY_VERIFY_WITH_TIMEOUT(connection.isNull(), 10000);
    dialog.reset();
    // Gives a late box the chance to appear, so that the check on a single question covers what
    // comes after the dialog's end too.
    QCoreApplication::processEvents();
    QCOMPARE(texts(),
             QStringList {
                 QStringLiteral("Wollen Sie das Hochladen des Fotoalbums wirklich abbrechen?") });
    QCOMPARE(boxes().first().icon, QMessageBox::Question);
    QCOMPARE(boxes().first().title, QStringLiteral("Warnung"));
    QCOMPARE(boxes().first().buttons, QMessageBox::Yes | QMessageBox::No);
}

void TstAlbumUpload::endDuringTheQuestionIsToldAfterIt_data()
{
    QTest::addColumn<bool>("stop"); // the answer to "wirklich abbrechen?"
    QTest::newRow("Ja") << true;
    QTest::newRow("Nein") << false;
}

// The album reaches the server while the user is asked whether to stop: its
// end is told once the question is answered, whatever the answer, and
// nothing says it was stopped.
void TstAlbumUpload::endDuringTheQuestionIsToldAfterIt()
{
    QFETCH(bool, stop);
    const QString path = makeDocument(1);
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->open(path));
    KVXPhotoAlbumUploadDialog dialog(
        nullptr, m_document,
        { m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt() });
    auto *uploader = dialog.findChild<KVXPhotoAlbumUploader *>();
    QVERIFY(uploader);

    QStringList shown;
    bool answered = false;
    bool endedWhileAsked = false;
    bool successAfterAnswer = false;
    // Takes the place of the recorder for this test, so the texts are collected in shown and
    // boxes() stays empty. The previous responder is put back after the run.
    const KVXMessage::Responder before = KVXMessage::setResponder(
        [&](const KVXMessage::Request &request) -> QMessageBox::StandardButton {
            shown << request.text;
            if (request.icon != QMessageBox::Question)
                return QMessageBox::Ok;
            // The user reads the question while the run goes on to its end.
            QSignalSpy ended(uploader, &KVXPhotoAlbumUploader::finished);
            // wait() runs an event loop inside the open question, and in it the upload carries on
            // to its end. If the end does not come within 10 seconds, the flag stays false and the
            // test fails below.
            endedWhileAsked = ended.wait(10000);
            // Set after the wait only, so the success dialog's callback can tell whether it came
            // up before or after the answer.
            answered = true;
            return stop ? QMessageBox::Yes : QMessageBox::No;
        });
    KvxTest::whenModal<KVXPhotoAlbumUploadDialog>([&](KVXPhotoAlbumUploadDialog *running) {
        fill(running, serverUrl(), QLatin1String(KvxFtpServer::Password),
             QStringLiteral("fotos.html"));
        if (!running->isUploading()) {
            // QFAIL leaves just this callback, so the dialog is closed first; otherwise exec()
            // would go on with nobody to end it.
            running->reject();
            QFAIL(qPrintable(shown.join(QStringLiteral(" | "))));
        }
        // Registered before the question is raised, because the next call returns only after it
        // has been answered and the success dialog may follow from within it.
        KvxTest::whenModal<KVXPhotoAlbumUploadSuccessDialog>(
            [&](KVXPhotoAlbumUploadSuccessDialog *success) {
                successAfterAnswer = answered;
                success->reject();
            });
        running->closeDialog_clicked();
    });
    const int result = dialog.exec();
    KVXMessage::setResponder(before);

    QVERIFY(endedWhileAsked);
    QVERIFY2(successAfterAnswer, qPrintable(shown.join(QStringLiteral(" | "))));
    // Accepted for both answers: with the album already complete on the server, a Yes has nothing
    // left to stop.
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(shown,
             QStringList {
                 QStringLiteral("Wollen Sie das Hochladen des Fotoalbums wirklich abbrechen?") });
    QVERIFY(tree(m_server->root()).contains(QStringLiteral("fotos.html")));
}

void TstAlbumUpload::floodingServerKeepsTheWindowPainting_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("a thousand 120 a send instead of the greeting") << "greeting";
    QTest::newRow("a thousand 150 a send after STOR") << "stor";
}

// A server that floods preliminary replies: the window keeps painting while
// the upload runs, and the upload ends with a message within its bound.
void TstAlbumUpload::floodingServerKeepsTheWindowPainting()
{
    QFETCH(QString, mode);
    const QString path = makeDocument(1);
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->open(path));
    m_ownServer = std::make_unique<KvxFtpServer>();
    QVERIFY(m_ownServer->startFlood(mode));
    m_server = m_ownServer.get();
    // Lowered from 30000 and 120000 so that the run gives up within seconds; cleanup() restores
    // them.
    KVXFtp::setDefaultTimeouts(1000, 2000);
    std::unique_ptr<PaintWatch> watch;
    QTimer repaint;
    m_watch = [&](KVXPhotoAlbumUploadDialog *dialog) {
        watch = std::make_unique<PaintWatch>(dialog);
        // update() only asks for a repaint, which takes place when the event loop gets to it. With
        // a request every 20 ms, a long gap between paints means that the loop was held up by the
        // replies.
        connect(&repaint, &QTimer::timeout, dialog, [dialog] { dialog->update(); });
        repaint.start(20);
    };
    QElapsedTimer clock;
    clock.start();
    runDialog(serverUrl(), QStringLiteral("pw"), QStringLiteral("fotos.html"));
    const qint64 elapsed = clock.elapsed();
    repaint.stop();

    QVERIFY(watch);
    // A flood ends at the idle bound now, so the window may be up for a
    // second only: what shows it kept painting is that no gap between two
    // paints came near the bound.
    QVERIFY2(watch->paints() >= 2, qPrintable(QString::number(watch->paints())));
    QVERIFY2(watch->longestGap() < 1000, qPrintable(QString::number(watch->longestGap())));
    QVERIFY2(elapsed < 15000, qPrintable(QString::number(elapsed)));
    const QString all = texts().join(QStringLiteral(" | "));
    QVERIFY2(all.contains(QStringLiteral("Zeitüberschreitung")), qPrintable(all));
    QVERIFY2(texts().contains(QStringLiteral("Hochladen fehlgeschlagen.")), qPrintable(all));
}

void TstAlbumUpload::failureDuringARealQuestionIsToldOnceAfterIt_data()
{
    QTest::addColumn<bool>("stop"); // the answer to "wirklich abbrechen?"
    QTest::newRow("Ja") << true;
    QTest::newRow("Nein") << false;
}

// The server gives up while the real question is open: no box of the run
// comes up over it, and once it is answered one box tells the end, with
// what the server said.
void TstAlbumUpload::failureDuringARealQuestionIsToldOnceAfterIt()
{
    QFETCH(bool, stop);
    const QString path = makeDocument(1);
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->open(path));
    // Takes the connection and keeps quiet until the test lets it refuse.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QPointer<QTcpSocket> control;
    connect(&server, &QTcpServer::newConnection, this,
            [&] { control = server.nextPendingConnection(); });
    KVXPhotoAlbumUploadDialog dialog(
        nullptr, m_document,
        { m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt() });
    auto *uploader = dialog.findChild<KVXPhotoAlbumUploader *>();
    QVERIFY(uploader);
    bool ended = false;
    connect(uploader, &KVXPhotoAlbumUploader::finished, this, [&ended] { ended = true; });

    const QString questionText
        = QStringLiteral("Wollen Sie das Hochladen des Fotoalbums wirklich abbrechen?");
    // The message boxes are real here, so they are found among the top-level windows. Hidden ones
    // are skipped, as a box already closed may not have been deleted yet.
    auto openBoxes = [] {
        QList<QMessageBox *> boxes;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
                boxes << box;
        }
        return boxes;
    };
    // Filling lasts until the question is open and the server has its connection, Asking until the
    // run has ended behind the question, Answered until the box telling the end appears, and Done
    // from then on.
    enum { Filling, Asking, Answered, Done } state = Filling;
    QStringList overQuestion;
    QStringList told;
    QElapsedTimer sinceEnd;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    // The timer also fires in the nested event loops of the message boxes, so this one function
    // can watch and operate whichever window is open.
    connect(&poll, &QTimer::timeout, this, [&] {
        QMessageBox *question = nullptr;
        for (QMessageBox *box : openBoxes()) {
            if (box->text() == questionText) {
                question = box;
            } else if (state == Answered) {
                told << box->text();
                box->done(QMessageBox::Ok);
                state = Done;
            } else {
                // Catches a box that appears before the answer and also a second one after the end
                // was told. It is closed so that the test goes on and fails on the list instead of
                // hanging.
                overQuestion << box->text();
                box->done(QMessageBox::Ok);
            }
        }
        if (state == Filling && question && control) {
            // 421 is the FTP reply for a service that is closing the connection.
            // disconnectFromHost() sends what is still to be written before it closes, so the
            // client receives the text.
            control->write("421 Zu viele Verbindungen\r\n");
            control->disconnectFromHost();
            state = Asking;
        }
        if (state == Asking && question && ended) {
            if (!sinceEnd.isValid())
                sinceEnd.start();
            // A while for a box that would come up over the question, and
            // the question's own while before its buttons take a click.
            QAbstractButton *answer = question->button(stop ? QMessageBox::Yes : QMessageBox::No);
            if (sinceEnd.elapsed() > 300 && answer->isEnabled()) {
                // The state changes before the click, because the click ends the question and the
                // next box may already be open when the timer fires again.
                state = Answered;
                answer->click();
            }
        }
        const bool idle = QApplication::activeModalWidget() == &dialog && !dialog.isUploading();
        // The normal end needs the end told and the dialog idle again. After 20 seconds everything
        // is closed regardless, so a hanging run fails the check on the clock instead of blocking
        // the test.
        if ((state == Done || clock.elapsed() > 20000) && (idle || clock.elapsed() > 20000)) {
            for (QMessageBox *box : openBoxes())
                box->done(QMessageBox::No);
            // After a Yes the dialog has closed by itself with Rejected. The value -1, neither
            // Accepted nor Rejected, marks a window that stayed open until the test closed it.
            if (dialog.isVisible())
                dialog.done(-1);
        }
    });
    poll.start(20);
    // The real boxes, not the recorder's answers.
    const KVXMessage::Responder recorder = KVXMessage::setResponder({});
    KvxTest::whenModal<KVXPhotoAlbumUploadDialog>([&](KVXPhotoAlbumUploadDialog *shown) {
        fill(shown, QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), QStringLiteral("p"),
             QStringLiteral("fotos.html"));
        // Queued, so that the question opens from the dialog's own event loop after this callback
        // has returned.
        QMetaObject::invokeMethod(shown, &KVXPhotoAlbumUploadDialog::closeDialog_clicked,
                                  Qt::QueuedConnection);
    });
    const int result = dialog.exec();
    KVXMessage::setResponder(recorder);
    poll.stop();

    QVERIFY2(clock.elapsed() < 20000, "the run or a box was left open");
    QCOMPARE(overQuestion, QStringList());
    QCOMPARE(int(state), int(Done));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(QStringLiteral("Hochladen fehlgeschlagen.\n\n"))
                 && told.first().contains(QStringLiteral("Zu viele Verbindungen")),
             qPrintable(told.first()));
    // Whoever wanted to leave leaves; else the window stays for another try.
    QCOMPARE(result, stop ? int(QDialog::Rejected) : -1);
}

void TstAlbumUpload::closeBoxDuringARunAsks_data()
{
    QTest::addColumn<bool>("stop"); // the answer to "wirklich abbrechen?"
    QTest::newRow("Ja: the run ends with the window") << true;
    QTest::newRow("Nein: the run goes on") << false;
}

// The close box asks as "Beenden" and Escape do.
void TstAlbumUpload::closeBoxDuringARunAsks()
{
    QFETCH(bool, stop);
    const QString path = makeDocument(1);
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->open(path));
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    KVXPhotoAlbumUploadDialog dialog(
        nullptr, m_document,
        { m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt() });
    // Queued before the run, as the answer is taken at the moment close() raises the question.
    m_messages->queueAnswer(stop ? QMessageBox::Yes : QMessageBox::No);
    bool uploadingAfter = false;
    KvxTest::whenModal<KVXPhotoAlbumUploadDialog>([&](KVXPhotoAlbumUploadDialog *shown) {
        fill(shown, QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), QStringLiteral("p"),
             QStringLiteral("fotos.html"));
        QVERIFY(shown->isUploading());
        shown->close();
        // Recorded before the line below closes the window. The recorder answers at once, so
        // close() has returned with the decision already made: after a Yes the window is hidden,
        // after a No it is visible and still uploading.
        uploadingAfter = shown->isVisible() && shown->isUploading();
        if (shown->isVisible())
            shown->done(-1);
    });
    const int result = dialog.exec();
    QCOMPARE(texts(),
             QStringList {
                 QStringLiteral("Wollen Sie das Hochladen des Fotoalbums wirklich abbrechen?") });
    QCOMPARE(uploadingAfter, !stop);
    QCOMPARE(result, stop ? int(QDialog::Rejected) : -1);
}

void TstAlbumUpload::cutFilesAreAFailure_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("data connection closed after 10 kB, then 226") << "cut";
    QTest::newRow("data connection reset after 10 kB, then 226") << "cutreset";
}

// A server that keeps the first 10 kB of a file and says "226" all the same
// holds a cut album: the window tells the failure, gives no address and
// starts no browser.
void TstAlbumUpload::cutFilesAreAFailure()
{
    QFETCH(QString, mode);
    // Large photos are needed because a file under 10 kB would arrive whole and there would be
    // nothing cut to detect.
    const QString path = makeDocument(2, true);
    QVERIFY(!path.isEmpty());
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->open(path));
    m_ownServer = std::make_unique<KvxFtpServer>();
    QVERIFY(m_ownServer->startFlood(mode));
    m_server = m_ownServer.get();
    KVXFtp::setDefaultTimeouts(5000, 10000);
    QString status;
    m_watch = [&status](KVXPhotoAlbumUploadDialog *dialog) {
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("lblProgressBar_"));
        // The label is read when the dialog finishes, since the dialog is local to runDialog() and
        // gone once that returns.
        connect(dialog, &QDialog::finished, dialog, [&status, label] { status = label->text(); });
    };
    const int result = runDialog(serverUrl(), QStringLiteral("pw"), QStringLiteral("fotos.html"));

    QStringList held;
    for (const QFileInfo &file : QDir(m_server->root()).entryInfoList(QDir::Files, QDir::Name))
        held << QStringLiteral("%1 %2 B").arg(file.fileName()).arg(file.size());
    const QString told = texts().join(QStringLiteral(" | "));
    // Puts what the user was told next to the sizes the server really holds, so the log of a
    // failed run shows which of them was wrong.
    qInfo("window: \"%s\"; box: \"%s\"; server holds: %s", qPrintable(status), qPrintable(told),
          qPrintable(held.join(QStringLiteral(", "))));
    // The run reached the server and put files there.
    QVERIFY(!held.isEmpty());
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY2(m_successUrl.isEmpty(), qPrintable(m_successUrl));
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(status, QStringLiteral("Hochladen fehlgeschlagen."));
    QVERIFY2(!boxes().isEmpty()
                 && boxes().last().text.startsWith(QStringLiteral("Hochladen fehlgeschlagen.")),
             qPrintable(told));
    QCOMPARE(boxes().last().icon, QMessageBox::Critical);
}

KVX_TEST_MAIN_SERVICES(TstAlbumUpload, KvxTest::DocumentApp)
#include "tst_albumupload.moc"
