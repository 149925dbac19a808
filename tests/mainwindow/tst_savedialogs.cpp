// Where the save dialogs of the main window start and what they write: a
// document saved under a name typed without ".wj2" still gets the suffix the
// open dialog filters for, and PDFs are proposed in the user's own folder,
// never in the program's.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/kvxprintdialogseam.h"
#include "core/wjhelpers.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxopener.h"
#include "tests/common/sharedwindow.h"
#include "tests/common/testservices.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TstSaveDialogs : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void init();
    void cleanup();
    void documentNameGetsSuffix_data();
    void documentNameGetsSuffix();
    void pdfDialogsStartInUserFolder_data();
    void pdfDialogsStartInUserFolder();

private:
    // The window for a row, as a new one starts: an untitled document. The
    // rows of one test function share it.
    KVXMainWindow &rowWindow();

    QTemporaryDir *m_dir = nullptr;
    KvxTest::SharedWindow m_windows;
    KVXMainWindow *m_rowWindow = nullptr;
};

void TstSaveDialogs::cleanupTestCase()
{
    m_windows.drop();
}

KVXMainWindow &TstSaveDialogs::rowWindow()
{
    bool made = false;
    m_rowWindow = &m_windows.get(&made);
    // Recorded as a failure of the row; the row's own checks then fail too.
    if (!made)
        QTest::qVerify(m_rowWindow->newDocument(), "newDocument()", "no new document", __FILE__,
                       __LINE__);
    return *m_rowWindow;
}

void TstSaveDialogs::init()
{
    m_windows.dropStale();
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    clearDocumentModified();
    m_dir = new QTemporaryDir;
    KVXOpener::setRecorder([](const QUrl &) { return true; });
}

void TstSaveDialogs::cleanup()
{
    if (m_rowWindow)
        m_rowWindow->closeDocument(false);
    m_rowWindow = nullptr;
    KVXOpener::setRecorder({});
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstSaveDialogs::documentNameGetsSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");

    QTest::newRow("no suffix") << "Baustelle"
                               << "Baustelle.wj2";
    QTest::newRow("own suffix kept") << "Baustelle.wj2"
                                     << "Baustelle.wj2";
}

void TstSaveDialogs::documentNameGetsSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    files.queueAnswer(m_dir->filePath(typed));
    KVXMainWindow &window = rowWindow();
    QCOMPARE(window.saveDocument(true, true), KVXMainWindow::DocumentResult::Done);

    QCOMPARE(files.requests().size(), 1);
    QCOMPARE(files.requests().first().defaultSuffix, QStringLiteral("wj2"));
    QVERIFY2(QFileInfo(m_dir->filePath(written)).isFile(),
             qPrintable(QDir(m_dir->path()).entryList(QDir::Files).join(QLatin1Char(' '))));
    QCOMPARE(QFileInfo(window.documentFilePath()).fileName(), written);
    QVERIFY(window.closeDocument(false));
}

void TstSaveDialogs::pdfDialogsStartInUserFolder_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("report as PDF") << "actionFilePDFCurEntry";
    QTest::newRow("project data sheet as PDF") << "actionProjektdatenblatt2PDF";
}

void TstSaveDialogs::pdfDialogsStartInUserFolder()
{
    QFETCH(QString, action);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    // The test program has no definitions beside it: the data sheet's is
    // chosen by hand, as a user would when it is missing.
    if (action == QLatin1String("actionProjektdatenblatt2PDF"))
        files.queueAnswer(qEnvironmentVariable("KVX_SOURCE_DIR")
                          + QStringLiteral("/data/reports/ProjectDataReport.xml"));
    KVXPrintDialogSeam::setResponder([](QPrinter *) { return KVXPrintDialogSeam::Answer(); });
    KVXMainWindow &window = rowWindow();
    window.findChild<QAction *>(action)->trigger();
    KVXPrintDialogSeam::setResponder({});

    QVERIFY(!files.requests().isEmpty());
    const QString start = files.requests().last().start;
    const QString programFolder = QCoreApplication::applicationDirPath();
    QVERIFY2(!start.startsWith(programFolder), qPrintable(start));
    QVERIFY2(QFileInfo(start).absolutePath().startsWith(userDocumentsFolder()), qPrintable(start));
    QVERIFY(window.closeDocument(false));
}

KVX_TEST_MAIN_SERVICES(TstSaveDialogs, KvxTest::DocumentApp)
#include "tst_savedialogs.moc"
