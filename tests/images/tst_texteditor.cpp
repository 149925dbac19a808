// The text and symbol dialog and the text objects that open it on a
// double-click.
#include "core/cwjsettings.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "images/kvxgraphicstextitem.h"
#include "images/kvximageeditorfonts.h"
#include "images/kvximageeditorgraphicsscene.h"
#include "images/kvxtexteditor.h"
#include "tests/common/drainevents.h"
#include "tests/common/testmain.h"
#include "tests/common/whenmodal.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QGraphicsSceneMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// Runs work on the first modal text dialog once it is open.
void whenDialogOpens(const std::function<void(KVXTextEditor *)> &work)
{
    // Call this before the double-click that opens the dialog: doubleClick() returns only after
    // the dialog has been closed again.
    KvxTest::whenModal<KVXTextEditor>(work);
}

// Gives the format of the character before the position, as QTextCursor::charFormat() does.
// Position 1 therefore means the first character, and in "Achse B" position 7 means the last.
QTextCharFormat formatAt(QTextDocument *document, int position)
{
    QTextCursor cursor(document);
    cursor.setPosition(position);
    return cursor.charFormat();
}

// Sends the event straight to the item, without a view or a hit test. The item must already be in
// this scene, since QGraphicsScene::sendEvent() refuses items of another scene or of none.
void doubleClick(QGraphicsScene &scene, QGraphicsItem *item)
{
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseDoubleClick);
    event.setButton(Qt::LeftButton);
    event.setScenePos(item->sceneBoundingRect().center());
    scene.sendEvent(item, &event);
}
} // namespace

// Tests the dialog on its own first, built on the stack and clicked directly, then through text
// items in a scene, where a double-click opens it modally and a callback given to
// whenDialogOpens() steers it from inside. Message boxes go to m_messages in both cases; its
// default answer is No, and a test that needs consent switches it to Yes.
class TstTextEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyOkRejects_data();
    void emptyOkRejects();
    void okScalesTheSize_data();
    void okScalesTheSize();
    void okMakesTheTextUniform();
    void cancelAndCloseAskInEditModeOnly_data();
    void cancelAndCloseAskInEditModeOnly();
    void escapeAsksAsCancelDoes();
    void pickingAgainCountsAsChange();
    void setterWithoutChangeEmitsNothing();
    void symbolModeListsSymbolFonts();
    void iconsFollowTheLanguage_data();
    void iconsFollowTheLanguage();
    void symbolsAreNotEdited();
    void cancelledEditKeepsTheText();
    void acceptedEditReplacesTheText();

private:
    // Lives from init() to cleanup(), so the number of requests starts at zero in each test and
    // data row.
    std::unique_ptr<KVXMessage::Recorder> m_messages;
};

void TstTextEditor::initTestCase()
{
    // Runs once before the tests, because symbolModeListsSymbolFonts() needs the symbol fonts to
    // be there. If it fails, Qt Test runs none of the test functions.
    QVERIFY(KVXImageEditorFonts::ensureLoaded());
}

void TstTextEditor::init()
{
    // cleanup() has released the previous recorder by now, so two of them never exist at the same
    // time.
    m_messages = std::make_unique<KVXMessage::Recorder>(QMessageBox::No);
}

void TstTextEditor::cleanup()
{
    m_messages.reset();
    // iconsFollowTheLanguage() stores a language. Removing it here and not in the test keeps a
    // failed check from passing that language on to later tests.
    CWjSettings().remove(QStringLiteral("language"));
}

void TstTextEditor::emptyOkRejects_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("enter text") << 1;
    QTest::newRow("edit text") << 2;
    QTest::newRow("own symbol") << 3;
}

