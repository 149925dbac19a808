// The offer of a new person, made at once by a picker ("Neu..." from its
// list) or for a name that waited for its edit's end: both ask, store, mark
// the document and word a failure the same way, and neither stores anything
// where the place meant for the entry went under the dialog (the picker
// closed, the rows read afresh): an entry no row holds.
#include "core/kvxdialogedits.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxcelleditortypes.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "document/kvxwaitingnames.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxnewnameoffer.h"
#include "widgets/kvxtypednameoffers.h"

#include "tests/common/documentfixture.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "tests/common/userkeys.h"
#include "tests/common/whenmodal.h"

#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Opens the dialog that offers to create an unknown person and compares what is left afterwards:
// the company table, its model, the modified mark, the recorded message boxes and the cell or
// picker that asked. init() makes a new document before each test row and cleanup() closes it, so
// no row sees a person stored by another. The answer is registered with whenModal() before the
// call that opens the dialog, because the dialog is answered from inside its own event loop. The
// second test also reads the kept names from the meta table while the dialog is still open.
class TstNewNameOffer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneAskAndStore_data();
    void oneAskAndStore();
    void keptAtASaveRequestUntilAnswered_data();
    void keptAtASaveRequestUntilAnswered();

private:
    // Both pointers start null and are set by openNewDocument(), so they can be used only after
    // init() has run.
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    // Id of the document's first entry; the attendee row of the first test is appended under it.
    int m_entryId = 0;
};

void TstNewNameOffer::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("n.wj2")));
    m_entryId = m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    // Opening the document may leave it marked, and the tests check the mark.
    clearDocumentModified();
}

void TstNewNameOffer::cleanup()
{
    QSqlQuery(*KVXDocument::database()).exec(QStringLiteral("PRAGMA query_only = OFF"));
    KvxTest::closeDocument(m_dir, m_document);
}

// "stored" is the number of new company rows expected, 0 or 1, and "box" the beginning of the
// expected message, empty where none may appear. The loop gives four rows, two ways times two
// outcomes; the two "place gone" rows follow singly because each way loses its place differently.
void TstNewNameOffer::oneAskAndStore_data()
{
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("box");
    const QString failed = QStringLiteral("Der neue Eintrag konnte nicht gespeichert werden.");
    for (const bool waiting : { false, true }) {
        const char *offer = waiting ? "waiting" : "at once";
        QTest::addRow("%s: OK", offer) << waiting << "" << 1 << true << "";
        // A refused store leaves no row but still expects the document marked, unlike the "place
        // gone" rows, which expect neither mark nor message.
        QTest::addRow("%s: the store refused", offer) << waiting << "refuse" << 0 << true << failed;
    }
    QTest::newRow("at once: the picker closed under the dialog")
        << false << "place gone" << 0 << false << "";
    QTest::newRow("waiting: the rows read afresh under the dialog")
        << true << "place gone" << 0 << false << "";
}

void TstNewNameOffer::oneAskAndStore()
{
    QFETCH(bool, waiting);
    QFETCH(QString, meanwhile);
    QFETCH(int, stored);
    QFETCH(bool, marked);
    QFETCH(QString, box);
    const QString name = QStringLiteral("Petra Pohl");
    KVXSqlTableModel *attendees = m_document->modelEntryAttendee(m_entryId);
    const int row = attendees->appendRow({ { QStringLiteral("entry_id"), m_entryId },
                                           { QStringLiteral("comment"), QStringLiteral("") } });
    QVERIFY(row >= 0);
    // A persistent index turns invalid when its model is reset, which is how the last check knows
    // that the cell's place is gone.
    const QPersistentModelIndex cell
        = attendees->fieldModelIndex(row, QStringLiteral("company_id"));
    const QString cellBefore = attendees->data(cell, Qt::EditRole).toString();
    const int persons = m_document->modelCompany1()->rowCount();
    // Appending the attendee may have marked the document, which would hide whether the offer did.
    clearDocumentModified();

    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window owns the picker; the QPointer becomes null when the "place gone" row deletes it,
    // so the end of the test can ask whether it still exists.
    QPointer<CWjCompanyComboBox> picker = new CWjCompanyComboBox(&window);
    picker->setDocument(m_document);
    picker->setKind(KVXCellEditorTypes::PersonPicker);
    picker->setOpensOnShow(false);
    picker->addItem(CWjCompanyComboBox::tr("Neu..."), -1);
    picker->show();

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    bool asked = false;
    KvxTest::whenModal<KVXCompanyDialog>([&](KVXCompanyDialog *dialog) {
        asked = true;
        QVERIFY(KvxTest::untilItTakesKeys(dialog));
        dialog->findChild<QLineEdit *>(QStringLiteral("le_name"))->setText(name);
        if (meanwhile == QLatin1String("refuse")) {
            // SQLite now refuses writes on this connection but still answers queries, so the
            // counts below work.
            QVERIFY(
                QSqlQuery(*KVXDocument::database()).exec(QStringLiteral("PRAGMA query_only = ON")));
        } else if (meanwhile == QLatin1String("place gone")) {
            if (waiting)
                attendees->select();
            else
                picker->deleteLater();
        }
        // Answered once what was queued meanwhile has run.
        QTimer::singleShot(0, dialog, [dialog] {
            // The dialog is the timer's context, so the click is dropped should the dialog be
            // destroyed first.
            dialog->findChild<QAbstractButton *>(QStringLiteral("pBt_ok"))->click();
        });
    });
    if (waiting) {
        // The name is first noted together with its cell; settling the cell's model then brings up
        // the offer.
        KVXTypedNameOffers::add(&window, m_document, KVXCompanyDialog::PersonOnly, name, cell);
        KVXTypedNameOffers::settle(attendees);
    } else {
        picker->setCurrentIndex(0);
        picker->slot_selectedPersonChanged(0);
    }
    // Without this check the rows that expect nothing stored would pass even if no dialog had ever
    // opened.
    QTRY_VERIFY(asked);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    KvxTest::settle();

    QCOMPARE(KvxTest::queryRows(QStringLiteral("SELECT count(*) FROM company WHERE lastname = "
                                               "'Petra Pohl'")),
             QString::number(stored));
    QCOMPARE(m_document->modelCompany1()->rowCount(), persons + stored);
    QCOMPARE(KVXDocumentModified::isMarked(), marked);
    // Only the beginning is compared, so the message may go on with the cause of the failure.
    QVERIFY2(box.isEmpty() ? boxes.requests().isEmpty() : boxes.lastText().startsWith(box),
             qPrintable(boxes.lastText()));
    const QVariant id = stored
        ? QVariant(KvxTest::queryRows(QStringLiteral("SELECT id FROM company WHERE lastname = "
                                                     "'Petra Pohl'")))
        : QVariant();
    // Where the place is gone there is nothing left to read. A refused store must leave the cell
    // at its old value, or the picker on the entry with -1.
    if (waiting && cell.isValid()) {
        QCOMPARE(attendees->data(cell, Qt::EditRole).toString(),
                 stored ? id.toString() : cellBefore);
    } else if (!waiting && picker) {
        QCOMPARE(picker->currentData().toString(), stored ? id.toString() : QStringLiteral("-1"));
    }
}

