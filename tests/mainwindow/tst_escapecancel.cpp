// Escape in a dialog of the main window is "Abbrechen": whatever the button
// asks or puts back, the key asks and puts back the same, opened the way the
// user opens the dialog, from the window's menu.
#include "core/companyoutputformat.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxmainwindow.h"
#include "printout/cwjtexts.h"
#include "printout/kvxprinttextmodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The way out the user takes: the dialog's own button, or Escape on the
// field that has the focus, from where the key travels up to the dialog.
void leave(QWidget *dialog, const QString &how)
{
    if (how == QLatin1String("Abbrechen")) {
        QPushButton *cancel = KvxTest::buttonWithText(dialog, QStringLiteral("Abbrechen"));
        QVERIFY(cancel);
        cancel->click();
        return;
    }
    QWidget *target = QApplication::focusWidget();
    if (!target || (target != dialog && !dialog->isAncestorOf(target)))
        target = dialog;
    QTest::keyClick(target, Qt::Key_Escape);
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TstEscapeCancel : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void init();
    void cleanup();
    void printTextsAskBeforeDiscarding_data();
    void printTextsAskBeforeDiscarding();
    void suggestionListsAskBeforeDiscarding_data();
    void suggestionListsAskBeforeDiscarding();
    void projectDataPutsBackWhatCancelDoes_data();
    void projectDataPutsBackWhatCancelDoes();

private:
    KVXMainWindow *openWindow();
    void trigger(KVXMainWindow &window, const char *action);
    static void ways();

    QTemporaryDir *m_dir = nullptr;
    QString m_path;
    // One window for every row: each opens its own copy of the document in
    // it and closes it again; the dialogs are made anew by each action.
    std::unique_ptr<KVXMainWindow> m_window;
};

void TstEscapeCancel::cleanupTestCase()
{
    if (m_window)
        m_window->closeDocument(false);
    m_window.reset();
}

void TstEscapeCancel::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    clearDocumentModified();
    m_dir = new QTemporaryDir;
    m_path = KvxTest::copyOfDocument(
        m_dir->filePath(QStringLiteral("baustelle.wj2")), QStringLiteral("baustelle"),
        [](const QString &path) { return KvxTest::savedDocument(path, 2); });
    QVERIFY(!m_path.isEmpty());
}

void TstEscapeCancel::cleanup()
{
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
    clearDocumentModified();
}

// The shared window with the row's copy of the document open; null when
// that failed.
KVXMainWindow *TstEscapeCancel::openWindow()
{
    if (!m_window)
        m_window = std::make_unique<KVXMainWindow>();
    KVXMainWindow &window = *m_window;
    window.resize(1200, 760);
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowExposed(&window)
        || window.openDocument(m_path, false, true) != KVXMainWindow::DocumentResult::Done)
        return nullptr;
    settle();
    clearDocumentModified();
    return &window;
}

void TstEscapeCancel::trigger(KVXMainWindow &window, const char *action)
{
    QAction *found = window.findChild<QAction *>(QString::fromLatin1(action));
    QVERIFY2(found, action);
    found->trigger();
}

void TstEscapeCancel::ways()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Abbrechen") << QStringLiteral("Abbrechen");
    QTest::newRow("Escape") << QStringLiteral("Escape");
}

void TstEscapeCancel::printTextsAskBeforeDiscarding_data()
{
    ways();
}

