// "Fotoalbum anzeigen" opens the layout choice; OK runs the chosen layout's
// script on the open document, a script error shows one box naming the file
// and line, and Abbrechen runs nothing.
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "mainwindow/kvxmainwindow.h"
#include "script/kvxphotoalbumdialog.h"
#include "script/kvxscriptenv.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Opens the photo album dialog through the main window's action and tells from a file the script
// writes which layout ran. init() fills a temporary folder with a shared common.js and three
// one-line layout scripts and points the global script folder at it. runDialog() then answers the
// dialog, ran() reads the mark back, and the recorder holds the message boxes raised. Folder,
// recorder and window are new for each test, so a mark can only come from that test's own run.
class TstPhotoAlbumView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void chosenLayoutRuns_data();
    void chosenLayoutRuns();
    void scriptErrorIsOneBox();
    void cancelRunsNothing();

private:
    void script(const QString &name, const QString &text);
    QString ran() const;
    // Triggers the action and answers the dialog: picks the layout and
    // presses the button.
    void runDialog(int layout, const QString &button);

    QTemporaryDir *m_scripts = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
    KVXMainWindow *m_window = nullptr;
};

void TstPhotoAlbumView::init()
{
    m_scripts = new QTemporaryDir;
    kvxHooks().scriptFolder = m_scripts->path();
    // Made before the window and deleted after it, so that boxes raised while the window is built
    // or torn down are recorded too.
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    m_window = new KVXMainWindow;
    // Each layout leaves its name where the test finds it.
    script(QStringLiteral("common.js"),
           QStringLiteral("function mark(name) {\n"
                          "  var out = io.api.openFileStream('%1', io.flags.WriteOnly);\n"
                          "  out.write(name);\n"
                          "}\n")
               .arg(m_scripts->filePath(QStringLiteral("ran.txt"))));
    // The layout scripts call mark() without loading common.js themselves, so a mark appears only
    // if the program evaluates that file first.
    script(QStringLiteral("photoalbum-tab.js"), QStringLiteral("mark('tab');\n"));
    script(QStringLiteral("photoalbum.js"), QStringLiteral("mark('spalte');\n"));
    script(QStringLiteral("photoalbum-ot.js"), QStringLiteral("mark('ot');\n"));
}

void TstPhotoAlbumView::cleanup()
{
    m_window->closeDocument(false);
    delete m_window;
    m_window = nullptr;
    delete m_messages;
    m_messages = nullptr;
    kvxHooks().scriptFolder.clear();
    delete m_scripts;
    m_scripts = nullptr;
}

// Truncates, so a test can replace a script that init() wrote, as scriptErrorIsOneBox() does.
void TstPhotoAlbumView::script(const QString &name, const QString &text)
{
    QFile file(m_scripts->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toLatin1());
}

// Gives an empty string when ran.txt does not exist, which is how a test sees that no script
// called mark().
QString TstPhotoAlbumView::ran() const
{
    QFile file(m_scripts->filePath(QStringLiteral("ran.txt")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

void TstPhotoAlbumView::runDialog(int layout, const QString &button)
{
    bool seen = false;
    // Registered before the trigger, because trigger() returns only after the modal dialog has
    // been answered.
    KvxTest::whenModal<KVXPhotoAlbumDialog>([&](KVXPhotoAlbumDialog *dialog) {
        seen = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Fotoalbum öffnen"));
        dialog->layoutBox()->setCurrentIndex(layout);
        KvxTest::buttonWithText(dialog, button)->click();
    });
    m_window->findChild<QAction *>("actionViewPhotoAlbum")->trigger();
    // Without this check a dialog that never opened would skip the checks above unnoticed.
    QVERIFY(seen);
}

void TstPhotoAlbumView::chosenLayoutRuns_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("mark");
    QTest::newRow("Foto-Tabelle mit Texten") << 0 << "tab";
    QTest::newRow("Foto-Spalte mit Texten") << 1 << "spalte";
    QTest::newRow("Foto-Spalte nur mit Foto-Kommentaren") << 2 << "ot";
}

void TstPhotoAlbumView::chosenLayoutRuns()
{
    QFETCH(int, layout);
    QFETCH(QString, mark);
    runDialog(layout, QStringLiteral("OK"));
    QCOMPARE(ran(), mark);
    QVERIFY(m_messages->requests().isEmpty());
}

void TstPhotoAlbumView::scriptErrorIsOneBox()
{
    script(QStringLiteral("photoalbum.js"), QStringLiteral("mark('x');\nnichtDa();\n"));
    runDialog(1, QStringLiteral("OK"));
    QCOMPARE(m_messages->requests().size(), 1);
    const KVXMessage::Request box = m_messages->requests().first();
    QCOMPARE(box.title, QStringLiteral("Fehler"));
    // Compares only the start, since the script engine's own message follows it.
    QVERIFY2(box.text.startsWith(QStringLiteral("Fehler in Datei %1 Zeile 2!\n\nNachricht:\n")
                                     .arg(m_scripts->filePath(QStringLiteral("photoalbum.js")))),
             qPrintable(box.text));
    QCOMPARE(box.textFormat, Qt::PlainText);
}

void TstPhotoAlbumView::cancelRunsNothing()
{
    runDialog(0, QStringLiteral("Abbrechen"));
    QCOMPARE(ran(), QString());
}

KVX_TEST_MAIN_SERVICES(TstPhotoAlbumView, KvxTest::DocumentApp)
#include "tst_photoalbumview.moc"