void TstTextEditor::emptyOkRejects()
{
    QFETCH(int, mode);
    KVXTextEditor dialog(Qt::black, mode, nullptr);
    // Bold and size are picked but no text is entered: a format alone must not make OK hand over a
    // document.
    dialog.slotTextBold(true);
    dialog.slotTextSize(QStringLiteral("24"));
    QSignalSpy changed(&dialog, &KVXTextEditor::textDocumentChanged);
    KvxTest::clickButton(&dialog, "pushButtonOk");
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(changed.count(), 0);
    // Edit mode does not ask here either, although cancelAndCloseAskInEditModeOnly() shows that it
    // asks when changed text is to be dropped.
    QCOMPARE(m_messages->requests().size(), 0);
}

void TstTextEditor::okScalesTheSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("expected");
    QTest::newRow("16 pt at scale 2") << 16 << 2.0 << 32.0;
    QTest::newRow("16 pt unscaled") << 16 << 1.0 << 16.0;
    // The lower limit applies before the scale: 2 is raised to 3, and 3 * 2.0 gives 6.0. Scaling
    // first would give 4.0, which needs no raising.
    QTest::newRow("2 pt is raised to 3 first") << 2 << 2.0 << 6.0;
}

void TstTextEditor::okScalesTheSize()
{
    QFETCH(int, size);
    QFETCH(double, scale);
    QFETCH(double, expected);
    KVXTextEditor dialog(Qt::blue, KVXTextEditor::ModeEnterText, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Text eingeben"));
    dialog.setScaleFactor(scale);
    dialog.setTextSize(size);
    dialog.insertText(QStringLiteral("Achse B"));
    QTextDocument *last = nullptr;
    std::unique_ptr<QTextDocument> copy;
    // The document is cloned while the signal is being delivered, so the checks below work on a
    // copy the test owns, whatever the dialog does with its own.
    connect(&dialog, &KVXTextEditor::textDocumentChanged, this,
            [&copy](QTextDocument *document) { copy.reset(document->clone()); });
    Q_UNUSED(last)
    KvxTest::clickButton(&dialog, "pushButtonOk");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // An empty pointer means that the signal was not emitted.
    QVERIFY(copy);
    QCOMPARE(copy->toPlainText(), QStringLiteral("Achse B"));
    // Positions 1 and 7 are the first and the last of the seven characters, so the scaled size has
    // to cover the whole text.
    QCOMPARE(formatAt(copy.get(), 1).fontPointSize(), expected);
    QCOMPARE(formatAt(copy.get(), 7).fontPointSize(), expected);
    QCOMPARE(formatAt(copy.get(), 3).foreground().color(), QColor(Qt::blue));
}

void TstTextEditor::okMakesTheTextUniform()
{
    KVXTextEditor dialog(Qt::black, KVXTextEditor::ModeEnterText, nullptr);
    QPlainTextEdit *field = dialog.textField();
    field->insertPlainText(QStringLiteral("ab"));
    QTextCursor cursor(field->document());
    // Selects just the "a": the cursor goes to 0, then moves to 1 while its anchor stays behind.
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(30);
    cursor.mergeCharFormat(bold);
    // Makes sure the two letters really differ before OK. Otherwise the checks after it would hold
    // without any work by the dialog.
    QCOMPARE(formatAt(field->document(), 1).fontWeight(), int(QFont::Bold));
    KvxTest::clickButton(&dialog, "pushButtonOk");
    // The last character's format wins.
    QCOMPARE(formatAt(field->document(), 1).fontWeight(),
             formatAt(field->document(), 2).fontWeight());
    QCOMPARE(formatAt(field->document(), 1).fontPointSize(),
             formatAt(field->document(), 2).fontPointSize());
    // Equal formats could also mean that both letters had become bold. This check settles that the
    // plain "b" set the format.
    QVERIFY(formatAt(field->document(), 1).fontWeight() != int(QFont::Bold));
}

void TstTextEditor::cancelAndCloseAskInEditModeOnly_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("asks");
    QTest::newRow("enter text") << 1 << false;
    QTest::newRow("edit text") << 2 << true;
    QTest::newRow("own symbol") << 3 << false;
}

