// The program's services are installed once for the process; a window that
// comes and goes leaves them as they are, and the cell editors of its tables
// find the window's spell-check switch through their own parents.
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "lists/cwjmangellistedialog.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "resources/kvxresources.h"
#include "widgets/kvxitemdelegatebase.h"

#include <QStyleOptionViewItem>
#include <QtTest>

#include <memory>

namespace {
class ProbeWindow : public KVXMainWindow
{
public:
    int rehighlightReceivers() const
    {
        return receivers(SIGNAL(rehighlightAllSpellCheckerWidgets()));
    }
};
} // namespace

class TstMainWindowServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowsLeaveTheHooksAlone();
    void textEditorsFollowTheirWindowsSpellCheck_data();
    void textEditorsFollowTheirWindowsSpellCheck();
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
    bool dateFieldCalled = false;
    KVXEntryWidget::setSketchEditor([&](KVXDocument *, int, const QPixmap &, int, QWidget *) {
        sketchCalled = true;
        return -1;
    });
    CWjMangelListeDialog::setDateFieldFactory([&](QWidget *) -> QWidget * {
        dateFieldCalled = true;
        return nullptr;
    });
    {
        KVXMainWindow first;
        KVXMainWindow second;
    }
    KVXEntryWidget::sketchEditor()(nullptr, 0, QPixmap(), PhotoCategoryProgress, nullptr);
    const CWjMangelListeDialog::DateFieldFactory factory
        = CWjMangelListeDialog::setDateFieldFactory(nullptr);
    QVERIFY(factory);
    factory(nullptr);
    QVERIFY(sketchCalled);
    QVERIFY(dateFieldCalled);

    // The program's own are back with the next installation.
    KVXServices::install();
    QVERIFY(KVXEntryWidget::sketchEditor());
}

void TstMainWindowServices::textEditorsFollowTheirWindowsSpellCheck_data()
{
    QTest::addColumn<bool>("insideWindow");
    QTest::addColumn<int>("added");
    QTest::newRow("editor inside the window") << true << 1;
    QTest::newRow("editor outside any window") << false << 0;
}

void TstMainWindowServices::textEditorsFollowTheirWindowsSpellCheck()
{
    QFETCH(bool, insideWindow);
    QFETCH(int, added);
    KVXMessage::Recorder boxes(QMessageBox::No);
    ProbeWindow window;
    KVXDocument *document = window.document();
    const int entryId = document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    KVXSqlTableModel *workforce = document->modelEntryWorkforce(entryId);
    const int row = document->appendEntryWorkforce(entryId);
    QVERIFY(row >= 0);
    std::unique_ptr<KVXItemDelegateBase> delegate(workforce->createItemDelegate(0));
    QWidget outside;
    QWidget *parent = insideWindow ? static_cast<QWidget *>(window.entryWidget()) : &outside;

    const int before = window.rehighlightReceivers();
    QWidget *editor = delegate->createEditor(
        parent, QStyleOptionViewItem(), workforce->fieldModelIndex(row, QStringLiteral("comment")));
    QVERIFY(editor);
    QCOMPARE(window.rehighlightReceivers() - before, added);
    delete editor;
    QCOMPARE(window.rehighlightReceivers(), before);
}

QTEST_MAIN(TstMainWindowServices)
#include "tst_mainwindowservices.moc"
