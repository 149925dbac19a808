// A key typed right after a click that brings a question, through the real
// main window with the program's key filter installed, as kvxdesk runs:
// Return, Space, Escape or a button's letter 0, 50 or 150 ms after the click
// on "Bericht abschließen", on a table's "Eintrag entfernen" and on the mail
// dialog's "+" beside its address lists answers nothing. The question stays
// up with its buttons greyed until it has been read with the keyboard
// still, the key reaches no field, and the answer given then is the one
// that counts. A question asked from the enlarged table comes up above it.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "exchange/kvxadresstableview.h"
#include "exchange/kvxmaildialog.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/programkeyfilter.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxtableview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

using KvxTest::settle;

// One open report with a crew, and a company with an address for the mail
// dialog's lists.
QString makeDocument(const QString &path)
{
    if (KvxTest::savedDocument(path, 1).isEmpty())
        return QString();
    const bool filled = KvxTest::runSql(
        path,
        QStringLiteral(
            "INSERT INTO entry_workforce (id, entry_id, company_id, comment, person_count, "
            "person_type, man_hours, pos) VALUES (1, (SELECT max(id) FROM entry), NULL, "
            "'Rohbau', 1, 'Polier', 8, 1);"
            "INSERT INTO company (category, type, firstname, lastname, company, street, plz, "
            "city, telephone, telefax, mobile, email) VALUES (1, 'Rohbau', 'Uwe', 'Maier', "
            "'Nordbau GmbH', '', '', '', '', '', '', 'maier@nordbau.example');"
            "UPDATE entry SET locked = 0"));
    return filled ? path : QString();
}

// What the user met after the click: whether the question was still up
// once the key had come, greyed and above which window, and whether it
// took the answer given once it took keys.
struct Met
{
    bool keySent = false;
    bool upAfterKey = false;
    bool greyed = false;
    QWidget *above = nullptr;
    bool answered = false;
};

// Sends the key delay ms after the click to whatever has the keyboard,
// then looks at the question, waits until it takes keys and answers it
// "Nein" by a click. Runs from the event loops the click opens.
void watchQuestion(int delay, Qt::Key key, Met *met)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, delay, key, met] {
        if (!met->keySent) {
            if (clock->elapsed() < delay)
                return;
            QWidget *target = QApplication::focusWidget();
            if (!target)
                target = QApplication::activeModalWidget();
            if (!target)
                target = QApplication::activeWindow();
            if (target)
                QTest::keyClick(target, key);
            met->keySent = true;
            clock->restart();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // Answered by the key (or never asked): nothing more to see.
            if (clock->elapsed() > 3000)
                poll->deleteLater();
            return;
        }
        if (!met->upAfterKey) {
            met->upAfterKey = true;
            met->above = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            met->greyed = box->button(QMessageBox::No) && !box->button(QMessageBox::No)->isEnabled()
                && box->button(QMessageBox::Yes) && !box->button(QMessageBox::Yes)->isEnabled();
        }
        if (!box->property("kvxKeysTaken").toBool()) {
            if (clock->elapsed() > 10000)
                box->done(QMessageBox::Cancel);
            return;
        }
        poll->stop();
        poll->deleteLater();
        QAbstractButton *no = box->button(QMessageBox::No);
        met->answered = no && no->isEnabled();
        if (no)
            QTest::mouseClick(no, Qt::LeftButton);
        if (box->isVisible())
            box->done(QMessageBox::Cancel);
    });
    poll->start();
}

} // namespace

class TstEarlyAnswers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void keyAfterTheClickAnswersNothing_data();
    void keyAfterTheClickAnswersNothing();
    void questionComesUpAboveTheEnlargedTable();

private:
    KvxTest::ReportWindow m_report { QStringLiteral("frage"), &makeDocument };
    KvxTest::ProgramKeyFilter m_keys;
};

void TstEarlyAnswers::initTestCase()
{
    m_report.makeWindow();
}

void TstEarlyAnswers::cleanupTestCase()
{
    m_report.dropWindow();
}

void TstEarlyAnswers::init()
{
    m_report.copyDocument();
    m_keys.install();
}

void TstEarlyAnswers::cleanup()
{
    m_keys.remove();
    m_report.hideOtherWindows();
    m_report.closeDocument();
}

void TstEarlyAnswers::keyAfterTheClickAnswersNothing_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("delay");
    const QList<QPair<const char *, int>> keys = { { "Return", Qt::Key_Return },
                                                   { "Space", Qt::Key_Space },
                                                   { "Escape", Qt::Key_Escape },
                                                   { "J", Qt::Key_J },
                                                   { "N", Qt::Key_N } };
    for (const char *place : { "Bericht abschließen", "Eintrag entfernen", "Adressenliste +" }) {
        for (const auto &key : keys) {
            for (int delay : { 0, 50, 150 })
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2, %3 ms")
                                   .arg(QString::fromUtf8(place), QLatin1String(key.first))
                                   .arg(delay)))
                    << QString::fromUtf8(place) << key.second << delay;
        }
    }
}

