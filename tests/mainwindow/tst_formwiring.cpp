// The forms are wired by name: a slot on_<object>_<signal> finds its button
// or action at setupUi, and the report editor finds each section's table by
// the catalogue's object name. A renamed slot, object or catalogue entry
// builds and runs without a sound; only a message says so. Here every such
// message while the windows are built fails the test.
#include "document/kvxreportsections.h"
#include "editor/completereditor.h"
#include "editor/kvxentryselectorwidget.h"
#include "editor/kvxentrywidget.h"
#include "images/kvximagefileformatdialog.h"
#include "images/kvxtexteditor.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "printout/kvxprinttextseditor.h"
#include "tests/common/testservices.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtableviewdialog.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QSettings>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QtMessageHandler g_previousHandler = nullptr;
QStringList g_wiringFaults;

// "No matching signal" is Qt's word for a slot whose object or signal the
// form lacks; a critical message is ours for a section table the form lacks.
void recordWiringFaults(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("connectSlotsByName: No matching signal"))
        || type == QtCriticalMsg)
        g_wiringFaults << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Listens while it lives; faults() says what was heard.
class WiringListener
{
public:
    WiringListener()
    {
        g_wiringFaults.clear();
        g_previousHandler = qInstallMessageHandler(recordWiringFaults);
    }
    ~WiringListener() { qInstallMessageHandler(g_previousHandler); }
    WiringListener(const WiringListener &) = delete;
    WiringListener &operator=(const WiringListener &) = delete;

    QString faults() const { return g_wiringFaults.join(QLatin1Char('\n')); }
};

} // namespace

class TstFormWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowAndEditor();
    void dialogs_data();
    void dialogs();
};

void TstFormWiring::initTestCase()
{
    QSettings().clear();
}

// The window builds the editor, the docks, the photo managers and the
// project data dialog with it.
void TstFormWiring::mainWindowAndEditor()
{
    WiringListener listener;
    {
        KVXMainWindow window;
        QVERIFY2(g_wiringFaults.isEmpty(), qPrintable(listener.faults()));
        KVXEntryWidget *editor = window.entryWidget();
        QVERIFY(editor);
        // Every table the catalogue names is in the editor's form.
        for (const KVXReportSections::Section &section : KVXReportSections::all()) {
            if (section.view)
                QVERIFY2(editor->findChild<KVXTableView *>(QLatin1String(section.view)),
                         section.view);
        }
        window.closeDocument(false);
    }
    {
        KVXEntryWidget editor;
    }
    QVERIFY2(g_wiringFaults.isEmpty(), qPrintable(listener.faults()));
}

using FormMaker = std::function<QWidget *()>;
Q_DECLARE_METATYPE(FormMaker)

// The forms with slots wired by name that the window does not build itself.
void TstFormWiring::dialogs_data()
{
    QTest::addColumn<FormMaker>("make");
    QTest::newRow("suggestion lists") << FormMaker([] { return new CompleterEditor; });
    QTest::newRow("report selector") << FormMaker([] { return new KVXEntrySelectorWidget; });
    QTest::newRow("picture file format")
        << FormMaker([] { return new KVXImageFileFormatDialog(nullptr); });
    QTest::newRow("text of a picture") << FormMaker(
        [] { return new KVXTextEditor(Qt::black, KVXTextEditor::ModeEnterText, nullptr); });
    QTest::newRow("printout texts") << FormMaker([] { return new KVXPrintTextsEditor; });
    QTest::newRow("table view") << FormMaker([] { return new KVXTableViewDialog; });
    QTest::newRow("time recording") << FormMaker([] { return new KVXTimeRecordingWidget; });
}

void TstFormWiring::dialogs()
{
    QFETCH(FormMaker, make);
    WiringListener listener;
    std::unique_ptr<QWidget> form(make());
    QVERIFY(form);
    QVERIFY2(g_wiringFaults.isEmpty(), qPrintable(listener.faults()));
}

KVX_TEST_MAIN_SERVICES(TstFormWiring, KvxTest::DocumentApp)

#include "tst_formwiring.moc"