// A session's save request keeps what an open "Neu…" holds, as the end
// does, and the program runs on: a field changed after it replaces what was
// kept, and the answer given later takes it back, so the next open names
// nothing the user since made or dropped.
void TstNewNameOffer::keptAtASaveRequestUntilAnswered_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("stored");
    QTest::newRow("OK") << QStringLiteral("pBt_ok") << 1;
    QTest::newRow("Abbrechen") << QStringLiteral("pBt_cancel") << 0;
}

void TstNewNameOffer::keptAtASaveRequestUntilAnswered()
{
    QFETCH(QString, button);
    QFETCH(int, stored);
    const QString meta = QStringLiteral("SELECT value FROM meta WHERE key = 'waitingNames'");
    // A name kept earlier shows that the dialog's text is added below it and that the answer
    // removes only the dialog's part.
    QVERIFY(!KVXWaitingNames::keep({ QStringLiteral("„Otto Ohm“ (Bericht 001)") }).isError());
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QStringList kept;
    KvxTest::whenModal<KVXCompanyDialog>([&](KVXCompanyDialog *dialog) {
        QVERIFY(KvxTest::untilItTakesKeys(dialog));
        dialog->findChild<QLineEdit *>(QStringLiteral("le_company"))
            ->setText(QStringLiteral("Pohl Bau"));
        KVXDialogEdits::keepAll();
        kept << KvxTest::queryRows(meta);
        dialog->findChild<QLineEdit *>(QStringLiteral("le_type"))
            ->setText(QStringLiteral("Statik"));
        // The second call must replace the dialog's line and not append another: the expected text
        // still has two lines, now with the type added.
        KVXDialogEdits::keepAll();
        kept << KvxTest::queryRows(meta);
        dialog->findChild<QAbstractButton *>(button)->click();
    });
    // The call returns once the dialog is answered, so the lists filled inside it can be compared
    // without waiting.
    KVXNewNameOffer::ask(m_document, KVXCompanyDialog::PersonOnly, QStringLiteral("Petra Pohl"),
                         &window);
    const QString unconfirmed
        = QStringLiteral(" – eingegeben in „Am Bau beteiligte Person anlegen“, nicht bestätigt");
    QCOMPARE(kept,
             QStringList({ QStringLiteral("„Otto Ohm“ (Bericht 001)\nFirma „Pohl Bau“, Nachname "
                                          "„Petra Pohl“")
                               + unconfirmed,
                           QStringLiteral("„Otto Ohm“ (Bericht 001)\nFirma „Pohl Bau“, Nachname "
                                          "„Petra Pohl“, Typ „Statik“")
                               + unconfirmed }));
    // The name kept before the dialog stays for the next open.
    QCOMPARE(KvxTest::queryRows(meta), QStringLiteral("„Otto Ohm“ (Bericht 001)"));
    // Asking for the type as well shows that OK stores the last edit made after the first save
    // request.
    QCOMPARE(KvxTest::queryRows(QStringLiteral("SELECT count(*) FROM company WHERE lastname = "
                                               "'Petra Pohl' AND type = 'Statik'")),
             QString::number(stored));
}

KVX_TEST_MAIN(TstNewNameOffer, KvxTest::DocumentApp)
#include "tst_newnameoffer.moc"
