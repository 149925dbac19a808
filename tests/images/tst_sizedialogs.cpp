// The photo size and sketch size dialogs: what they show, what OK, the
// defaults button and cancel leave in the settings.
#include "core/cwjsettings.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "images/kvxfotoconfigdialog.h"
#include "images/kvxsketchsizedialog.h"
#include "tests/common/testmain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

// Drives both dialogs through their own widgets: a test puts values into the settings, opens a
// dialog, clicks its buttons by object name and reads the settings back. Since init() also runs
// before each data row, a row starts without stored sizes, whatever the row before it saved. The
// data rows spell the clicks as a string of letters, which photoSize() and sketchSize() walk
// through in order. The two typed tests write into the line edit inside the spin box, so that the
// input takes the way of real key strokes.
class TstSizeDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void photoSize_data();
    void photoSize();
    void typedPhotoSizeIsKept();
    void sketchSize_data();
    void sketchSize();
    void typedZeroSideIsRefused();

private:
    static void click(QDialog &dialog, const char *name);
};

void TstSizeDialogs::init()
{
    CWjSettings settings;
    for (const QString &key : { WjKey::ImageSize, WjKey::SketchWidth, WjKey::SketchHeight })
        settings.remove(key);
}

void TstSizeDialogs::click(QDialog &dialog, const char *name)
{
    auto *button = dialog.findChild<QPushButton *>(QString::fromLatin1(name));
    // QVERIFY leaves just this helper. After a missing button the calling test runs on, already
    // marked as failed.
    QVERIFY(button);
    button->click();
}

void TstSizeDialogs::photoSize_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no value
    QTest::addColumn<QString>("buttons"); // clicked in order: d(efault), o(k), c(ancel)
    QTest::addColumn<int>("shown");
    QTest::addColumn<QVariant>("after");

    QTest::newRow("no value, cancel") << QVariant() << "c" << 1000 << QVariant();
    QTest::newRow("no value, OK stores the default") << QVariant() << "o" << 1000 << QVariant(1000);
    // 100 lies below the range, so the box shows the lower bound 300. OK stores what is shown,
    // which replaces the 100.
    QTest::newRow("stored 100 shows 300, OK stores it")
        << QVariant(100) << "o" << 300 << QVariant(300);
    // The defaults button changes the spin box alone. With cancel the 2400 stays stored, with OK
    // in the next row the 1000 is written.
    QTest::newRow("default then cancel keeps 2400")
        << QVariant(2400) << "dc" << 2400 << QVariant(2400);
    QTest::newRow("default then OK stores 1000")
        << QVariant(2400) << "do" << 2400 << QVariant(1000);
    QTest::newRow("above the range") << QVariant(99999) << "o" << 5000 << QVariant(5000);
    // A text like this converts to 0, which clamping alone would turn into 300. The row demands
    // the default 1000 instead.
    QTest::newRow("no number shows the default, as photos are read")
        << QVariant(QStringLiteral("groß")) << "o" << 1000 << QVariant(1000);
}

void TstSizeDialogs::photoSize()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, buttons);
    QFETCH(int, shown);
    QFETCH(QVariant, after);
    // An invalid variant is not written, so that the key is missing rather than present with an
    // empty value.
    if (stored.isValid())
        CWjSettings().setValue(WjKey::ImageSize, stored);

    KVXFotoConfigDialog dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Bildgröße Fotos"));
    // The stored value arrives with show(), not with the constructor: with 2400 stored the box
    // still holds 1000 here and 2400 after show().
    QCOMPARE(dialog.sizeSpinBox()->value(), 1000);
    dialog.show();
    QCOMPARE(dialog.sizeSpinBox()->value(), shown);
    QCOMPARE(dialog.sizeSpinBox()->suffix(), QStringLiteral(" Pixel"));
    QCOMPARE(dialog.sizeSpinBox()->text(), QStringLiteral("%1 Pixel").arg(shown));
    QCOMPARE(dialog.sizeSpinBox()->singleStep(), 10);
    for (QChar button : buttons)
        click(dialog,
              button == 'd'       ? "pushButtonDefault"
                  : button == 'o' ? "pushButtonOk"
                                  : "pushButtonCancel");
    // The last letter closes the dialog and so decides the result: "do" ends accepted, "dc"
    // rejected.
    QCOMPARE(dialog.result(),
             buttons.endsWith('o') ? int(QDialog::Accepted) : int(QDialog::Rejected));
    const QVariant value = CWjSettings().value(WjKey::ImageSize);
    // A missing key would also give 0 through toInt(), so presence is compared first and the
    // number only where one is expected.
    QCOMPARE(value.isValid(), after.isValid());
    if (after.isValid())
        QCOMPARE(value.toInt(), after.toInt());
}

