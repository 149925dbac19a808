// A shutdown or a logout ends the program with SIGTERM: the program, run in a
// process of its own through its whole start-up with a document, gets the
// signal after a text was typed into the open report, without a switch of
// report or a save. The process ends as SIGTERM ends it, and the next open
// takes the text up as unsaved work.
#include "app/kvxprogram.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/forkedchild.h"
#include "tests/common/runprogram.h"
#include "tests/common/testmain.h"
#include "tests/common/userkeys.h"
#include "ui_kvxentrywidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString Typed = QStringLiteral("Nieselregen");

// Runs the program on the document in a child process, types the text into
// the open report's weather field, and sends the child `signal` once the
// text is in the field. The child's end status, or -1.
int typeThenSignal(const QString &file, int signal)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = KvxTest::forkAlone();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::close(ready[0]);
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            KVXMainWindow *window = KvxTest::shownMainWindow();
            if (!window || QThread::currentThread()->loopLevel() < 1
                || window->entryWidget()->currentEntryId() < 0)
                return;
            poll.stop();
            QLineEdit *field = window->entryWidget()->form()->entrydataEnvWeather1;
            KvxTest::showPageOf(field);
            QApplication::setActiveWindow(window);
            field->setFocus();
            KvxTest::typeAsUser(Typed);
            KvxTest::settle();
            if (field->text() != Typed)
                _exit(6);
            const char byte = 'r';
            if (::write(ready[1], &byte, 1) != 1)
                _exit(7);
            // The signal ends the child; this only keeps a lost one from
            // hanging the test.
            QTimer::singleShot(30000, [] { _exit(8); });
        });
        poll.start();
        KVXProgram::run(*qApp, { file });
        _exit(5);
    }
    ::close(ready[1]);
    pollfd wait = { ready[0], POLLIN, 0 };
    char byte = 0;
    const bool typed = ::poll(&wait, 1, 60000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (typed)
        ::kill(child, signal);
    int status = 0;
    if (!KvxTest::waitForChild(child, &status))
        return -1;
    return typed ? status : -1;
}
} // namespace

class TstTermination : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typedTextOutlivesTheSignal_data();
    void typedTextOutlivesTheSignal();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_file;
};

void TstTermination::init()
{
    QSettings().clear();
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_file = KvxTest::copyOfDocument(
        m_dir->filePath(QStringLiteral("ende.wj2")), QStringLiteral("ende"),
        [](const QString &path) { return KvxTest::savedDocument(path, 1); });
    QVERIFY(!m_file.isEmpty());
    clearDocumentModified();
}

void TstTermination::cleanup()
{
    clearDocumentModified();
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstTermination::typedTextOutlivesTheSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("kept");
    QTest::newRow("SIGTERM: shutdown or logout") << int(SIGTERM) << true;
    // Nothing can be done on a SIGKILL: the text since the last switch goes.
    QTest::newRow("SIGKILL") << int(SIGKILL) << false;
}

void TstTermination::typedTextOutlivesTheSignal()
{
    QFETCH(int, signal);
    QFETCH(bool, kept);
    const int status = typeThenSignal(m_file, signal);
    QVERIFY2(status != -1, "the program did not come up with the report");
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == signal,
             qPrintable(QStringLiteral("status %1").arg(status)));
    QVERIFY(QFileInfo::exists(m_file + QStringLiteral(".workingcopy")));

    KVXMessage::Recorder boxes(QMessageBox::Cancel);
    KVXMainWindow window;
    window.show();
    QCOMPARE(window.openDocument(m_file, false, true), KVXMainWindow::DocumentResult::Done);
    const QString weather = window.document()
                                ->modelEntryAll()
                                ->fieldData(0, QStringLiteral("env_weather1"))
                                .toString();
    QCOMPARE(weather == Typed, kept);
    QCOMPARE(window.documentHasUnsavedWork(), kept);
    window.closeDocument(false);
}

KVX_TEST_MAIN(TstTermination, KvxTest::DocumentApp)
#include "tst_termination.moc"
