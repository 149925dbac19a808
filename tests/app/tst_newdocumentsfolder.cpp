// Where the folder of new documents in the data folder cannot be used (the
// data folder not writable, the folder itself not writable, or another
// account's), as an ordinary user meets it: the program, run in a process of
// its own without a document, still makes its new document; a word typed
// into it and stored survives SIGTERM and SIGKILL in the user's state folder,
// never in the run's temporary folder, which the next start sweeps; and the
// next start names the folder that cannot be used and offers the word.
#include "app/kvxprogram.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/forkedchild.h"
#include "tests/common/ordinaryuser.h"
#include "tests/common/runprogram.h"
#include "tests/common/testmain.h"
#include "tests/common/userkeys.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString Typed = QStringLiteral("Schneeregen");
const QString ProgramFolder = QStringLiteral("Tarnholm - Software/Werkjournal");
// Under the test's HOME: a data folder whose folder of new documents is
// another account's, made so before the test became the ordinary user.
const QString OthersData = QStringLiteral("data-others");

QString newDocumentsIn(const QString &data)
{
    return data + QLatin1Char('/') + ProgramFolder + QStringLiteral("/new-documents");
}

QString stateFolder()
{
    return QDir::homePath() + QStringLiteral("/.local/state/") + ProgramFolder
        + QStringLiteral("/new-documents");
}

// Runs the program without a document in a child process, types the word
// into the first report's weather, stores it as a switch of report does, and
// sends the signal. The child's end status, or -1.
int typeStoreThenSignal(int signal)
{
    return KvxTest::signalOnceUp(
        QStringList(),
        [](KVXMainWindow *window) {
            QApplication::setActiveWindow(window);
            auto *field = window->findChild<QLineEdit *>(QStringLiteral("entrydataEnvWeather1"));
            if (!field)
                _exit(6);
            KvxTest::showPageOf(field);
            field->setFocus();
            KvxTest::settle();
            KvxTest::typeAsUser(Typed);
            KvxTest::settle();
            if (field->text() != Typed || !window->entryWidget()->actionAskForSubmit())
                _exit(6);
        },
        { signal });
}

// The next start without a document, every question answered "Öffnen":
// "<weather 1 of the first report>|<unsaved work>" and then each box's text
// on a line of its own. Empty where it did not come up.
QByteArray nextStart()
{
    return KvxTest::lookAtNextStart(
        QMessageBox::Open, [](KVXMainWindow *window, const KVXMessage::Recorder &boxes) {
            KVXSqlTableModel *reports = window->document()->modelEntryAll();
            QByteArray seen
                = reports->fieldData(0, QStringLiteral("env_weather1")).toString().toUtf8() + '|'
                + (window->documentHasUnsavedWork() ? "unsaved" : "saved");
            for (const KVXMessage::Request &request : boxes.requests())
                seen += '\n' + request.text.toUtf8();
            return seen;
        });
}

// The folder of the user's own in the system's temporary folder.
QString temporaryStores()
{
    return QDir::tempPath() + QStringLiteral("/~kvxdesk-new-documents-")
        + QString::number(::geteuid());
}

// Everything under the run's temporary folder, for the word's store.
QStringList storesUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, { QStringLiteral("*.wj2") }, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}
} // namespace

class TstNewDocumentsFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void wordKeptWhereTheNextStartOffersIt_data();
    void wordKeptWhereTheNextStartOffersIt();

private:
    QString m_data;
};

void TstNewDocumentsFolder::initTestCase()
{
    QVERIFY2(::geteuid() != 0, "runs as an ordinary user: root writes through every mode");
    m_data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
}

void TstNewDocumentsFolder::cleanup()
{
    for (const QString &store : KVXDocument::leftNewDocuments())
        KVXDocument::discardNewDocument(store);
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data));
}

