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
#include "tests/common/runprogram.h"
#include "tests/common/testmain.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TstUpdateNotice : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noKeyReachesReportWhileNoticeIsUp();

private:
    QTemporaryDir *m_dir = nullptr;
};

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
    const QString folder = m_dir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(folder));
    const QString answered = m_dir->filePath(QStringLiteral("answered"));
    {
        // Tells of its notice only where it is asked to, as verprobe does,
        // and holds it up until the test answers it.
        QFile checker(folder + QStringLiteral("/verprobe"));
        QVERIFY(checker.open(QIODevice::WriteOnly));
        checker.write(QStringLiteral("#!/bin/sh\n"
                                     "[ \"$VERPROBE_NOTICE_MARKS\" = 1 ] || exit 3\n"
                                     "echo 'verprobe-notice: open'\n"
                                     "i=0\n"
                                     "while [ ! -e '%1' ] && [ $i -lt 600 ]; do\n"
                                     "  sleep 0.05; i=$((i+1))\n"
                                     "done\n"
                                     "echo 'verprobe-notice: closed'\n"
                                     "sleep 30\n")
                          .arg(answered)
                          .toUtf8());
    }
    QFile::setPermissions(folder + QStringLiteral("/verprobe"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    kvxHooks().updateCheck
        = KVXHooks::UpdateCheck { folder, [] { return true; }, QUrl(), [] { return true; } };

    // The unsaved report at the end is not kept.
    KVXMessage::Recorder recorder(QMessageBox::No);
    bool noticeSeen = false;
    QStringList reached;
    QString dateBefore;
    QString dateAfterNotice;
    bool markedWhileUp = true;
    const int result = KvxTest::runProgram([&] {
        QApplication::setActiveWindow(g_mainWindow);
        noticeSeen = QTest::qWaitFor([] { return KVXUpdateNotice::isUp(); }, 10000);
        if (!noticeSeen)
            return;
        auto *date = g_mainWindow->entryWidget()->findChild<QLineEdit *>(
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

KVX_TEST_MAIN(TstUpdateNotice, KvxTest::Resources)

#include "tst_updatenotice.moc"
