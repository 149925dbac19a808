// A daily report mailed from the main window, as a user does it: the report
// chosen in the list (whose order differs from the reports' ids), the mail
// dialog, and the desktop's mail program, here a stand-in script first on
// PATH that writes down what it was given.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "editor/kvxentrylistwidget.h"
#include "editor/kvxentrywidget.h"
#include "exchange/kvxadresstableview.h"
#include "exchange/kvxmaildialog.h"
#include "mainwindow/kvxmainwindow.h"
#include "platform/qtpiemenu.h"
#include "tests/common/documentfixture.h"
#include "tests/common/mailstub.h"
#include "tests/common/pdfreader.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "widgets/kvxtableview.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Three finished reports; the list shows the highest number first, so its
// rows run 012, 011, 010 while the ids run 010, 012, 011.
const char *const Numbers[] = { "010", "012", "011" };
// The three arrays run in parallel, in the order of the ids: the second report gets number 012, 12
// March and "Suedwind". The words differ so that the text of the PDF tells which report was
// printed.
const char *const Dates[] = { "2026-03-10", "2026-03-12", "2026-03-11" };
const char *const Words[] = { "Nordwind", "Suedwind", "Westwind" };

// Must equal the address of recipient 5 in makeDocument letter by letter, as the test looks for it
// in the warning.
const char UnsafeAddress[] = "a@b.de?attach=/etc/passwd";

// Runs one statement on the open document's database. False on an error lets the && chain in
// makeDocument stop there and the builder report the failure.
bool exec(const QString &statement)
{
    QSqlQuery q(*KVXDocument::database());
    return q.exec(statement);
}

QString makeDocument(const QString &path)
{
    return KvxTest::savedDocument(path, 3, QStringLiteral("Neubau"), [] {
        QSqlQuery ids(*KVXDocument::database());
        if (!ids.exec(QStringLiteral("SELECT id FROM entry ORDER BY id")))
            return false;
        // Hands out numbers by position in id order instead of assuming certain id values. The
        // loop ends at three, the length of the arrays, or earlier if there are fewer reports.
        for (int i = 0; i < 3 && ids.next(); ++i) {
            QSqlQuery q(*KVXDocument::database());
            q.prepare(QStringLiteral("UPDATE entry SET number = :number, locked = 1, "
                                     "inspection_date = :date, env_weather1 = :word "
                                     "WHERE id = :id"));
            q.bindValue(QStringLiteral(":number"), QString::fromLatin1(Numbers[i]));
            q.bindValue(QStringLiteral(":date"), QString::fromLatin1(Dates[i]));
            q.bindValue(QStringLiteral(":word"), QString::fromLatin1(Words[i]));
            q.bindValue(QStringLiteral(":id"), ids.value(0));
            if (!q.exec())
                return false;
        }
        // One ordinary recipient, a blind copy switched off (it still gets
        // the mail), an active blind copy, an entry without address and one
        // whose address would add an attachment of its own.
        return exec(QStringLiteral("INSERT INTO addresslist (id, name) VALUES (1, 'Verteiler')"))
            && exec(QStringLiteral(
                "INSERT INTO addresslist_item (id, addresslist_id, active, bcc, type, lastname, "
                "company, email) VALUES "
                "(1, 1, 1, 0, 'Rohbau', 'Maier', 'Bau GmbH', 'maier@bau.de'), "
                "(2, 1, 0, 1, '', '', 'Chef GmbH', 'chef@bau.de'), "
                "(3, 1, 1, 1, 'Elektro', '', '', 'elektro@bau.de'), "
                "(4, 1, 1, 0, '', 'Ohne', '', ''), "
                "(5, 1, 1, 0, '', 'Fremd', '', 'a@b.de?attach=/etc/passwd')"));
    });
}

// Gives the model row showing this number, or -1 if none does. The tests use it as the row in the
// list too.
int rowOfNumber(KVXMainWindow &window, const QString &number)
{
    KVXDocument *document = window.document();
    const int rows = document->modelEntryAll()->rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row)
        if (document->entryNumberText(row) == number)
            return row;
    return -1;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// visualRect is in viewport coordinates, so the click goes to the viewport and not to the view
