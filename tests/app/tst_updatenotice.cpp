// The update checker's notice at the start: while it waits for an answer,
// the keys the user types go nowhere in the program's own window, however
// soon after a click they come; once it is answered, they reach the report
// again. The checker here is a stand-in that tells of its notice as the
// real one does when kvxdesk asks it to.
#include "app/kvxprogram.h"
#include "app/kvxupdatenotice.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/noticechecker.h"
#include "tests/common/runprogram.h"
#include "tests/common/testmain.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

class TstUpdateNotice : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noKeyReachesReportWhileNoticeIsUp();
    void noticeWaitsForStartQuestions();

private:
    // A stand-in checker in its own folder, made known to the program: it
    // leaves the file "started" when it runs, tells of its notice as verprobe
    // does when asked to, and holds it up until the file "answered" exists.
    QString installChecker();

    QTemporaryDir *m_dir = nullptr;
};

QString TstUpdateNotice::installChecker()
{
    const QString folder = m_dir->filePath(QStringLiteral("bin"));
    if (!QDir().mkpath(folder))
        return QString();
    {
        QFile checker(folder + QStringLiteral("/verprobe"));
        if (!checker.open(QIODevice::WriteOnly))
            return QString();
        checker.write(
            (QStringLiteral("#!/bin/sh\n: > '%1'\n").arg(m_dir->filePath(QStringLiteral("started")))
             + KvxTest::noticeUntilAnswered(m_dir->filePath(QStringLiteral("answered")))
             + QStringLiteral("sleep 30\n"))
                .toUtf8());
    }
    QFile::setPermissions(folder + QStringLiteral("/verprobe"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    kvxHooks().updateCheck
        = KVXHooks::UpdateCheck { folder, [] { return true; }, QUrl(), [] { return true; } };
    return folder;
}

void TstUpdateNotice::init()
{
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    m_dir = new QTemporaryDir;
}

void TstUpdateNotice::cleanup()
{
    kvxHooks().updateCheck = {};
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstUpdateNotice::noKeyReachesReportWhileNoticeIsUp()
{
    QVERIFY(!installChecker().isEmpty());
    const QString answered = m_dir->filePath(QStringLiteral("answered"));

    // The unsaved report at the end is not kept.
    KVXMessage::Recorder recorder(QMessageBox::No);
    bool noticeSeen = false;
    QStringList reached;
    QString dateBefore;
    QString dateAfterNotice;
    bool markedWhileUp = true;
    const int result = KvxTest::runProgram([&] {
        KVXMainWindow *window = KvxTest::shownMainWindow();
        QApplication::setActiveWindow(window);
        noticeSeen = QTest::qWaitFor([] { return KVXUpdateNotice::isUp(); }, 10000);
        if (!noticeSeen)
            return;
        auto *date = window->entryWidget()->findChild<QLineEdit *>(
            QStringLiteral("entrydataInspectionDate"));
        if (!date)
            return;
        clearDocumentModified();
        dateBefore = date->text();
        for (int delay : { 0, 50, 300 }) {
            QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, QPoint(5, date->height() / 2));
            QTest::qWait(delay);
            QTest::keyClick(date, Qt::Key_End);
            QTest::keyClicks(date, QStringLiteral("1"));
            QTest::keyClick(date, Qt::Key_Return);
            if (date->text() != dateBefore)
                reached << QStringLiteral("date after %1 ms").arg(delay);
        }
        // Nor does an editing key combination: Ctrl+V would paste.
        QApplication::clipboard()->setText(QStringLiteral("2"));
        QTest::keyClick(date, Qt::Key_V, Qt::ControlModifier);
        if (date->text() != dateBefore)
            reached << QStringLiteral("Ctrl+V");
        markedWhileUp = KVXDocumentModified::isMarked();

        QFile(answered).open(QIODevice::WriteOnly);
        if (!QTest::qWaitFor([] { return !KVXUpdateNotice::isUp(); }, 10000))
            return;
        // Answered: the keys are the report's again.
        QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, QPoint(5, date->height() / 2));
        QTest::keyClick(date, Qt::Key_End);
        QTest::keyClicks(date, QStringLiteral("1"));
        dateAfterNotice = date->text();
    });
    QCOMPARE(result, 0);
    QVERIFY(noticeSeen);
    QVERIFY(!dateBefore.isEmpty());
    QCOMPARE(reached, QStringList());
    QVERIFY(!markedWhileUp);
    QCOMPARE(dateAfterNotice, dateBefore + QStringLiteral("1"));
    QVERIFY(!KVXUpdateNotice::isUp());
}

// The checker's notice is a window of another program, above the program's
// own: started with the program, it lay over the question the start asks
// when the document given on the command line has an SQLite journal beside
// it, and hid its text. It starts only once that question is answered.
void TstUpdateNotice::noticeWaitsForStartQuestions()
{
    QVERIFY(!installChecker().isEmpty());
    const QString started = m_dir->filePath(QStringLiteral("started"));
    const QString document = KvxTest::savedDocument(m_dir->filePath(QStringLiteral("p.wj2")));
    QVERIFY(!document.isEmpty());
    {
        // Not one this program left: it asks whether to open with it.
        QFile journal(document + QStringLiteral("-journal"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(QByteArray(512, 'x'));
    }

    QStringList asked;
    QStringList askedWhileChecking;
    const KVXMessage::Responder previous
        = KVXMessage::setResponder([&](const KVXMessage::Request &request) {
              asked << request.title;
              // Time enough for a checker started with the program to be up.
              if (QTest::qWaitFor([&] { return QFileInfo::exists(started); }, 1500))
                  askedWhileChecking << request.title;
              if (request.title == QLatin1String("Datei-Warnung"))
                  return QMessageBox::Cancel;
              return request.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
          });

    bool checkerStarted = false;
    bool noticeSeen = false;
    bool noticeClosed = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Once the start is over: the window is up while it asks.
        KVXMainWindow *window = KvxTest::shownMainWindow();
        if (!window || QThread::currentThread()->loopLevel() < 1)
            return;
        poll.stop();
        // Its questions answered, the start has the checker run after all.
        checkerStarted = QTest::qWaitFor([&] { return QFileInfo::exists(started); }, 10000);
        noticeSeen = QTest::qWaitFor([] { return KVXUpdateNotice::isUp(); }, 10000);
        QFile(m_dir->filePath(QStringLiteral("answered"))).open(QIODevice::WriteOnly);
        noticeClosed = QTest::qWaitFor([] { return !KVXUpdateNotice::isUp(); }, 10000);
        window->close();
        QCoreApplication::exit(0);
    });
    poll.start();
    const int result = KVXProgram::run(*qApp, { document });
    KVXMessage::setResponder(previous);

    QCOMPARE(result, 0);
    QVERIFY(asked.contains(QStringLiteral("Datei-Warnung")));
    QCOMPARE(askedWhileChecking, QStringList());
    QVERIFY(checkerStarted);
    QVERIFY(noticeSeen);
    QVERIFY(noticeClosed);
}

KVX_TEST_MAIN(TstUpdateNotice, KvxTest::Resources)

#include "tst_updatenotice.moc"
