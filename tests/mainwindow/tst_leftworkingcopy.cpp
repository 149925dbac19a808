// Work that a killed run left in its working copy comes back at the next open
// as unsaved work: the title shows it and closing asks before it goes. Where
// the document file changed after the working copy was made from it, the
// user chooses which to open and the other stays beside the document.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsavedfingerprint.h"
#include "document/kvxsqltablemodel.h"
#include "mainwindow/kvxmainwindow.h"

#include "tests/common/documentfixture.h"
#include "tests/common/killedrun.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testservices.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
const QString SaveQuestion
    = QStringLiteral("Das Dokument wurde geändert. Möchten Sie die Änderungen speichern?");
const QString ChoiceTitle = QStringLiteral("Datei-Warnung");

using KvxTest::leaveWorkingCopy;
using KvxTest::sqlite;

QString projectName(const QString &file)
{
    return sqlite(file, QStringLiteral("SELECT name FROM kvx WHERE id = 1"));
}

int countOf(const QList<KVXMessage::Request> &requests, const QString &text)
{
    int count = 0;
    for (const KVXMessage::Request &request : requests) {
        if (request.text == text)
            ++count;
    }
    return count;
}

// The files beside the document whose names say which state they keep.
QStringList keptBeside(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral("p (*).wj2") }, QDir::Files);
}
} // namespace

class TstLeftWorkingCopy : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void leftWorkCountsAsUnsaved_data();
    void leftWorkCountsAsUnsaved();
    void changedFileIsNeverSilentlyReplaced_data();
    void changedFileIsNeverSilentlyReplaced();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_file;
};

void TstLeftWorkingCopy::init()
{
    QSettings().clear();
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_file = KvxTest::killedRunDocument(m_dir->filePath(QStringLiteral("p.wj2")));
    QVERIFY(!m_file.isEmpty());
    clearDocumentModified();
}

void TstLeftWorkingCopy::cleanup()
{
    clearDocumentModified();
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstLeftWorkingCopy::leftWorkCountsAsUnsaved_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("asks");
    // Nothing knows the document's bytes any more, and nothing changed it:
    // its change time is the one the working copy was made from.
    QTest::addColumn<bool>("noteRemoved");
    QTest::newRow("killed after an edit") << "Neu" << true << false;
    QTest::newRow("killed with nothing edited") << "" << false << false;
    QTest::newRow("killed after an edit, note removed") << "Neu" << true << true;
}

void TstLeftWorkingCopy::leftWorkCountsAsUnsaved()
{
    QFETCH(QString, edit);
    QFETCH(bool, asks);
    QFETCH(bool, noteRemoved);
    QVERIFY(leaveWorkingCopy(m_file, edit));
    if (noteRemoved)
        QFile::remove(KVXSavedFingerprint::noteName(m_file));
    QVERIFY(!QFileInfo::exists(KVXSavedFingerprint::noteName(m_file)) || !noteRemoved);
    QVERIFY(QFileInfo::exists(m_file + QStringLiteral(".workingcopy")));
    const QString shown = edit.isEmpty() ? KvxTest::killedRunSavedName() : edit;

    KVXMessage::Recorder boxes(QMessageBox::Cancel);
    KVXMainWindow window;
    window.show();
    QCOMPARE(window.openDocument(m_file, false, true), KVXMainWindow::DocumentResult::Done);
    QCOMPARE(boxes.requests().size(), 0);
    QCOMPARE(window.document()->modelKvx()->dataById(1, QStringLiteral("name")).toString(), shown);
    QCOMPARE(window.documentHasUnsavedWork(), asks);
    window.updateWindowTitle();
    QCOMPARE(window.windowTitle(),
             (asks ? QStringLiteral("*") : QString()) + QStringLiteral("p.wj2 - Werkjournal"));

    // Cancel keeps the work open; Save writes it to the file.
    QCOMPARE(window.close(), !asks);
    QCOMPARE(countOf(boxes.requests(), SaveQuestion), asks ? 1 : 0);
    if (asks) {
        QVERIFY(window.document()->state_valid());
        boxes.setAnswer(QMessageBox::Save);
        QVERIFY(window.close());
    }
    QCOMPARE(projectName(m_file), shown);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList { QStringLiteral("p.wj2") }
                 + (asks ? QStringList { "p.wj2.bak" } : QStringList()));
}

void TstLeftWorkingCopy::changedFileIsNeverSilentlyReplaced_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("opened"); // empty: nothing opened
    QTest::addColumn<QString>("keptName"); // what the name beside says
    QTest::addColumn<QString>("kept"); // the project name in the file kept beside
    // Without a kept state: a file system without extended attributes, or a
    // working copy an older build made. The colleague's file is then the
    // older one, as when the user went on working after the colleague saved.
    QTest::addColumn<bool>("stateKept");
    // The colleague's program wrote the document file in place and put its
    // size and modification time back: only the change time moved.
    QTest::addColumn<bool>("timesPutBack");
    // The note of the bytes is gone as well (an emptied cache folder, a new
    // profile): nothing is known of the bytes, only the change time moved.
    QTest::addColumn<bool>("noteRemoved");
    for (const int how : { 0, 1, 2, 3 }) {
        const bool stateKept = how != 1;
        const bool timesPutBack = how >= 2;
        const bool noteRemoved = how == 3;
        const QString named = how == 0 ? QString()
            : how == 1                 ? QStringLiteral(", no state kept")
            : how == 2                 ? QStringLiteral(", written in place, times put back")
                       : QStringLiteral(", written in place, times put back, note removed");
        QTest::newRow(qPrintable("the working copy" + named))
            << int(QMessageBox::Yes) << "Neu"
            << "Dateistand"
            << "Kollege" << stateKept << timesPutBack << noteRemoved;
        QTest::newRow(qPrintable("the document file" + named))
            << int(QMessageBox::No) << "Kollege"
            << "nicht gespeicherte Arbeit"
            << "Neu" << stateKept << timesPutBack << noteRemoved;
        QTest::newRow(qPrintable("cancelled" + named))
            << int(QMessageBox::Cancel) << ""
            << ""
            << "" << stateKept << timesPutBack << noteRemoved;
    }
}

