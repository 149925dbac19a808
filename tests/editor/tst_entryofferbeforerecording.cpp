// A name no firm has, typed into a crew's company cell, then a click on that
// row's persons, kinds or man-hours, which opens the time recording: the
// click ended the edit and asked for the recording, in that order, and the
// user answers in that order. The name's "Neu..." comes first and alone;
// the recording opens once the new firm is in the row, never under the
// dialog. In the report and in the enlarged table. Runs on an X server of
// its own (Xvfb) with the keys typed and the click made through XTest
// (xdotool), so the edit ends as the window system ends it.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "tests/common/documentfixture.h"
#include "tests/common/firmcrewdocument.h"
#include "tests/common/ownxserver.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtableviewdialog.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

using KvxTest::settle;
using KvxTest::sqlite;

bool visibleOfType(const char *className)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->inherits(className))
            return true;
    }
    return false;
}

// Answers what comes up, as the user would, each in turn, and keeps what
// stood on the screen when each came: the name's dialog with OK once it
// takes keys, the time recording by closing it once it was seen.
class Answers : public QObject
{
public:
    explicit Answers(KVXSqlTableModel *crews, int row)
        : m_crews(crews)
        , m_row(row)
    {
        qApp->installEventFilter(this);
        connect(&m_look, &QTimer::timeout, this, &Answers::look);
        m_look.start(20);
    }

    QStringList shown; // in the order they came, each with what stood beneath
    QVariant companyAtRecording;
    int recordingsClosed = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType()
            || !static_cast<QWidget *>(watched)->isWindow())
            return false;
        if (qobject_cast<KVXCompanyDialog *>(watched))
            shown << (visibleOfType("KVXTimeRecordingWidget")
                          ? QStringLiteral("Neu... over the recording")
                          : QStringLiteral("Neu..."));
        else if (qobject_cast<KVXTimeRecordingWidget *>(watched))
            shown << (visibleOfType("KVXCompanyDialog") ? QStringLiteral("recording under Neu...")
                                                        : QStringLiteral("recording"));
        return false;
    }

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<KVXCompanyDialog *>(modal)) {
            // Its first moment holds keys and clicks; the user reads it first.
            const QVariant taken = dialog->property("kvxKeysTaken");
            if (dialog == m_answered || (taken.isValid() && !taken.toBool()))
                return;
            m_answered = dialog;
            // Typed into the firm's field, the name stays as it came.
            dialog->findChild<QAbstractButton *>(QStringLiteral("pBt_ok"))->click();
        } else if (auto *recording = qobject_cast<KVXTimeRecordingWidget *>(modal)) {
            if (visibleOfType("KVXCompanyDialog"))
                return;
            companyAtRecording = m_crews->fieldData(m_row, QStringLiteral("company_id"));
            ++recordingsClosed;
            recording->reject();
        }
    }

    KVXSqlTableModel *m_crews;
    int m_row;
    QTimer m_look;
    QPointer<KVXCompanyDialog> m_answered;
};

// Runs a shell line of xdotool steps to its end.
bool xdotoolSteps(const QString &steps)
{
    QProcess run;
    run.start(QStringLiteral("sh"), { QStringLiteral("-c"), steps });
    return run.waitForStarted() && run.waitForFinished(30000) && run.exitCode() == 0;
}

} // namespace

class TstEntryOfferBeforeRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_report.dropWindow(); }
    void init() { m_report.copyDocument(); }
    void cleanup()
    {
        m_report.hideOtherWindows();
        m_report.closeDocument();
    }

    void nameOfferedBeforeTheRecordingOpens_data();
    void nameOfferedBeforeTheRecordingOpens();

private:
    static QString makeDocument(const QString &path) { return KvxTest::firmCrewDocument(path); }
    // Types the name into the row's company cell of view and clicks the cell
    // of column in the same row, through the window system; waits until
    // whatever came up has gone.
    void typeThenClick(KVXTableView *view, int row, const QString &column, const QString &name,
                       const Answers &answers);

    KvxTest::ReportWindow m_report { QStringLiteral("neuvorzeit"), &makeDocument };
};