void TstTextEditor::cancelAndCloseAskInEditModeOnly()
{
    QFETCH(int, mode);
    QFETCH(bool, asks);
    KVXTextEditor dialog(Qt::black, mode, nullptr);
    dialog.show();
    QVERIFY(!dialog.isModified());
    dialog.insertText(QStringLiteral("Bewehrung"));
    QVERIFY(dialog.isModified());
    m_messages->setAnswer(QMessageBox::No);
    KvxTest::clickButton(&dialog, "pushButtonCancel");
    // With No as the answer the edit mode stays open. The other modes close without a question.
    QCOMPARE(dialog.isVisible(), asks);
    if (asks) {
        QCOMPARE(m_messages->requests().first().title, QStringLiteral("Änderungen verwerfen"));
        QCOMPARE(m_messages->lastText(),
                 QStringLiteral("Möchten Sie die Änderungen tatsächlich verwerfen?"));
        // Closing the window asks the same question as the button, and No makes close() return
        // false.
        QVERIFY(!dialog.close());
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.textField()->toPlainText(), QStringLiteral("Bewehrung"));
        m_messages->setAnswer(QMessageBox::Yes);
        QVERIFY(dialog.close());
        // The three questions are the cancel button with No, close() with No and close() with Yes.
        QCOMPARE(m_messages->requests().size(), 3);
    } else {
        QCOMPARE(m_messages->requests().size(), 0);
    }
    // Holds in all modes: the one that asked has been closed with Yes by now, the others were
    // closed by the button.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TstTextEditor::escapeAsksAsCancelDoes()
{
    KVXTextEditor dialog(Qt::black, KVXTextEditor::ModeEditText, nullptr);
    dialog.show();
    dialog.insertText(QStringLiteral("x"));
    // Escape goes the way of "Abbrechen": the edited text is not dropped
    // unasked, and "Nein" keeps it.
    m_messages->setAnswer(QMessageBox::No);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QCOMPARE(m_messages->requests().size(), 1);
    QCOMPARE(m_messages->requests().first().title, QStringLiteral("Änderungen verwerfen"));
    QCOMPARE(dialog.textField()->toPlainText(), QStringLiteral("x"));
    m_messages->setAnswer(QMessageBox::Yes);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TstTextEditor::pickingAgainCountsAsChange()
{
    KVXTextEditor dialog(Qt::black, KVXTextEditor::ModeEditText, nullptr);
    auto *fonts = dialog.findChild<QFontComboBox *>(QStringLiteral("comboBoxFont"));
    auto *sizes = dialog.findChild<QComboBox *>(QStringLiteral("comboBoxSize"));
    QSignalSpy family(&dialog, &KVXTextEditor::fontFamilyChanged);
    QSignalSpy size(&dialog, &KVXTextEditor::fontSizeChanged);
    const QString current = fonts->currentText();
    // Picking the entry that is already selected changes no index, but textActivated is still
    // emitted for it. The test emits it directly, which saves opening the list, and expects it to
    // count as a change.
    emit fonts->textActivated(current);
    QVERIFY(dialog.isModified());
    QCOMPARE(family.count(), 1);
    QCOMPARE(family.first().first().toString(), current);
    emit sizes->textActivated(QStringLiteral("12"));
    QCOMPARE(size.count(), 1);
    QCOMPARE(size.first().first().toInt(), 12);
    // "gross" is no number, so the size signal is not emitted again and the count stays at 1.
    emit sizes->textActivated(QStringLiteral("gross"));
    QCOMPARE(size.count(), 1);
}

void TstTextEditor::setterWithoutChangeEmitsNothing()
{
    KVXTextEditor dialog(Qt::black, KVXTextEditor::ModeEnterText, nullptr);
    QSignalSpy bold(&dialog, &KVXTextEditor::textBold);
    // A new dialog is not bold, so this call changes nothing. Unlike a pick in the font list, a
    // setter that gets the present value neither emits nor marks the dialog as modified.
    dialog.setTextBold(false);
    QCOMPARE(bold.count(), 0);
    QVERIFY(!dialog.isModified());
    dialog.setTextBold(true);
    QCOMPARE(bold.count(), 1);
    QVERIFY(dialog.isModified());
}

void TstTextEditor::symbolModeListsSymbolFonts()
{
    KVXTextEditor dialog(Qt::red, KVXTextEditor::ModeCreateSymbol, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Symbol erstellen"));
    auto *fonts = dialog.findChild<QFontComboBox *>(QStringLiteral("comboBoxFont"));
    // With an empty list the loop below would pass without having checked a single name.
    QVERIFY(fonts->count() >= 1);
    QVERIFY(fonts->findText(QStringLiteral("Wingdings")) >= 0);
    for (int i = 0; i < fonts->count(); ++i) {
        const QString name = fonts->itemText(i);
        QVERIFY2(name.contains(QLatin1String("Wingdings"))
                     || name.contains(QLatin1String("Webdings")),
                 qPrintable(name));
    }
    // One call has to reach both places, the entry shown in the list and the font of the text
    // field.
    dialog.setTextFontFamily(QStringLiteral("Wingdings"));
    QCOMPARE(fonts->currentText(), QStringLiteral("Wingdings"));
    QCOMPARE(dialog.textField()->font().family(), QStringLiteral("Wingdings"));
}

void TstTextEditor::iconsFollowTheLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("spanish");
    QTest::newRow("111 Spanish") << 111 << true;
    // 54 and its neighbour 53 below mark the boundary: the first takes the Spanish icons, the
    // second the general ones.
    QTest::newRow("54 own Spanish code") << 54 << true;
    QTest::newRow("42 German") << 42 << false;
    QTest::newRow("53") << 53 << false;
}

void TstTextEditor::iconsFollowTheLanguage()
{
    QFETCH(int, language);
    QFETCH(bool, spanish);
    // Has to be stored before the dialog is built, because the icons are compared right after
    // construction.
    CWjSettings().setValue(QStringLiteral("language"), language);
    KVXTextEditor dialog(Qt::black, KVXTextEditor::ModeEnterText, nullptr);
    const struct
    {
        const char *button;
        const char *icon;
    } faces[] = { { "pushButtonTextBold", "icon-texteditor-fett" },
                  { "pushButtonTextItalic", "icon-texteditor-kursiv" },
                  { "pushButtonTextUnderline", "icon-texteditor-unterstrichen" } };
    for (const auto &face : faces) {
        auto *button = dialog.findChild<QPushButton *>(QLatin1String(face.button));
        // For bold in Spanish this gives
        // ":/KVXMainWindow/Resources/icon-texteditor-fett.spanisch.png"; in the other languages
        // the name ends in plain ".png".
        const QString path
            = QStringLiteral(":/KVXMainWindow/Resources/%1%2")
                  .arg(QLatin1String(face.icon),
                       spanish ? QStringLiteral(".spanisch.png") : QStringLiteral(".png"));
        // Both images are brought to the same pixel format, because QImage treats images of
        // different formats as unequal even if they look alike.
        const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A wrong path would load as a null image. The check reports that here and not as a
        // mismatch of the icons.
        QVERIFY(!expected.isNull());
        // The icon is asked for at the size of the file, so that no scaling changes its pixels.
        const QImage shown = button->icon().pixmap(expected.size()).toImage();
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
    }
}

void TstTextEditor::symbolsAreNotEdited()
{
    KVXImageEditorGraphicsScene scene;
    KVXGraphicsTextItem *item = new KVXGraphicsTextItem;
    item->setEditorScene(&scene);
    item->setPlainText(QStringLiteral("J"));
    item->setIsSymbol(true);
    // The scene takes ownership of the item and deletes it at the end of the test. The other scene
    // tests rely on this too.
    scene.addItem(item);
    // Shared: the watch outlives the test by seconds, a later test's
    // editor must find it done.
    const auto opened = std::make_shared<bool>(false);
    const auto watching = std::make_shared<bool>(true);
    whenDialogOpens([opened, watching](KVXTextEditor *dialog) {
        // Once the test has cleared the flag, a late call does nothing and leaves the dialog of a
        // later test alone.
        if (!*watching)
            return;
        *opened = true;
        // Closes a dialog that should not have opened, so that the test fails on the flag instead
        // of waiting in the dialog.
        dialog->reject();
    });
    doubleClick(scene, item);
    // Gives a dialog that opens with a delay the chance to be noticed before the flag is checked.
    QVERIFY(KvxTest::drainEvents());
    *watching = false;
    QVERIFY(!*opened);
    QCOMPARE(item->toPlainText(), QStringLiteral("J"));
}

void TstTextEditor::cancelledEditKeepsTheText()
{
    KVXImageEditorGraphicsScene scene;
    scene.setScaleFactor(1.0);
    KVXGraphicsTextItem *item = new KVXGraphicsTextItem;
    item->setEditorScene(&scene);
    item->setPlainText(QStringLiteral("Riss"));
    item->setTextColor(Qt::blue);
    item->setFontFamily(QStringLiteral("Arial"));
    item->setFontSize(16);
    scene.addItem(item);
    item->setPos(40, 50);
    // Stays an invalid colour if no dialog opens, so the comparison with blue after the
    // double-click also shows that the callback ran.
    QColor seen;
    whenDialogOpens([&seen](KVXTextEditor *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Text bearbeiten"));
        QCOMPARE(dialog->textField()->toPlainText(), QStringLiteral("Riss"));
        seen = dialog->textField()->palette().color(QPalette::Text);
        // Bold and 48 are set in the dialog only to be thrown away. Afterwards the item must still
        // be plain and at 16.
        dialog->slotTextBold(true);
        dialog->slotTextSize(QStringLiteral("48"));
        dialog->reject();
    });
    doubleClick(scene, item);
    QCOMPARE(seen, QColor(Qt::blue));
    QCOMPARE(item->toPlainText(), QStringLiteral("Riss"));
    QVERIFY(!item->textBold());
    QCOMPARE(item->fontSize(), 16);
    QCOMPARE(item->textColor(), QColor(Qt::blue));
    QCOMPARE(item->pos(), QPointF(40, 50));
}

void TstTextEditor::acceptedEditReplacesTheText()
{
    KVXImageEditorGraphicsScene scene;
    scene.setScaleFactor(2.0);
    KVXGraphicsTextItem *item = new KVXGraphicsTextItem;
    item->setEditorScene(&scene);
    item->setPlainText(QStringLiteral("Riss"));
    item->setFontFamily(QStringLiteral("Arial"));
    item->setFontSize(16);
    scene.addItem(item);
    item->setPos(40, 50);
    whenDialogOpens([](KVXTextEditor *dialog) {
        // The insertion replaces the selected "Riss", so the new text does not end up behind the
        // old one.
        dialog->textField()->selectAll();
        dialog->textField()->insertPlainText(QStringLiteral("Riss an Achse 4"));
        dialog->slotTextBold(true);
        KvxTest::clickButton(dialog, "pushButtonOk");
    });
    doubleClick(scene, item);
    QCOMPARE(item->toPlainText(), QStringLiteral("Riss an Achse 4"));
    QVERIFY(item->textBold());
    QCOMPARE(formatAt(item->document(), 3).fontWeight(), int(QFont::Bold));
    // The item was given 16 and the scene scales by 2.0, so the accepted document carries 32, by
    // the same rule as in okScalesTheSize().
    QCOMPARE(formatAt(item->document(), 3).fontPointSize(), 32.0);
    QCOMPARE(item->pos(), QPointF(40, 50));
    // The edit goes into the item that was clicked. No document may stay behind in the scene once
    // it is done.
    QVERIFY(!scene.pendingTextDocument());
}

KVX_TEST_MAIN(TstTextEditor, KvxTest::DocumentApp | KvxTest::Fonts)
#include "tst_texteditor.moc"
