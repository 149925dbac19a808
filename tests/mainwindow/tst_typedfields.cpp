// Times and texts typed into the report as a user types them in the window:
// a time without a colon is the time typed or is refused where the user sees
// it, never another time; Tab into a filled text goes on after its text.
// Each case saves the document and reads the file with SQL.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sharedwindow.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "widgets/kvxtimeedit.h"

#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolTip>
#include <QtTest>

namespace {

// Handling an event can post further ones, so several rounds are run. It does not wait for timers
// that are not yet due; those need QTRY_ checks or qWait().
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// fromString() must match the whole text, so "16:30" fails the first format and is read by the
// second. A text that fits none gives an invalid time, which equals no expected one.
QTime storedTime(const QString &text)
{
    for (const char *format : { "hh:mm:ss", "hh:mm", "hh:mm:ss.zzz" }) {
        const QTime time = QTime::fromString(text, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return QTime();
}

// Brings the page that holds the widget to the front.
void showPageOf(QWidget *widget)
{
    // Climbs from the widget through its parents. QTabWidget keeps its pages in an inner stack, so
    // the tab widget is the parent of the page's parent. The climb ends at the innermost tab
    // widget; one further out is not switched.
    for (QWidget *page = widget; page; page = page->parentWidget()) {
        auto *tabs = qobject_cast<QTabWidget *>(
            page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr);
        if (tabs && tabs->indexOf(page) >= 0) {
            tabs->setCurrentWidget(page);
            return;
        }
    }
}

// The widget before (or after) target in the focus chain that Tab stops at.
QWidget *tabNeighbour(QWidget *target, bool before)
{
    QWidget *widget = target;
    // The focus chain is a ring, so the walk ends when it is back at target, and the result is
    // null if nothing else qualifies.
    do {
        widget = before ? widget->previousInFocusChain() : widget->nextInFocusChain();
        // A widget with a focus proxy is passed over, since it would hand the focus to another
        // widget.
        if (widget != target && widget->isVisible() && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            return widget;
    } while (widget && widget != target);
    return nullptr;
}

} // namespace

// init() and cleanup() run around every data row, so each row types into a fresh copy of the
// document, in a window of its own.
class TstTypedFields : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void timeTypedWithoutColon_data();
    void timeTypedWithoutColon();
    void tabIntoFilledTextAppends_data();
    void tabIntoFilledTextAppends();

private:
    // Reads the saved file and not the window, so it shows changes only after saveDocument().
    QString fileValue(const char *column) const;

    // A pointer, because each row gets a new directory and cleanup() decides whether the old one
    // is removed.
    QTemporaryDir *m_dir = nullptr;
    QString m_path;
};

void TstTypedFields::init()
{
    QSettings().clear();
    // Set after clear(), which would remove it again; the cases compare German texts.
    QSettings().setValue(QStringLiteral("language"), 42);
    clearDocumentModified();
    m_dir = new QTemporaryDir;
    const auto make = [](const QString &path) {
        // One report: the inspection began at 07:00 and ended at 15:00, and
        // the progress text says what came.
        return KvxTest::savedDocument(path, 1, QString(), [] {
            // The update has no WHERE, which is enough as the document holds one report. The
            // result of exec() is handed back, so a failed update can be noticed.
            QSqlQuery query(*KVXDocument::database());
            return query.exec(
                QStringLiteral("UPDATE entry SET inspection_time_from = '07:00:00', "
                               "inspection_time_to = '15:00:00', progress = 'Lieferung Stahl'"));
        });
    };
    m_path = KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("bau.wj2")),
                                     QStringLiteral("bau"), make);
    QVERIFY(!m_path.isEmpty());
}

void TstTypedFields::cleanup()
{
    // Has to come before the delete, because the destructor removes the directory. After a failure
    // the saved document stays on disk to be looked at.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
    clearDocumentModified();
}

QString TstTypedFields::fileValue(const char *column) const
{
    // A column name cannot be a bound value, so it is put into the statement as text; the callers
    // pass fixed names. With a single report the joined rows are just its value.
    return KvxTest::fileRows(m_path,
                             QStringLiteral("SELECT %1 FROM entry").arg(QLatin1String(column)))
        .join(QLatin1Char(' '));
}

void TstTypedFields::timeTypedWithoutColon_data()
{
    // byTab chooses how the field is entered, and delay counts only after a click. For a refused
    // row, stored is the time that must remain.
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("byTab");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QTime>("stored");
    QTest::addColumn<bool>("refused");

    const QString to = QStringLiteral("entrydataInspectionTimeTo");
    const QString from = QStringLiteral("entrydataInspectionTimeFrom");
    // The end time that init() writes; keep the two equal, as the refused rows expect it
    // unchanged.
    const QTime before(15, 0);
    // A click puts the cursor into the text; the user clears it first.
    for (int delay : { 0, 50, 300 })
        QTest::newRow(qPrintable(QStringLiteral("1630 %1 ms after the click").arg(delay)))
            << to << false << delay << "1630" << QTime(16, 30) << false;
    QTest::newRow("0730") << to << true << 0 << "0730" << QTime(7, 30) << false;
    // Three digits are one for the hour and two for the minutes: 730 is 7:30, and so 163 below
    // would be 1:63.
    QTest::newRow("730") << to << true << 0 << "730" << QTime(7, 30) << false;
    QTest::newRow("2359") << to << true << 0 << "2359" << QTime(23, 59) << false;
    QTest::newRow("16:30 as ever") << to << true << 0 << "16:30" << QTime(16, 30) << false;
    QTest::newRow("16 is an hour") << to << true << 0 << "16" << QTime(16, 0) << false;
    QTest::newRow("7:5 as ever") << to << true << 0 << "7:5" << QTime(7, 5) << false;
    QTest::newRow("the dot is refused, the digits read")
        << to << true << 0 << "16.30" << QTime(16, 30) << false;
    QTest::newRow("163: no minute 63") << to << true << 0 << "163" << before << true;
    QTest::newRow("2460: no hour 24") << to << true << 0 << "2460" << before << true;
    QTest::newRow("1675: no minute 75") << to << true << 0 << "1675" << before << true;
    QTest::newRow("24 is no hour") << to << true << 0 << "24" << before << true;
    QTest::newRow("7:60 is no minute") << to << true << 0 << "7:60" << before << true;
    QTest::newRow("from: 0645") << from << true << 0 << "0645" << QTime(6, 45) << false;
}