// itself. Used for the report list and for the address lists in the dialog.
void clickCell(QAbstractItemView *view, const QModelIndex &index)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    settle();
}

} // namespace

class TstMailReport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void chosenReportReachesMailProgram_data();
    void chosenReportReachesMailProgram();

private:
    // The stand-in mail program, ending with exitCode.
    void writeMailProgram(int exitCode);
    QStringList recordedArguments() const;

    QTemporaryDir *m_dir = nullptr;
    QString m_path;
    QByteArray m_oldPath;
};

void TstMailReport::init()
{
    QSettings().clear();
    // The expected texts contain German dates such as 12.03.26, so the locale is fixed instead of
    // being taken from the machine.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_dir = new QTemporaryDir;
    m_path = KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("neubau.wj2")),
                                     QStringLiteral("neubau"), makeDocument);
    QVERIFY(!m_path.isEmpty());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("bin")));
    m_oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_dir->filePath(QStringLiteral("bin"))) + ':' + m_oldPath);
}

void TstMailReport::cleanup()
{
    // PATH belongs to the whole process and still names the directory deleted below, so it is put
    // back here.
    qputenv("PATH", m_oldPath);
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstMailReport::writeMailProgram(int exitCode)
{
    KvxTest::writeMailStub(m_dir->filePath(QStringLiteral("bin/xdg-email")),
                           m_dir->filePath(QStringLiteral("arguments")), exitCode);
}

QStringList TstMailReport::recordedArguments() const
{
    return KvxTest::mailStubArguments(m_dir->filePath(QStringLiteral("arguments")));
}

void TstMailReport::chosenReportReachesMailProgram_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("pie menu of the list") << "pie menu" << 0;
    QTest::newRow("window's mail action") << "action" << 0;
    QTest::newRow("mail program fails with 4") << "action" << 4;
}