void TstEarlyAnswers::keyAfterTheClickAnswersNothing()
{
    QFETCH(QString, place);
    QFETCH(int, key);
    QFETCH(int, delay);
    m_report.open();
    // The user looks at the report before the click: the open's work and
    // the keys of the case before are long over.
    QTest::qWait(KVXMessage::KeysStillMs + 50);
    KVXMainWindow *window = m_report.window();
    KVXDocument *document = window->document();
    Met met;

    if (place == QLatin1String("Bericht abschließen")) {
        QPushButton *finish = m_report.form()->pushButtonFinish;
        KvxTest::showPageOf(finish);
        watchQuestion(delay, Qt::Key(key), &met);
        QTest::mouseClick(finish, Qt::LeftButton);
        settle();
        QCOMPARE(met.above, window);
        QCOMPARE(document->modelEntryAll()->fieldData(0, QStringLiteral("locked")).toInt(), 0);
    } else if (place == QLatin1String("Eintrag entfernen")) {
        KVXTableView *workforce = m_report.showView("entrydataWorkforce");
        QVERIFY(workforce);
        workforce->setFocus();
        workforce->setCurrentIndex(workforce->model()->index(0, workforce->fieldIndex("comment")));
        workforce->selectRow(0);
        settle();
        watchQuestion(delay, Qt::Key(key), &met);
        QTest::mouseClick(workforce->deleteButton(), Qt::LeftButton);
        settle();
        QCOMPARE(met.above, window);
        QCOMPARE(workforce->model()->rowCount(), 1);
    } else {
        bool done = false;
        int items = -1;
        QString name;
        QWidget *dialogWindow = nullptr;
        KvxTest::whenModal<KVXMailDialog>([&](KVXMailDialog *dialog) {
            dialogWindow = dialog;
            auto *lists
                = dialog->findChild<KVXAdressTableView *>(QStringLiteral("tableViewAddresslist"));
            QVERIFY(lists);
            // The dialog read before the click, its opening long over.
            QTest::qWait(KVXMessage::KeysStillMs + 50);
            watchQuestion(delay, Qt::Key(key), &met);
            QTest::mouseClick(lists->addButton(), Qt::LeftButton);
            settle();
            const int id = dialog->currentListId();
            if (KVXSqlTableModel *listItems = document->modelAddressListItems(id))
                items = listItems->rowCount();
            name = document->modelAddressList()->fieldData(0, QStringLiteral("name")).toString();
            done = true;
            dialog->reject();
        });
        window->runMailDialog(
            document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt());
        settle();
        QVERIFY(done);
        QCOMPARE(met.above, dialogWindow);
        // Not filled in, and no key went into the list's name.
        QCOMPARE(items, 0);
        QCOMPARE(name, QStringLiteral("Neue Adressliste"));
    }
    QVERIFY(met.keySent);
    QVERIFY2(met.upAfterKey, "the key answered the question before it was read");
    QVERIFY(met.greyed);
    QVERIFY(met.answered);
}

void TstEarlyAnswers::questionComesUpAboveTheEnlargedTable()
{
    m_report.open();
    KVXTableView *workforce = m_report.showView("entrydataWorkforce");
    QVERIFY(workforce);
    Met met;
    QWidget *enlarged = nullptr;
    bool done = false;
    KvxTest::whenModal<QDialog>([&](QDialog *dialog) {
        enlarged = dialog;
        auto *big = dialog->findChild<KVXTableView *>(QStringLiteral("tableView"));
        QVERIFY(big);
        big->setFocus();
        big->setCurrentIndex(big->model()->index(0, big->fieldIndex("comment")));
        big->selectRow(0);
        workforce->selectRow(0);
        settle();
        watchQuestion(150, Qt::Key_Return, &met);
        QTest::mouseClick(big->deleteButton(), Qt::LeftButton);
        settle();
        done = true;
        dialog->accept();
    });
    workforce->bigviewButton()->click();
    settle();
    QVERIFY(done);
    QVERIFY(met.upAfterKey);
    QCOMPARE(met.above, enlarged);
    QVERIFY(met.answered);
    QCOMPARE(workforce->model()->rowCount(), 1);
}

KVX_TEST_MAIN_SERVICES(TstEarlyAnswers, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_earlyanswers.moc"