void TstTypedFields::timeTypedWithoutColon()
{
    QFETCH(QString, field);
    QFETCH(bool, byTab);
    QFETCH(int, delay);
    QFETCH(QString, typed);
    QFETCH(QTime, stored);
    QFETCH(bool, refused);

    KVXMessage::Recorder recorder(QMessageBox::Yes);
    KVXMainWindow window;
    QVERIFY(KvxTest::showAndOpen(window, m_path));
    auto *time = window.entryWidget()->findChild<KVXTimeEdit *>(field);
    QVERIFY(time);
    showPageOf(time);
    settle();
    // Shows that the stored time has reached the field before anything is typed over it.
    QCOMPARE(time->text(),
             field.endsWith(QLatin1String("To")) ? QStringLiteral("15:00")
                                                 : QStringLiteral("07:00"));

    if (byTab) {
        QWidget *before = tabNeighbour(time, true);
        QVERIFY(before);
        // The field is entered with a real Tab key from its neighbour, since setFocus() on the
        // field itself would skip what Tab does, such as selecting the text.
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), time);
        // Tab selects the text: the keys replace it.
    } else {
        QTest::mouseClick(time, Qt::LeftButton, Qt::NoModifier, QPoint(5, time->height() / 2));
        // Events go on being handled while waiting, so anything that the click sets off with a
        // delay falls before or after the keys, depending on the row.
        QTest::qWait(delay);
        QCOMPARE(QApplication::focusWidget(), time);
        QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
    }
    QTest::keyClicks(QApplication::focusWidget(), typed);
    if (typed.contains(QLatin1Char('.'))) {
        // The refused key is told at the field.
        QVERIFY(QToolTip::text().contains(QStringLiteral("Keine Uhrzeit")));
    }
    // Leaving the field ends the input; the warning or the completed time is looked for only after
    // this.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();

    if (refused) {
        // Waits for the warning, which need not be there at once. For "163" it has to begin with
        // the text as typed and name 15:00, the time that is kept.
        QTRY_COMPARE(recorder.requests().size(), 1);
        QCOMPARE(recorder.requests().first().icon, QMessageBox::Warning);
        QVERIFY2(
            recorder.lastText().startsWith(QStringLiteral("„%1“ ist keine Uhrzeit").arg(typed)),
            qPrintable(recorder.lastText()));
        QVERIFY(recorder.lastText().contains(stored.toString(QStringLiteral("hh:mm"))));
    } else {
        QVERIFY2(recorder.requests().isEmpty(), qPrintable(recorder.lastText()));
    }
    // The field shows what is stored.
    QCOMPARE(time->text(), stored.toString(QStringLiteral("hh:mm")));

    recorder.clear();
    QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
    const char *column
        = field.endsWith(QLatin1String("To")) ? "inspection_time_to" : "inspection_time_from";
    // Compared as times, so it does not matter whether the file holds "16:30" or "16:30:00".
    QCOMPARE(storedTime(fileValue(column)), stored);
    QVERIFY(window.closeDocument(false));
}

void TstTypedFields::tabIntoFilledTextAppends_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::newRow("Tab") << false;
    QTest::newRow("Shift+Tab") << true;
}

void TstTypedFields::tabIntoFilledTextAppends()
{
    QFETCH(bool, backwards);

    KVXMessage::Recorder recorder(QMessageBox::Yes);
    KVXMainWindow window;
    QVERIFY(KvxTest::showAndOpen(window, m_path));
    auto *progress
        = window.entryWidget()->findChild<QTextEdit *>(QStringLiteral("entrydataProgress"));
    QVERIFY(progress);
    showPageOf(progress);
    settle();
    QCOMPARE(progress->toPlainText(), QStringLiteral("Lieferung Stahl"));

    // Tab comes from the widget before the text and Shift+Tab from the one after it, hence the
    // negation.
    QWidget *neighbour = tabNeighbour(progress, !backwards);
    QVERIFY(neighbour);
    neighbour->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(neighbour, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(QApplication::focusWidget(), progress);
    QTest::keyClicks(progress, QStringLiteral(" geliefert"));
    // A cursor at the start would give " geliefertLieferung Stahl", and a selected text would
    // leave only " geliefert".
    QCOMPARE(progress->toPlainText(), QStringLiteral("Lieferung Stahl geliefert"));
    // Moves on before saving; a tab character put into the text instead would show up in the value
    // read from the file.
    QTest::keyClick(progress, Qt::Key_Tab);
    settle();

    QCOMPARE(window.saveDocument(false, true), KVXMainWindow::DocumentResult::Done);
    QCOMPARE(fileValue("progress"), QStringLiteral("Lieferung Stahl geliefert"));
    QVERIFY(window.closeDocument(false));
}

KVX_TEST_MAIN_SERVICES(TstTypedFields, KvxTest::DocumentApp)

#include "tst_typedfields.moc"
