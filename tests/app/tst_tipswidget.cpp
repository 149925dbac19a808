// The tips dialog: index rotation across starts and presses, the stored
// index, the check box and the 21 tip texts.
#include "app/kvxtipswidget.h"
#include "tests/common/testmain.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QtTest>

// Checks the tips dialog from outside: through child widgets found by object name, its getters,
// and the QSettings keys under "tips/". Those settings are the state shared with the dialog, so a
// test that needs a stored value writes it before constructing the widget, which advances the
// index as it is built. Indexes count from 0, the numbers shown to the user from 1.
class TstTipsWidget : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. The "first start" row writes
    // nothing and relies on the key being absent.
    void init() { QSettings().clear(); }
    void startAdvancesStoredIndex_data();
    void startAdvancesStoredIndex();
    void nextPressesWrapAround();
    void checkBoxWritesOnlyChanges();
    void tipsAreNumberedParagraphs();
    void closeButtonAccepts();
    void bottomRowTextsShowInFull();

private:
    static int shownNumber(const KVXTipsWidget &widget);
};

int TstTipsWidget::shownNumber(const KVXTipsWidget &widget)
{
    const QString text
        = widget.findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->toPlainText();
    // Matches the plain text, where the markup around the number is gone. The -1 for no match
    // equals no number a test expects, so a missing heading fails the comparison.
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^Nr\\. (\\d+):")).match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void TstTipsWidget::startAdvancesStoredIndex_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expectedIndex");

    // An invalid QVariant stands for a key that is never written.
    QTest::newRow("first start") << QVariant() << 0;
    QTest::newRow("after tip 1") << QVariant(0) << 1;
    QTest::newRow("stored as text") << QVariant(QStringLiteral("7")) << 8;
    QTest::newRow("after the last tip") << QVariant(20) << 0;
    // A bare modulo would not pass: (21 + 1) % 21 is 1 and (500 + 1) % 21 is 18, yet both rows
    // expect 0.
    QTest::newRow("beyond the list") << QVariant(21) << 0;
    QTest::newRow("far beyond the list") << QVariant(500) << 0;
    QTest::newRow("below -1") << QVariant(-7) << 0;
    // Converting "abc" with toInt() yields 0, which would advance to 1; expecting 0 keeps it apart
    // from a stored 0.
    QTest::newRow("no number") << QVariant(QStringLiteral("abc")) << 0;
}

void TstTipsWidget::startAdvancesStoredIndex()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expectedIndex);
    if (stored.isValid())
        QSettings().setValue(QStringLiteral("tips/lastShownTip"), stored);

    KVXTipsWidget widget;
    QCOMPARE(widget.lastShownTip(), expectedIndex);
    QCOMPARE(shownNumber(widget), expectedIndex + 1);
    QCOMPARE(QSettings().value(QStringLiteral("tips/lastShownTip")).toInt(), expectedIndex);
    QVERIFY(!widget.findChild<QCheckBox *>(QStringLiteral("checkBoxShowTips"))->isChecked());
}

void TstTipsWidget::nextPressesWrapAround()
{
    // Construction advances 14 to 15, shown as number 16.
    QSettings().setValue(QStringLiteral("tips/lastShownTip"), 14);
    KVXTipsWidget widget;
    QCOMPARE(shownNumber(widget), 16);
    auto *next = widget.findChild<QPushButton *>(QStringLiteral("pushButtonNext"));
    for (int press = 1; press <= 21; ++press) {
        QTest::mouseClick(next, Qt::LeftButton);
        // Press 5 gives 20, press 6 wraps to 0, and press 21 gives 36 % 21 = 15, the starting tip
        // again.
        const int expectedIndex = (15 + press) % 21;
        QCOMPARE(widget.lastShownTip(), expectedIndex);
        QCOMPARE(QSettings().value(QStringLiteral("tips/lastShownTip")).toInt(), expectedIndex);
    }
    QCOMPARE(shownNumber(widget), 16);

    // Showing the dialog twice without "Nächster Tipp" keeps the tip.
    widget.show();
    widget.hide();
    widget.show();
    QCOMPARE(shownNumber(widget), 16);
}

void TstTipsWidget::checkBoxWritesOnlyChanges()
{
    QSettings settings;
    settings.setValue(QStringLiteral("tips/showTipsOnStart"), true);
    KVXTipsWidget widget;
    auto *box = widget.findChild<QCheckBox *>(QStringLiteral("checkBoxShowTips"));
    QVERIFY(box->isChecked());

    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(settings.value(QStringLiteral("tips/showTipsOnStart")).toBool(), false);
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(settings.value(QStringLiteral("tips/showTipsOnStart")).toBool(), true);

    // A state equal to the stored one writes nothing: a removed key stays removed.
    settings.remove(QStringLiteral("tips/showTipsOnStart"));
    // The second click left the box checked, so this is a real change of state; it matches the
    // setting because a missing key counts as off.
    box->setChecked(false);
    QVERIFY(!settings.contains(QStringLiteral("tips/showTipsOnStart")));
}

void TstTipsWidget::tipsAreNumberedParagraphs()
{
    KVXTipsWidget widget;
    QCOMPARE(widget.tips().size(), 21);
    for (int i = 0; i < widget.tips().size(); ++i) {
        const QString tip = widget.tips().at(i);
        QVERIFY2(
            tip.startsWith(QStringLiteral("<span style=\" font-weight:600;\">Nr. %1:</span><br />")
                               .arg(i + 1)),
            qPrintable(tip.left(60)));
        // Rendering first keeps tags out of the length; the "Nr." heading still counts.
        QTextDocument document;
        document.setHtml(tip);
        const int length = document.toPlainText().length();
        QVERIFY2(length >= 150 && length <= 560,
                 qPrintable(QStringLiteral("tip %1: %2").arg(i + 1).arg(length)));
    }
    QVERIFY(widget.tips().first().contains(QStringLiteral("Mauszeiger")));
    QVERIFY(widget.currentHtml().contains(QStringLiteral("MS Shell Dlg 2")));
}

void TstTipsWidget::closeButtonAccepts()
{
    KVXTipsWidget widget;
    widget.show();
    QTest::mouseClick(widget.findChild<QPushButton *>(QStringLiteral("pushButtonClose")),
                      Qt::LeftButton);
    // A fresh QDialog's result is Rejected, so Accepted can only come from the click.
    QCOMPARE(widget.result(), int(QDialog::Accepted));
    QVERIFY(!widget.isVisible());
}

// The form's 350 pixels were laid out for a smaller dialog font: the
// dialog must grow rather than cut the check box's or the buttons' texts.
void TstTipsWidget::bottomRowTextsShowInFull()
{
    KVXTipsWidget widget;
    widget.show();
    // Sizes are final only once the layout has run for the shown window.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const auto buttons = widget.findChildren<QAbstractButton *>();
    QCOMPARE(buttons.size(), 3);
    for (const QAbstractButton *button : buttons) {
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        // geometry() is relative to the button's parent, so this comparison relies on the buttons
        // being direct children of the dialog.
        QVERIFY2(widget.rect().contains(button->geometry()), qPrintable(button->text()));
    }
    QVERIFY(widget.width() >= 350);
}

KVX_TEST_MAIN(TstTipsWidget, KvxTest::Names)

#include "tst_tipswidget.moc"