void TstSizeDialogs::typedPhotoSizeIsKept()
{
    KVXFotoConfigDialog dialog(nullptr);
    dialog.show();
    QLineEdit *edit = dialog.sizeSpinBox()->findChild<QLineEdit *>();
    // Selecting everything lets the first digit replace the old number. 1, 12 and 123 are still
    // below the lower bound of 300, so the box has to take them as unfinished input on the way to
    // 1234.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("1234"));
    click(dialog, "pushButtonOk");
    QCOMPARE(CWjSettings().value(WjKey::ImageSize).toInt(), 1234);
}

void TstSizeDialogs::sketchSize_data()
{
    QTest::addColumn<QVariant>("width");
    QTest::addColumn<QVariant>("height");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QSize>("after"); // invalid: nothing stored

    QTest::newRow("no value, cancel")
        << QVariant() << QVariant() << "c" << QSize(800, 600) << QSize(-1, -1);
    QTest::newRow("bounds are kept")
        << QVariant(1) << QVariant(10000) << "o" << QSize(1, 10000) << QSize(1, 10000);
    // A side of 0 pixels is no canvas: the sketches start on the default.
    QTest::newRow("a side of 0 is the default")
        << QVariant(0) << QVariant(10000) << "o" << QSize(800, 10000) << QSize(800, 10000);
    // 99999999999 does not fit into a 32-bit int, yet it counts as too large and not as
    // unreadable: the width shows the upper bound 10000, while -1 falls back to the default height
    // 600.
    QTest::newRow("beyond every int and below 0")
        << QVariant(Q_INT64_C(99999999999)) << QVariant(-1) << "o" << QSize(10000, 600)
        << QSize(10000, 600);
    QTest::newRow("default then OK")
        << QVariant(1200) << QVariant(900) << "do" << QSize(1200, 900) << QSize(800, 600);
    // The second text is a 6 followed by two letters O. It starts like a number but is none as a
    // whole, so it must not be read as 6.
    QTest::newRow("no number shows the default")
        << QVariant(QStringLiteral("breit")) << QVariant(QStringLiteral("6OO")) << "o"
        << QSize(800, 600) << QSize(800, 600);
    // The empty text reads back as 0, so 1024 x 0 means that cancel left both values alone.
    // QSize(1024, 0) is still valid, because isValid() rejects negative sides only.
    QTest::newRow("one number and an empty text")
        << QVariant(1024) << QVariant(QString()) << "c" << QSize(1024, 600) << QSize(1024, 0);
    QTest::newRow("beyond the range shows the bound, below it the default")
        << QVariant(20000) << QVariant(-5) << "o" << QSize(10000, 600) << QSize(10000, 600);
    QTest::newRow("default then cancel")
        << QVariant(1200) << QVariant(900) << "dc" << QSize(1200, 900) << QSize(1200, 900);
}

void TstSizeDialogs::sketchSize()
{
    QFETCH(QVariant, width);
    QFETCH(QVariant, height);
    QFETCH(QString, buttons);
    QFETCH(QSize, shown);
    QFETCH(QSize, after);
    CWjSettings settings;
    // The rows give either both sides or neither, so the width decides for both.
    if (width.isValid()) {
        settings.setValue(WjKey::SketchWidth, width);
        settings.setValue(WjKey::SketchHeight, height);
    }
    KVXSketchSizeDialog dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Bildgröße Skizzen"));
    dialog.show();
    QCOMPARE(QSize(dialog.widthSpinBox()->value(), dialog.heightSpinBox()->value()), shown);
    for (QChar button : buttons)
        click(dialog,
              button == 'd'       ? "pushButtonDefault"
                  : button == 'o' ? "pushButtonOk"
                                  : "pushButtonCancel");
    CWjSettings reread;
    // Without this branch a missing key would be read as 0 and compared with -1.
    if (!after.isValid()) {
        QVERIFY(!reread.contains(WjKey::SketchWidth));
        return;
    }
    QCOMPARE(
        QSize(reread.value(WjKey::SketchWidth).toInt(), reread.value(WjKey::SketchHeight).toInt()),
        after);
}

// A side of 0 makes every sketch start on another size with a warning: the
// dialog does not store one, whatever is typed.
void TstSizeDialogs::typedZeroSideIsRefused()
{
    KVXSketchSizeDialog dialog(nullptr);
    dialog.show();
    QLineEdit *edit = dialog.heightSpinBox()->findChild<QLineEdit *>();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("0"));
    // The recorder has to exist before the click, because it answers the message box that OK
    // brings up. Otherwise the box would wait for a user.
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    click(dialog, "pushButtonOk");
    // init() removed the key, so its absence here means that OK wrote nothing.
    QVERIFY(!CWjSettings().contains(WjKey::SketchHeight));
    QCOMPARE(boxes.requests().size(), 1);
    // After the refusal the dialog stays open, so that the height can be corrected.
    QVERIFY(dialog.isVisible());
}

KVX_TEST_MAIN(TstSizeDialogs, KvxTest::DocumentApp)
#include "tst_sizedialogs.moc"
