// The program's services are installed once for the process; a window that
// comes and goes leaves them as they are, and the cell editors of its tables
// follow the process's spell-check switch.
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "resources/kvxresources.h"
#include "tests/common/verifyok.h"
#include "widgets/kvxitemdelegate.h"
#include "widgets/kvxspellchecker.h"

#include <QStyleOptionViewItem>
#include <QtTest>

#include <memory>
#include <utility>

namespace {
// QObject::receivers() is protected, so the test derives from the checker to reach it. The number
// of connections to activeChanged is how the test sees an editor subscribe to the switch and drop
// off again.
class ProbeChecker : public KVXSpellChecker
{
public:
    ProbeChecker()
        : KVXSpellChecker(QString())
    {
    }
    int switchReceivers() const { return receivers(SIGNAL(activeChanged(bool))); }
};
} // namespace

class TstMainWindowServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowsLeaveTheHooksAlone();
    void textEditorsFollowTheSpellCheckSwitch_data();
    void textEditorsFollowTheSpellCheckSwitch();
};

void TstMainWindowServices::initTestCase()
{
    KVXResources::init();
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    KVXServices::install();
}

void TstMainWindowServices::windowsLeaveTheHooksAlone()
{
    KVXMessage::Recorder boxes(QMessageBox::No);
    bool sketchCalled = false;
    // The stub keeps a reference to sketchCalled, so it must not stay installed beyond this
    // function; the second install() further down replaces it.
    kvxHooks().editSketch = [&](KVXDocument *, int, const QPixmap &, int, QWidget *) {
        sketchCalled = true;
        return -1;
    };
    {
        // Both windows live at the same time and are gone at the closing brace, so two
        // constructors and two destructors run between setting the hook and calling it.
        KVXMainWindow first;
        KVXMainWindow second;
    }
    QVERIFY(kvxHooks().editSketch);
    // A hook refilled by a window would be non-empty too. Only calling it and finding the flag set
    // shows that the stub is still in place.
    kvxHooks().editSketch(nullptr, 0, QPixmap(), PhotoCategoryProgress, nullptr);
    QVERIFY(sketchCalled);

    // The program's own are back with the next installation, and it fills
    // every hook of the program's part.
    KVXServices::install();
    QVERIFY(kvxHooks().editSketch);
    QVERIFY(kvxHooks().writeSettingsFile);
    QVERIFY(kvxHooks().writeReportPdf);
    QVERIFY(kvxHooks().printTexts);
    QVERIFY(kvxHooks().updateCompletersInUse);
    // The test seams stay empty in the program.
    QVERIFY(!kvxHooks().upgradeStepFault);
    QVERIFY(!kvxHooks().saveStepFault);
    QVERIFY(!kvxHooks().fileCopyFault);
    QVERIFY(!kvxHooks().runListDialog);
}

void TstMainWindowServices::textEditorsFollowTheSpellCheckSwitch_data()
{
    QTest::addColumn<bool>("insideWindow");
    QTest::newRow("editor inside the window") << true;
    QTest::newRow("editor outside any window") << false;
}

void TstMainWindowServices::textEditorsFollowTheSpellCheckSwitch()
{
    QFETCH(bool, insideWindow);
    KVXMessage::Recorder boxes(QMessageBox::No);
    ProbeChecker checker;
    // The probe goes in before the window and the delegate are made, so whatever they connect
    // through g_spellChecker reaches the probe. It is declared ahead of the window and therefore
    // outlives it.
    KVXSpellChecker *const previous = std::exchange(g_spellChecker, &checker);
    KVXMainWindow window;
    KVXDocument *document = window.document();
    const int entryId = document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    KVXSqlTableModel *workforce = document->modelEntryWorkforce(entryId);
    const KVXResult<int> appended = document->appendEntryWorkforce(entryId);
    KVX_VERIFY_OK(appended);
    const int row = appended.value();
    std::unique_ptr<KVXItemDelegateBase> delegate(KVXItemDelegate::forModel(workforce, 0));
    QWidget outside;
    QWidget *parent = insideWindow ? static_cast<QWidget *>(window.entryWidget()) : &outside;

    // Editors of the window itself may be connected by now, so the test compares with this count
    // and not with zero.
    const int before = checker.switchReceivers();
    QWidget *editor = delegate->createEditor(
        parent, QStyleOptionViewItem(), workforce->fieldModelIndex(row, QStringLiteral("comment")));
    QVERIFY(editor);
    // Exactly one new connection: none would leave the editor deaf to the switch, two would run
    // its reaction twice. Deleting the editor must bring the count back to where it was.
    QCOMPARE(checker.switchReceivers() - before, 1);
    delete editor;
    QCOMPARE(checker.switchReceivers(), before);
    g_spellChecker = previous;
}

QTEST_MAIN(TstMainWindowServices)
#include "tst_mainwindowservices.moc"