void TstEscapeCancel::printTextsAskBeforeDiscarding()
{
    QFETCH(QString, how);
    KVXMessage::Recorder boxes;
    KVXMainWindow *shared = openWindow();
    QVERIFY(shared);
    KVXMainWindow &window = *shared;
    const QString before = CWjTexts::instance()->text(13);

    bool ran = false;
    bool keptOpen = false;
    int asked = 0;
    KvxTest::whenModal<QDialog>([&](QDialog *dialog) {
        ran = true;
        KVXPrintTextModel *texts = CWjTexts::instance()->model();
        QVERIFY(texts->setData(texts->index(13, 1), QStringLiteral("Übernahmen:")));
        // "Abbrechen" in the question keeps the dialog with the edit ...
        boxes.setAnswer(QMessageBox::Abort);
        leave(dialog, how);
        keptOpen = dialog->isVisible();
        asked = boxes.requests().size();
        // ... and OK lets it go.
        boxes.setAnswer(QMessageBox::Ok);
        leave(dialog, how);
        if (dialog->isVisible())
            dialog->done(QDialog::Accepted);
    });
    trigger(window, "actionDrucktexte");
    QVERIFY(ran);
    QVERIFY(keptOpen);
    QCOMPARE(asked, 1);
    QCOMPARE(boxes.requests().size(), 2);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Änderungen verwerfen"));
    QCOMPARE(CWjTexts::instance()->text(13), before);
    window.closeDocument(false);
}

void TstEscapeCancel::suggestionListsAskBeforeDiscarding_data()
{
    ways();
}

void TstEscapeCancel::suggestionListsAskBeforeDiscarding()
{
    QFETCH(QString, how);
    KVXMessage::Recorder boxes(QMessageBox::Abort);
    KVXMainWindow *shared = openWindow();
    QVERIFY(shared);
    KVXMainWindow &window = *shared;

    bool ran = false;
    bool keptOpen = false;
    KvxTest::whenModal<QDialog>([&](QDialog *dialog) {
        ran = true;
        leave(dialog, how);
        keptOpen = dialog->isVisible();
        boxes.setAnswer(QMessageBox::Ok);
        leave(dialog, how);
        if (dialog->isVisible())
            dialog->done(QDialog::Accepted);
    });
    trigger(window, "actionVorschlagtexte");
    QVERIFY(ran);
    QVERIFY(keptOpen);
    QCOMPARE(boxes.requests().size(), 2);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Änderungen verwerfen"));
    window.closeDocument(false);
}

void TstEscapeCancel::projectDataPutsBackWhatCancelDoes_data()
{
    ways();
}

void TstEscapeCancel::projectDataPutsBackWhatCancelDoes()
{
    QFETCH(QString, how);
    QSettings().setValue(QStringLiteral("CompanyOutputFormats/format1Field2"),
                         QStringLiteral("lastname"));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // The project data dialog takes the output formats in force when the
    // window makes it: a window made after the row's setting.
    if (m_window)
        m_window->closeDocument(false);
    m_window.reset();
    KVXMainWindow *shared = openWindow();
    QVERIFY(shared);
    KVXMainWindow &window = *shared;
    QSettings().remove(QStringLiteral("Geometries/ProjectData/Geometry"));
    const int storedField = companyOutputFormat1FieldIdx2();
    const QString storedName
        = window.document()->modelKvx()->dataById(1, QStringLiteral("name")).toString();

    bool ran = false;
    KvxTest::whenModal<QDialog>([&](QDialog *dialog) {
        ran = true;
        dialog->findChild<QComboBox *>(QStringLiteral("cbxFormat1Field2"))
            ->setCurrentIndex(CompanyFieldCity);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditProjectname"));
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Zusatz"));
        markDocumentModified(); // as the program's key filter marks it
        leave(dialog, how);
        if (dialog->isVisible())
            dialog->done(QDialog::Accepted);
    });
    trigger(window, "actionSettingsProjectData");
    QVERIFY(ran);
    // The output format read back, the flag as it was before the dialog, the
    // geometry kept, the typed name dropped.
    QCOMPARE(companyOutputFormat1FieldIdx2(), storedField);
    QCOMPARE(KVXDocumentModified::isMarked(), false);
    QVERIFY(QSettings().contains(QStringLiteral("Geometries/ProjectData/Geometry")));
    QCOMPARE(window.document()->modelKvx()->dataById(1, QStringLiteral("name")).toString(),
             storedName);
    window.closeDocument(false);
}

KVX_TEST_MAIN_SERVICES(TstEscapeCancel, KvxTest::DocumentApp | KvxTest::Fonts)
#include "tst_escapecancel.moc"