void TstNewDocumentsFolder::wordKeptWhereTheNextStartOffersIt_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("unusable");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("sent");
    QTest::addColumn<bool>("stateUnusable");
    const QString home = QDir::homePath();
    for (const int signal : { SIGTERM, SIGKILL }) {
        const char *name = signal == SIGTERM ? "SIGTERM" : "SIGKILL";
        QTest::addRow("data folder not writable, %s", name)
            << home + QStringLiteral("/data-readonly")
            << home + QStringLiteral("/data-readonly/") + ProgramFolder << 0555 << signal << false;
        QTest::addRow("new-documents not writable, %s", name)
            << home + QStringLiteral("/data-closed")
            << newDocumentsIn(home + QStringLiteral("/data-closed")) << 0500 << signal << false;
        QTest::addRow("new-documents another account's, %s", name)
            << home + QLatin1Char('/') + OthersData
            << newDocumentsIn(home + QLatin1Char('/') + OthersData) << 0 << signal << false;
        QTest::addRow("data and state folders not writable, %s", name)
            << home + QStringLiteral("/data-readonly")
            << home + QStringLiteral("/data-readonly/") + ProgramFolder << 0555 << signal << true;
    }
}

void TstNewDocumentsFolder::wordKeptWhereTheNextStartOffersIt()
{
    QFETCH(QString, data);
    QFETCH(QString, unusable);
    QFETCH(int, mode);
    QFETCH(int, sent);
    QFETCH(bool, stateUnusable);
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    // Neither folder: the stores go to the user's own folder in the system's
    // temporary folder, which a start does not sweep.
    const QString stateBase = QDir::homePath() + QStringLiteral("/state-readonly");
    if (stateUnusable) {
        QVERIFY(QDir().mkpath(stateBase));
        QVERIFY(::chmod(QFile::encodeName(stateBase).constData(), 0555) == 0);
        qputenv("XDG_STATE_HOME", QFile::encodeName(stateBase));
    }
    const QString keptIn = stateUnusable ? temporaryStores() : stateFolder();
    if (mode != 0) {
        QVERIFY(QDir().mkpath(unusable));
        QVERIFY(::chmod(QFile::encodeName(unusable).constData(), mode_t(mode)) == 0);
    } else {
        struct stat info;
        if (::stat(QFile::encodeName(unusable).constData(), &info) != 0)
            QSKIP("another account's folder is made only where the test starts as root");
        QVERIFY(info.st_uid != ::geteuid());
    }
    QCOMPARE(KVXDocument::leftNewDocuments(), QStringList());

    const int status = typeStoreThenSignal(sent);
    QVERIFY2(status != -1, "the program did not come up with a new document");
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == sent,
             qPrintable(QStringLiteral("status %1").arg(status)));
    const QStringList left = KVXDocument::leftNewDocuments();
    QCOMPARE(left.size(), 1);
    QVERIFY2(left.first().startsWith(keptIn + QLatin1Char('/')), qPrintable(left.first()));
    QCOMPARE(storesUnder(QDir::tempPath()), stateUnusable ? left : QStringList());

    const QByteArray seen = nextStart();
    const QList<QByteArray> lines = seen.split('\n');
    QCOMPARE(lines.first(), (Typed + QStringLiteral("|unsaved")).toUtf8());
    QVERIFY2(seen.contains(QFile::encodeName(unusable)), seen.constData());
    const QString state = stateUnusable ? newDocumentsIn(stateBase) : stateFolder();
    QVERIFY2(seen.contains(QFile::encodeName(state)), seen.constData());
    QVERIFY2(seen.contains("kann nicht verwendet werden"), seen.constData());
    QVERIFY2(seen.contains(QFile::encodeName(left.first())), seen.constData());
    // Where the work is kept, and what that folder does not keep.
    QCOMPARE(seen.contains("Neustart des Rechners"), stateUnusable);

    if (mode != 0)
        ::chmod(QFile::encodeName(unusable).constData(), 0700);
    if (stateUnusable) {
        ::chmod(QFile::encodeName(stateBase).constData(), 0700);
        qunsetenv("XDG_STATE_HOME");
    }
}

int main(int argc, char *argv[])
{
    QTEST_SET_MAIN_SOURCE_PATH
    KvxTest::becomeOrdinaryUser(
        argv, { OthersData + QLatin1Char('/') + ProgramFolder + QStringLiteral("/new-documents") });
    return KvxTest::runTest<TstNewDocumentsFolder>(argc, argv, KvxTest::DocumentApp);
}

#include "tst_newdocumentsfolder.moc"