// Killed with unsaved work, then a colleague's newer copy (or a sync client)
// replaces the document file: the open asks which to keep.
void TstLeftWorkingCopy::changedFileIsNeverSilentlyReplaced()
{
    QFETCH(int, answer);
    QFETCH(QString, opened);
    QFETCH(QString, keptName);
    QFETCH(QString, kept);
    QFETCH(bool, stateKept);
    QFETCH(bool, timesPutBack);
    QFETCH(bool, noteRemoved);
    // A tick after the file was written, the open notes the bytes it found.
    if (timesPutBack)
        QThread::msleep(quint64(KVXSavedFingerprint::tickNanoseconds() / 1000000) + 100);
    QVERIFY(leaveWorkingCopy(m_file, QStringLiteral("Neu")));
    if (timesPutBack) {
        QVERIFY(QFileInfo::exists(KVXSavedFingerprint::noteName(m_file)));
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(m_file).constData(), &before), 0);
        QCOMPARE(
            KvxTest::sqliteRows(m_file,
                                { QStringLiteral("UPDATE kvx SET name = 'Kollege' WHERE id = 1"),
                                  QStringLiteral("SELECT 1") }),
            QStringList { QStringLiteral("1") });
        QCOMPARE(projectName(m_file), QStringLiteral("Kollege"));
        QCOMPARE(QFileInfo(m_file).size(), qint64(before.st_size));
        const struct timespec times[2] = { before.st_atim, before.st_mtim };
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(m_file).constData(), times, 0), 0);
        if (noteRemoved)
            QVERIFY(QFile::remove(KVXSavedFingerprint::noteName(m_file)));
    } else {
        const QString colleague = m_dir->filePath(QStringLiteral("kollege.tmp"));
        QCOMPARE(KvxTest::savedDocument(colleague, 2, QStringLiteral("Kollege")), colleague);
        QVERIFY(QFile::remove(m_file));
        QVERIFY(QFile::rename(colleague, m_file));
    }
    if (!stateKept) {
        const QByteArray copyName = QFile::encodeName(m_file + QStringLiteral(".workingcopy"));
        ::removexattr(copyName.constData(), "user.kvxdesk.document");
        char state[128];
        QVERIFY(::getxattr(copyName.constData(), "user.kvxdesk.document", state, sizeof state) < 0);
        struct stat copy;
        QCOMPARE(::stat(copyName.constData(), &copy), 0);
        const struct timeval older[2]
            = { { copy.st_mtim.tv_sec - 3600, 0 }, { copy.st_mtim.tv_sec - 3600, 0 } };
        QCOMPARE(::utimes(QFile::encodeName(m_file).constData(), older), 0);
    }
    const QByteArray newerFile = KvxTest::fileHash(m_file);
    const QByteArray workingCopy = KvxTest::fileHash(m_file + QStringLiteral(".workingcopy"));

    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    KVXMainWindow window;
    window.show();
    QCOMPARE(window.openDocument(m_file, false, true),
             opened.isEmpty() ? KVXMainWindow::DocumentResult::Failed
                              : KVXMainWindow::DocumentResult::Done);
    // The question is the only box: a cancel is answered already, and no
    // failure message follows it.
    QCOMPARE(boxes.requests().size(), 1);
    const KVXMessage::Request question = boxes.requests().first();
    QCOMPARE(question.title, ChoiceTitle);
    QVERIFY(question.buttons & QMessageBox::Cancel);

    if (opened.isEmpty()) {
        // Nothing opened, nothing changed.
        QVERIFY(!window.document()->state_valid());
        QCOMPARE(KvxTest::fileHash(m_file), newerFile);
        QCOMPARE(KvxTest::fileHash(m_file + QStringLiteral(".workingcopy")), workingCopy);
        QCOMPARE(keptBeside(m_dir->path()), QStringList());
        return;
    }
    QCOMPARE(window.document()->modelKvx()->dataById(1, QStringLiteral("name")).toString(), opened);
    const QStringList beside = keptBeside(m_dir->path());
    QCOMPARE(beside.size(), 1);
    QVERIFY2(beside.first().contains(keptName), qPrintable(beside.first()));
    const QString keptFile = m_dir->filePath(beside.first());
    QVERIFY2(question.text.contains(QDir::toNativeSeparators(keptFile)), qPrintable(question.text));
    QCOMPARE(projectName(keptFile), kept);
    // The working copy taken up is unsaved work; the file opened afresh is not.
    QCOMPARE(window.documentHasUnsavedWork(), answer == QMessageBox::Yes);

    boxes.setAnswer(QMessageBox::Save);
    QVERIFY(window.close());
    QCOMPARE(projectName(m_file), opened);
    QCOMPARE(projectName(keptFile), kept);
    QVERIFY(!QFileInfo::exists(m_file + QStringLiteral(".workingcopy")));
}

KVX_TEST_MAIN_SERVICES(TstLeftWorkingCopy, KvxTest::DocumentApp)
#include "tst_leftworkingcopy.moc"
