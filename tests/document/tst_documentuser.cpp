// What the user of a document sees comes only through the user it was handed:
// a document without one shows no box, sets no cursor and answers every
// question the safe way, keeping what it would have said; the user a window
// hands in hears each stretch of busy work begin and end.
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QApplication>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// What could be seen at moments inside open, save and a new report.
struct Screen
{
    int looks = 0;
    int cursors = 0;
    QStringList boxes;

    void look()
    {
        ++looks;
        if (QApplication::overrideCursor())
            ++cursors;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                boxes << box->text();
        }
    }
};

// A window's user that also notes the busy calls it gets.
class CountingUser : public KVXMessage::WindowUser
{
public:
    void busyBegins(const KVXMessage::BusyNotice &notice) override
    {
        ++begins;
        notices << notice.text();
        WindowUser::busyBegins(notice);
        cursorWhileBusy = QApplication::overrideCursor()
            && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    }
    void busyEnds() override
    {
        ++ends;
        WindowUser::busyEnds();
    }

    int begins = 0;
    int ends = 0;
    bool cursorWhileBusy = false;
    QStringList notices;
};

// A view, which the file format does not have: opening the file removes it
// and tells the user so.
bool addView(const QString &file)
{
    sqlite3 *db = nullptr;
    const bool done = sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, "CREATE VIEW fremd AS SELECT 1", nullptr, nullptr, nullptr)
            == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

bool addPredecessorNumber(const QString &number)
{
    QSqlQuery insert(*KVXDocument::database());
    insert.prepare(
        QStringLiteral("INSERT INTO external_entry_number (number, filepath) VALUES (:n, :f)"));
    insert.bindValue(QStringLiteral(":n"), number);
    insert.bindValue(QStringLiteral(":f"), QStringLiteral("/vorher.wj2"));
    return insert.exec();
}

} // namespace

class TstDocumentUser : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void withoutUserNothingIsShown();
    void windowUserHearsTheBusyWork();
};

void TstDocumentUser::cleanup()
{
    kvxHooks().saveStepFault = nullptr;
    QVERIFY(!QApplication::overrideCursor());
}

// Open, save and a new report that widens the numbers and meets a number of
// the predecessor file: the wait cursor, the widening notice, the file
// warning and the question would all have been on the screen.
void TstDocumentUser::withoutUserNothingIsShown()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("still.wj2"));
    QVERIFY(!KvxTest::savedDocument(path).isEmpty());
    QVERIFY(addView(path));

    // Anything handed to the message seam would be a box on the screen.
    KVXMessage::Recorder seam(QMessageBox::Yes);
    Screen screen;
    KVXDocument document;
    connect(&document, &KVXDocument::documentOpened, this, [&screen]() { screen.look(); });
    kvxHooks().saveStepFault = [&screen](int) {
        screen.look();
        return true;
    };

    KVX_VERIFY_OK(document.open(path));
    KvxTest::setReportNumbers(&document, { "999" });
    connect(document.modelEntryAll(), &QAbstractItemModel::dataChanged, this,
            [&screen]() { screen.look(); });
    KVX_VERIFY_OK(document.appendEntry());
    QCOMPARE(document.entryNumberText(1), QStringLiteral("1000"));
    QVERIFY(addPredecessorNumber(QStringLiteral("1001")));
    document.modelExternalEntryNumber()->select();
    // The question is answered the safe way: no number twice.
    QVERIFY(document.appendEntry().error().isCancelled());
    KVX_VERIFY_OK(document.save());
    KVX_VERIFY_OK(document.close());

    QVERIFY(screen.looks > 3);
    QCOMPARE(screen.cursors, 0);
    QCOMPARE(screen.boxes, QStringList());
    QCOMPARE(seam.requests().size(), 0);
    // What would have been said is kept.
    QCOMPARE(document.unheard().told().size(), 1);
    QCOMPARE(document.unheard().told().first().title(), QStringLiteral("Datei-Warnung"));
    QCOMPARE(document.unheard().asked().size(), 1);
    QVERIFY(document.unheard().asked().first().text.contains(QStringLiteral("1001")));
    QVERIFY(document.unheard().busyCount() >= 3);
}

// The same work with a window's user: the busy calls come in pairs, the wait
// cursor is up while they last, the widening shows its notice, and the
// messages reach the message seam.
void TstDocumentUser::windowUserHearsTheBusyWork()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("laut.wj2"));
    QVERIFY(!KvxTest::savedDocument(path).isEmpty());
    QVERIFY(addView(path));

    KVXMessage::Recorder seam(QMessageBox::No);
    CountingUser user;
    Screen screen;
    KVXDocument document;
    document.setUser(&user);
    KVX_VERIFY_OK(document.open(path));
    QCOMPARE(user.begins, 1);
    QCOMPARE(user.ends, 1);
    QVERIFY(user.cursorWhileBusy);
    QCOMPARE(seam.requests().size(), 1);
    QCOMPARE(seam.requests().first().title, QStringLiteral("Datei-Warnung"));

    KvxTest::setReportNumbers(&document, { "999" });
    connect(document.modelEntryAll(), &QAbstractItemModel::dataChanged, this,
            [&screen]() { screen.look(); });
    KVX_VERIFY_OK(document.appendEntry());
    QCOMPARE(user.begins, 2);
    QCOMPARE(user.ends, 2);
    QVERIFY2(user.notices.last().contains(QStringLiteral("4-stellige")),
             qPrintable(user.notices.last()));
    QVERIFY(screen.cursors > 0);
    QVERIFY(!screen.boxes.isEmpty());
    QVERIFY(screen.boxes.first().contains(QStringLiteral("4-stellige")));

    KVX_VERIFY_OK(document.save());
    QCOMPARE(user.begins, 3);
    QCOMPARE(user.ends, 3);
    KVX_VERIFY_OK(document.close());
    QVERIFY(document.unheard().told().isEmpty());
    QVERIFY(document.unheard().asked().isEmpty());
    QCOMPARE(document.unheard().busyCount(), 0);
    QVERIFY(!QApplication::overrideCursor());
}

KVX_TEST_MAIN(TstDocumentUser, KvxTest::DocumentApp)
#include "tst_documentuser.moc"
