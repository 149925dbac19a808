// The date field's message names the form a date is typed in under each
// language the program offers: the German message's letters (TT, MM, JJJJ)
// in the order of the language, a day and a month always with two letters,
// so that no language's message reads as if a single digit were asked for.
#include "app/kvxlanguagewidget.h"
#include "app/kvxstartup.h"
#include "core/kvxmessage.h"
#include "tests/common/testmain.h"
#include "widgets/kvxdateedit.h"

#include <QMap>
#include <QRadioButton>
#include <QtTest>

namespace {

// The form each language's message must name, by the code the language
// dialog stores.
const QMap<int, QString> &expectedForms()
{
    static const QMap<int, QString> forms {
        { 42, QStringLiteral("TT.MM.JJJJ") }, // German
        { 111, QStringLiteral("TT/MM/JJJJ") }, // Spanish
        { 31, QStringLiteral("MM/TT/JJJJ") }, // English
        { 51, QStringLiteral("MM/TT/JJJJ") }, // English (USA)
        { 43, QStringLiteral("TT/MM/JJJJ") }, // Greek
        { 36, QStringLiteral("TT.MM.JJJJ") }, // Finnish
        { 53, QStringLiteral("MM/TT/JJJJ") }, // German words, English locale
        { 54, QStringLiteral("MM/TT/JJJJ") }, // Spanish words, English locale
        { 55, QStringLiteral("MM/TT/JJJJ") }, // English, own dictionary
        { 96, QStringLiteral("TT.MM.JJJJ") }, // Russian
        { 95, QStringLiteral("TT.MM.JJJJ") }, // Romanian
    };
    return forms;
}

} // namespace

class TstDateFormNames : public QObject
{
    Q_OBJECT

private slots:
    void formNamedInTheLanguagesOrder_data();
    void formNamedInTheLanguagesOrder();
};

void TstDateFormNames::formNamedInTheLanguagesOrder_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("form");

    // Every language the dialog offers, found in the dialog itself.
    KVXLanguageWidget dialog;
    const QList<QRadioButton *> buttons = dialog.findChildren<QRadioButton *>();
    QVERIFY(buttons.size() >= 10);
    for (QRadioButton *button : buttons) {
        button->setChecked(true);
        const int code = dialog.selectedCode();
        QVERIFY2(
            expectedForms().contains(code),
            qPrintable(
                QStringLiteral("no form expected for \"%1\" (%2)").arg(button->text()).arg(code)));
        QTest::newRow(qPrintable(QStringLiteral("%1 (%2)").arg(button->text()).arg(code)))
            << code << expectedForms().value(code);
    }
}

void TstDateFormNames::formNamedInTheLanguagesOrder()
{
    QFETCH(int, code);
    QFETCH(QString, form);

    const QLocale before;
    QLocale::setDefault(KVXStartup::languageInfo(code).locale);
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    {
        KVXDateEdit field;
        QTest::keyClicks(&field, QStringLiteral("morgen"));
        field.date();
        QCoreApplication::processEvents();
    }
    QLocale::setDefault(before);

    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Format-Fehler"));
    QCOMPARE(recorder.lastText(),
             QStringLiteral("Das eingegebene Datum ist nicht korrekt. Bitte verwenden Sie das "
                            "Format %1!")
                 .arg(form));
}

KVX_TEST_MAIN(TstDateFormNames, KvxTest::Names)
#include "tst_dateformnames.moc"