void TstEntryOfferBeforeRecording::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is not installed (scripts/setup installs it)");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_report.makeWindow();
}

void TstEntryOfferBeforeRecording::nameOfferedBeforeTheRecordingOpens_data()
{
    QTest::addColumn<bool>("enlarged");
    QTest::addColumn<QString>("column");
    for (const bool enlarged : { false, true }) {
        for (const char *column : { "person_count", "person_type", "man_hours" }) {
            QTest::addRow("%s, a click on %s", enlarged ? "the enlarged table" : "the report",
                          column)
                << enlarged << QString::fromLatin1(column);
        }
    }
}

void TstEntryOfferBeforeRecording::typeThenClick(KVXTableView *view, int row, const QString &column,
                                                 const QString &name, const Answers &answers)
{
    auto *crews = view->sqlModel();
    QVERIFY(crews);
    QWidget *window = view->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    view->setFocus(Qt::OtherFocusReason);
    view->setCurrentIndex(crews->fieldModelIndex(row, QStringLiteral("company_id")));
    QTRY_COMPARE(QApplication::focusWidget(), view);
    settle();

    QVERIFY(xdotoolSteps(QStringLiteral("xdotool type --delay 50 '%1'").arg(name)));
    QTRY_VERIFY(qobject_cast<CWjCompanyComboBox *>(QApplication::focusWidget()));
    auto *picker = qobject_cast<CWjCompanyComboBox *>(QApplication::focusWidget());
    QTRY_COMPARE(picker->typedName(), name);

    const QModelIndex target = crews->fieldModelIndex(row, column);
    view->scrollTo(target);
    const QPoint at = view->viewport()->mapToGlobal(view->visualRect(target).center());
    QVERIFY(view->viewport()->rect().contains(view->visualRect(target).center()));
    QVERIFY(
        xdotoolSteps(QStringLiteral("xdotool mousemove %1 %2 click 1").arg(at.x()).arg(at.y())));
    QTRY_VERIFY_WITH_TIMEOUT(answers.recordingsClosed == 1
                                 && !visibleOfType("KVXTimeRecordingWidget")
                                 && !visibleOfType("KVXCompanyDialog"),
                             30000);
}

void TstEntryOfferBeforeRecording::nameOfferedBeforeTheRecordingOpens()
{
    QFETCH(bool, enlarged);
    QFETCH(QString, column);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    KVXMainWindow *window = m_report.window();
    KVXDocument *document = window->document();
    KVXTableView *view = m_report.showView("entrydataWorkforce");
    QVERIFY(view);
    KVXSqlTableModel *crews = view->sqlModel();
    const int row = crews->rowCount();
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    QTRY_COMPARE(crews->rowCount(), row + 1);
    const QString name = QStringLiteral("Quader Bau");
    const int firms = document->modelCompany2()->rowCount();

    Answers answers(crews, row);
    if (enlarged) {
        bool done = false;
        KvxTest::whenModal<KVXTableViewDialog>([&](KVXTableViewDialog *big) {
            typeThenClick(big->tableView(), row, column, name, answers);
            done = !QTest::currentTestFailed();
            big->accept();
        });
        QTest::mouseClick(view->bigviewButton(), Qt::LeftButton);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(done);
    } else {
        typeThenClick(view, row, column, name, answers);
    }
    settle();

    // One question at a time, in the order asked: the name, then the
    // recording, which shows the row with its new firm.
    QCOMPARE(answers.shown.join(QStringLiteral(", then ")),
             QStringLiteral("Neu..., then recording"));
    KVXSqlTableModel *list = document->modelCompany2();
    QCOMPARE(list->rowCount(), firms + 1);
    QCOMPARE(list->fieldData(firms, QStringLiteral("company")).toString(), name);
    QCOMPARE(answers.companyAtRecording, list->fieldData(firms, QStringLiteral("id")));
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

KVX_TEST_MAIN_OWN_X(TstEntryOfferBeforeRecording, KvxTest::DocumentApp | KvxTest::PrintLocale,
                    &KVXServices::install)

#include "tst_entryofferbeforerecording.moc"