void TstMailReport::chosenReportReachesMailProgram()
{
    QFETCH(QString, route);
    QFETCH(int, exitCode);
    writeMailProgram(exitCode);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow window;
    // The clicks below go to cell positions, so the window needs a real size and must be exposed
    // before those positions are used.
    window.resize(1200, 800);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.openDocument(m_path, false, true), KVXMainWindow::DocumentResult::Done);
    settle();

    KVXEntryListWidget *list = window.entryListWidget();
    KVXTableView *view = list->tableView();
    const int row012 = rowOfNumber(window, QStringLiteral("012"));
    // The highest number is on top, so 012 has row 0 although it was the second report by id.
    QCOMPARE(row012, 0);
    const int id012
        = window.document()->modelEntryAll()->fieldData(row012, QStringLiteral("id")).toInt();
    // If the ids start at 1, report 012 has id 2, while its row plus one is 1, the id of 010. The
    // check makes sure that a row mistaken for an id would lead to another report and be noticed.
    QVERIFY(id012 != row012 + 1);
    // The editor is elsewhere; the user chooses 012 in the list.
    window.entryWidget()->actionGoto(rowOfNumber(window, QStringLiteral("010")), -1);
    settle();
    // The editor stands on 010 up to here; this click alone makes 012 the chosen report.
    clickCell(view, view->model()->index(row012, view->fieldIndex("number")));

    // Stays -1 if the dialog does not appear, which then fails the comparison with the id below.
    int shownFor = -1;
    // Arranged before either route opens the dialog. The handler notes the report, picks the only
    // address list, "Verteiler", and sends.
    KvxTest::whenModal<KVXMailDialog>([&shownFor](KVXMailDialog *dialog) {
        shownFor = dialog->entryId();
        auto *lists
            = dialog->findChild<KVXAdressTableView *>(QStringLiteral("tableViewAddresslist"));
        clickCell(lists, lists->model()->index(0, lists->fieldIndex("name")));
        dialog->findChild<QPushButton *>(QStringLiteral("pushButtonSend"))->click();
        // If sending leaves the dialog open, it is closed here so that the test does not hang in
        // it.
        if (dialog->isVisible())
            dialog->reject();
    });
    // Forgets boxes from opening the document, so the counts below cover the mailing alone.
    boxes.clear();
    if (route == QLatin1String("pie menu")) {
        // The right click goes to the cell chosen before, and pieRow() must name that same row.
        // The slot is then called directly while the menu is up, in place of a click on one of its
        // entries.
        const QRect selected = view->visualRect(view->currentIndex());
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, selected.center());
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, selected.center());
        QVERIFY(list->pieMenu()->isVisible());
        QCOMPARE(list->pieRow(), row012);
        list->slotEntryMail();
        list->pieMenu()->hide();
    } else {
        window.findChild<QAction *>(QStringLiteral("actionEntrySendAsEmail"))->trigger();
    }
    settle();
    // The dialog must have been opened for the report's id, whichever route was taken.
    QCOMPARE(shownFor, id012);

    // The unsafe address is named once and left out; a failing mail
    // program is reported.
    QList<KVXMessage::Request> requests = boxes.requests();
    // Guards the calls to first() below, which need a non-empty list.
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.first().icon, QMessageBox::Warning);
    QVERIFY2(requests.first().text.contains(QLatin1String(UnsafeAddress)),
             qPrintable(requests.first().text));
    // With exit code 0 the address warning is the only box. With 4 there are two: the warning
    // first, as it comes before the program is run, then the error.
    if (exitCode == 0) {
        QCOMPARE(requests.size(), 1);
    } else {
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.last().icon, QMessageBox::Critical);
        QCOMPARE(requests.last().text,
                 QStringLiteral("Der Versand ist fehlgeschlagen! Bitte prüfen Sie, ob Sie ein "
                                "Standard-E-Mail-Programm aktiviert und ob Sie ein "
                                "E-Mail-Account eingerichtet haben!"));
    }

    QStringList args = recordedArguments();
    // Looks through the arguments joined together, so no part of the refused address can hide in
    // one of them.
    QVERIFY(!args.join(QLatin1Char(' ')).contains(QLatin1String("passwd")));
    const int attach = args.indexOf(QStringLiteral("--attach"));
    const int body = args.indexOf(QStringLiteral("--body"));
    // indexOf gives -1 for a missing option. Both must lie beyond 0, since the list begins with
    // "--utf8", and only then may the argument after each be read.
    QVERIFY(attach > 0 && body > 0);
    const QString attachment = args.at(attach + 1);
    QVERIFY(args.at(body + 1).contains(QStringLiteral("den Bautagesbericht 012 vom 12.03.26")));
    // The attachment's path changes with the temporary directory and the body is long. Both are
    // kept or checked above and then replaced by fixed words, so that the rest can be compared as
    // one list.
    args[attach + 1] = QStringLiteral("PDF");
    args[body + 1] = QStringLiteral("TEXT");
    QCOMPARE(args,
             QStringList({ "--utf8", "--bcc", "chef@bau.de", "--bcc", "elektro@bau.de", "--subject",
                           "Neubau, Bautagesbericht 012 vom 12.03.26", "--body", "TEXT", "--attach",
                           "PDF", "maier@bau.de" }));

    // The name is made of the project "Neubau" and the number of the report.
    QCOMPARE(QFileInfo(attachment).fileName(), QStringLiteral("Neubau - 012.pdf"));
    // Only the weather word of 012 may be in the PDF. Another report's word would mean the wrong
    // report or several were printed.
    const QString text = KvxTest::pdfText(attachment);
    QVERIFY2(text.contains(QLatin1String("Suedwind")), qPrintable(text));
    QVERIFY(!text.contains(QLatin1String("Nordwind")));
    QVERIFY(!text.contains(QLatin1String("Westwind")));
    window.closeDocument(false);
}

KVX_TEST_MAIN_SERVICES(TstMailReport, KvxTest::PrintApp)
#include "tst_mailreport.moc"
