// The forms are wired by name: a slot on_<object>_<signal> finds its button
// or action at setupUi, and the report editor finds each section's table by
// the catalogue's object name. A renamed slot, object or catalogue entry
// builds and runs without a sound; only a message says so. Here every such
// message while the windows are built fails the test, and the classes with
// slots wired by name are found in the sources, not listed by hand: each
// slot's object must stand in the class's form, and each class must be
// built here, so a new form cannot stay out unseen.
#include "app/kvxlanguagewidget.h"
#include "app/kvxtipswidget.h"
#include "core/kvxfileexistsdialog.h"
#include "core/kvxmessage.h"
#include "document/kvxreportsections.h"
#include "editor/completereditor.h"
#include "editor/kvxentryinsertdialog.h"
#include "editor/kvxentrynumberdialog.h"
#include "editor/kvxentryselectorwidget.h"
#include "editor/kvxentrywidget.h"
#include "exchange/kvxexportoptionsdialog.h"
#include "images/kvximageeditorwidget.h"
#include "images/kvximagefileformatdialog.h"
#include "images/kvxtexteditor.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "printout/kvxprinttextseditor.h"
#include "tests/common/sourcetexts.h"
#include "tests/common/testservices.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxcompletertextedit.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtableviewdialog.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QtTest>

#include <algorithm>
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

// The first capture of every match.
QStringList capturesOf(const QRegularExpression &pattern, const QString &text,
                       QList<int> *positions = nullptr)
{
    QStringList captures;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        captures << match.captured(1);
        if (positions)
            *positions << match.capturedStart();
    }
    return captures;
}

// A class whose slots are wired by name, as its header declares them.
struct WiredClass
{
    QString name;
    QString header;
    QStringList slotNames;
    // The object names its form and its own code give.
    QSet<QString> objects;
};

// Every class of the program's folders with an on_<object>_<signal> slot,
// with the objects of the Designer form it sets up (Ui::<form class>,
// found by its <class> in a .ui beside the header) and of its own
// setObjectName calls.
QList<WiredClass> wiredClasses()
{
    const QMap<QString, QString> sources = KvxTest::sourceTexts(
        KvxTest::programFolders(),
        { QStringLiteral("*.h"), QStringLiteral("*.ui"), QStringLiteral("*.cpp") });
    QHash<QString, QString> formFiles; // form class -> .ui path
    QStringList headers;
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        if (source.key().endsWith(QLatin1String(".h"))) {
            headers << source.key();
            continue;
        }
        if (!source.key().endsWith(QLatin1String(".ui")))
            continue;
        const QRegularExpressionMatch form
            = QRegularExpression(QStringLiteral("<class>(\\w+)</class>")).match(source.value());
        if (form.hasMatch())
            formFiles.insert(form.captured(1), source.key());
    }
    static const QRegularExpression slotPattern(QStringLiteral("\\bvoid\\s+(on_\\w+_\\w+)\\s*\\("));
    static const QRegularExpression classPattern(
        QStringLiteral("^class\\s+(\\w+)\\s*(final\\s*)?:"), QRegularExpression::MultilineOption);
    static const QRegularExpression formPattern(QStringLiteral("\\bUi::(\\w+)\\s*\\*"));
    static const QRegularExpression uiObject(
        QStringLiteral("<(?:widget|action|layout|actiongroup|spacer)\\b[^>]*\\bname=\"([^\"]+)\""));
    static const QRegularExpression codeObject(QStringLiteral(
        "setObjectName\\(\\s*(?:QStringLiteral|QLatin1String)?\\(?\\s*\"([^\"]+)\""));
    QList<WiredClass> found;
    for (const QString &header : qAsConst(headers)) {
        const QString text = sources.value(header);
        QMap<QString, WiredClass> byClass;
        QList<int> slotAt;
        QList<int> classAt;
        const QStringList slotNames = capturesOf(slotPattern, text, &slotAt);
        const QStringList classNames = capturesOf(classPattern, text, &classAt);
        for (int i = 0; i < slotNames.size(); ++i) {
            QString owner;
            for (int c = 0; c < classNames.size(); ++c) {
                if (classAt.at(c) < slotAt.at(i))
                    owner = classNames.at(c);
            }
            WiredClass &wired = byClass[owner];
            wired.name = owner;
            wired.header = header;
            wired.slotNames << slotNames.at(i);
        }
        for (WiredClass &wired : byClass) {
            QStringList forms = capturesOf(formPattern, text);
            // A base of forms wires the objects its subclasses' forms give.
            if (forms.isEmpty()) {
                for (const QString &other : qAsConst(headers)) {
                    const QString otherText = sources.value(other);
                    if (otherText.contains(QStringLiteral("public ") + wired.name))
                        forms << capturesOf(formPattern, otherText);
                }
            }
            for (const QString &form : qAsConst(forms)) {
                for (const QString &object :
                     capturesOf(uiObject, sources.value(formFiles.value(form))))
                    wired.objects << object;
            }
            // The class's own sources: its header's name, and the files split from it by job.
            const QString stem = header.chopped(2);
            for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
                if (!source.key().startsWith(stem) || !source.key().endsWith(QLatin1String(".cpp"))
                    || source.key().mid(stem.size()).contains(QLatin1Char('/')))
                    continue;
                for (const QString &object : capturesOf(codeObject, source.value()))
                    wired.objects << object;
            }
            found << wired;
        }
    }
    return found;
}

} // namespace

class TstFormWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowAndEditor();
    void dialogs_data();
    void dialogs();
    void everySlotFindsItsObject_data();
    void everySlotFindsItsObject();
    void everyWiredClassIsBuilt();

private:
    // A class and its bases: a base's slots are wired in each form built.
    void recordBuilt(const QObject *object)
    {
        for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass())
            m_built << QString::fromLatin1(meta->className());
    }

    // The class names of the windows built here.
    QSet<QString> m_built;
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
        // Built is built, wired or not: a fault is this function's to name,
        // and no class of the window goes missing from everyWiredClassIsBuilt.
        recordBuilt(&window);
        for (const QObject *child : window.findChildren<QObject *>())
            recordBuilt(child);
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
    QTest::newRow("image editor") << FormMaker([] {
        QPixmap canvas(64, 64);
        canvas.fill(Qt::white);
        return new KVXImageEditorWidget(nullptr, -1, 0, canvas, 0, nullptr);
    });
    QTest::newRow("export options")
        << FormMaker([] { return new KVXExportoptionsDialog(nullptr, 0); });
    QTest::newRow("report number") << FormMaker([] { return new KVXEntryNumberDialog(nullptr); });
    QTest::newRow("report inserted") << FormMaker([] { return new KVXEntryInsertDialog(nullptr); });
    QTest::newRow("company") << FormMaker([] { return new KVXCompanyDialog(1); });
    QTest::newRow("text field with suggestions")
        << FormMaker([] { return new KVXCompleterTextEdit; });
    QTest::newRow("tips") << FormMaker([] { return new KVXTipsWidget; });
    QTest::newRow("language") << FormMaker([] { return new KVXLanguageWidget; });
    QTest::newRow("file exists") << FormMaker([] {
        return new KVXFileExistsDialog(nullptr, QStringLiteral("Datei"), QStringLiteral("da"));
    });
}

void TstFormWiring::dialogs()
{
    QFETCH(FormMaker, make);
    WiringListener listener;
    // Closing a form may ask (the image editor does); the box must not wait.
    KVXMessage::Recorder boxes;
    std::unique_ptr<QWidget> form(make());
    QVERIFY(form);
    recordBuilt(form.get());
    QVERIFY2(g_wiringFaults.isEmpty(), qPrintable(listener.faults()));
}

// Qt wires on_<object>_<signal> by the object's name; an object renamed in
// the form leaves its slot, and the button, dead.
void TstFormWiring::everySlotFindsItsObject_data()
{
    QTest::addColumn<QStringList>("slotNames");
    QTest::addColumn<QStringList>("objects");
    const QList<WiredClass> classes = wiredClasses();
    QVERIFY(classes.size() > 20);
    for (const WiredClass &wired : classes) {
        QStringList objects(wired.objects.cbegin(), wired.objects.cend());
        QTest::newRow(
            qPrintable(wired.name + QStringLiteral(" (") + wired.header + QLatin1Char(')')))
            << wired.slotNames << objects;
    }
}

void TstFormWiring::everySlotFindsItsObject()
{
    QFETCH(QStringList, slotNames);
    QFETCH(QStringList, objects);
    QStringList dead;
    for (const QString &slot : qAsConst(slotNames)) {
        const bool wired = std::any_of(objects.cbegin(), objects.cend(), [&slot](const QString &o) {
            const QString prefix = QStringLiteral("on_") + o + QLatin1Char('_');
            return slot.startsWith(prefix) && slot.size() > prefix.size();
        });
        if (!wired)
            dead << slot;
    }
    QVERIFY2(
        dead.isEmpty(),
        qPrintable(QStringLiteral("no object of that name: ") + dead.join(QStringLiteral(", "))));
}

// Only a class built here has its signals matched: one with slots wired by
// name that neither the window nor the table of dialogs builds fails.
void TstFormWiring::everyWiredClassIsBuilt()
{
    QStringList unbuilt;
    for (const WiredClass &wired : wiredClasses()) {
        if (!m_built.contains(wired.name))
            unbuilt << wired.name + QStringLiteral(" (") + wired.header + QLatin1Char(')');
    }
    QVERIFY2(
        unbuilt.isEmpty(),
        qPrintable(QStringLiteral("built nowhere here: ") + unbuilt.join(QStringLiteral(", "))));
}

KVX_TEST_MAIN_SERVICES(TstFormWiring, KvxTest::DocumentApp)

#include "tst_formwiring.moc"
