// The restart question of the language dialog: a test's responder gets the
// box a person sees (its informative line and its two worded buttons), and
// the answer decides whether the document is closed for a restart.
#include "app/kvxlanguagewidget.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "tests/common/testmain.h"

#include <QSettings>
#include <QtTest>

class TstLanguageWidget : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }
    void restartQuestion_data();
    void restartQuestion();
};

void TstLanguageWidget::restartQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");

    QTest::newRow("restart later") << int(QMessageBox::No) << false;
    QTest::newRow("restart now") << int(QMessageBox::Yes) << true;
}

void TstLanguageWidget::restartQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);

    QSettings().setValue(WjKey::Language, 42);
    KVXLanguageWidget dialog;
    const QString path = QStringLiteral("/nirgends/bericht.wj2");
    int closes = 0;
    dialog.setDocumentPath([&path] { return path; });
    // The document stays open: the event loop is not ended for a restart.
    dialog.setCloseDocument([&closes] {
        ++closes;
        return false;
    });
    QVERIFY(dialog.selectCode(111));

    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    dialog.on_pushButtonOk_clicked();

    QCOMPARE(boxes.requests().size(), 1);
    const KVXMessage::Request &asked = boxes.requests().first();
    QCOMPARE(asked.icon, QMessageBox::Question);
    QCOMPARE(asked.title, QStringLiteral("Sprache wurde geändert"));
    QCOMPARE(asked.text, QStringLiteral("Soll das Programm jetzt neu gestartet werden?"));
    QCOMPARE(asked.informativeText,
             QStringLiteral("(Die neue Spracheinstellung erfordert einen Programm-Neustart)"));
    QCOMPARE(asked.buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
    QCOMPARE(asked.buttonTexts.value(QMessageBox::Yes), QStringLiteral("Jetzt neu starten"));
    QCOMPARE(asked.buttonTexts.value(QMessageBox::No), QStringLiteral("Später neu starten"));

    QCOMPARE(closes, closed ? 1 : 0);
    QSettings settings;
    QCOMPARE(settings.value(WjKey::Language).toInt(), 111);
    QCOMPARE(settings.value(WjKey::ReopenFilename).toString(), closed ? path : QString());
}

KVX_TEST_MAIN(TstLanguageWidget, KvxTest::Names)

#include "tst_languagewidget.moc"
