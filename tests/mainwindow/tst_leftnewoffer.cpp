// What a run that ended without saving its new document left, offered by the
// window at the next start: the offer holds a key typed ahead during
// start-up as long as the start's other questions do, and "Speichern unter …"
// takes the store out of the folder of new documents with everything SQLite
// kept beside it.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/leftnewdocument.h"
#include "tests/common/testmain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
const QString Typed = QStringLiteral("Graupel");

// The names in the store's folder that belong to it: itself and its side files.
QStringList namesOfStore(const QString &store)
{
    const QFileInfo info(store);
    return QDir(info.path())
        .entryList({ info.fileName() + QLatin1Char('*') },
                   QDir::AllEntries | QDir::Hidden | QDir::System);
}

QString weatherIn(const QString &file)
{
    QString seen;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("leftnewoffer"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT env_weather1 FROM entry")) && query.next())
                seen = query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("leftnewoffer"));
    return seen;
}
} // namespace

class TstLeftNewOffer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void offerHoldsKeysTypedAhead();
    void savedStoreLeavesNothingBehind();

private:
    QTemporaryDir *m_dir = nullptr;
};

void TstLeftNewOffer::init()
{
    for (const QString &store : KVXDocument::leftNewDocuments())
        QVERIFY(KVXDocument::discardNewDocument(store));
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TstLeftNewOffer::cleanup()
{
    for (const QString &store : KVXDocument::leftNewDocuments())
        KVXDocument::discardNewDocument(store);
    delete m_dir;
    m_dir = nullptr;
}

// A Return typed during start-up, meant for the report, meets the offer:
// it answers nothing, and the offer takes keys only once the keyboard has
// been still as long as the start's other questions wait. "Später" then
// leaves the window's own new document as it was made: no "*".
void TstLeftNewOffer::offerHoldsKeysTypedAhead()
{
    const QString store = KvxTest::leaveNewDocument(Typed);
    QVERIFY(!store.isEmpty());
    KVXMainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);

    bool upAfterKey = false;
    qint64 heldMs = -1;
    QElapsedTimer sinceKey;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, &window, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!sinceKey.isValid()) {
            QWidget *keys = box->focusWidget() ? box->focusWidget() : box;
            QTest::sendKeyEvent(QTest::Click, keys, Qt::Key_Return, QStringLiteral("\r"),
                                Qt::NoModifier);
            sinceKey.start();
            return;
        }
        if (!box->property("kvxKeysTaken").toBool())
            return;
        heldMs = sinceKey.elapsed();
        upAfterKey = true;
        poll.stop();
        box->button(QMessageBox::Cancel)->click();
    });
    poll.start();
    QVERIFY(!window.offerLeftNewDocuments());
    poll.stop();
    QVERIFY2(upAfterKey, "the key typed ahead answered the offer");
    // The hold counts from the key's handling, this clock from just after it.
    QVERIFY2(heldMs >= KVXMessage::KeysStillMs * 19 / 20,
             qPrintable(QStringLiteral("keys taken %1 ms after the last").arg(heldMs)));
    QCOMPARE(KVXDocument::leftNewDocuments(), QStringList { store });
    QVERIFY(window.document()->state_new());
    QVERIFY2(!window.windowTitle().startsWith(QLatin1Char('*')), qPrintable(window.windowTitle()));
    window.closeDocument(false);
}

// Saved under a name at once from the offer: the work goes into the file,
// and nothing of the store stays in the folder of new documents, neither
// the store nor the journal SQLite kept beside it.
void TstLeftNewOffer::savedStoreLeavesNothingBehind()
{
    const QString store = KvxTest::leaveNewDocument(Typed);
    QVERIFY(!store.isEmpty());
    QVERIFY(namesOfStore(store).size() > 1);
    const QString saved = m_dir->filePath(QStringLiteral("gerettet.wj2"));
    KVXFileDialog::Recorder files;
    files.queueAnswer(saved);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    {
        KVXMainWindow window;
        window.show();
        QVERIFY(window.offerLeftNewDocuments());
        QVERIFY(!window.document()->state_new());
        QCOMPARE(window.document()->filepath(), saved);
        QCOMPARE(namesOfStore(store), QStringList());
        window.closeDocument(false);
    }
    QCOMPARE(weatherIn(saved), Typed);
    QCOMPARE(namesOfStore(store), QStringList());
    QCOMPARE(KVXDocument::leftNewDocuments(), QStringList());
}

KVX_TEST_MAIN(TstLeftNewOffer, KvxTest::DocumentApp)

#include "tst_leftnewoffer.moc"
