// The image editor's commands and ways out: OK paints the objects into the
// picture and stores it (a new sketch as a "Zeichnung" photo of its report, an
// edited photo under its own id), store failures keep the drawing, Cancel and
// closing ask, and the commands on selected objects.
#include "core/cwjsettings.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "images/kvxgraphicstextitem.h"
#include "images/kvximageeditorfonts.h"
#include "images/kvximageeditorgraphicsscene.h"
#include "images/kvximageeditorgraphicsview.h"
#include "images/kvximageeditorwidget.h"
#include "images/kvxtexteditor.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "tests/common/whenmodal.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QMenu>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Clicks a button of the editor as the user does, found by its object name in
// the form: a renamed or disabled button fails the test instead of leaving
// the command dead behind a slot the test would call directly.
bool clickButton(QWidget &form, const QString &name)
{
    // Searches the form's children at any depth. The result is null when no button has that name.
    auto *button = form.findChild<QAbstractButton *>(name);
    if (!button || !button->isEnabled()) {
        // The caller's check shows just its own expression when it fails, so the name of the
        // button is put into the log here.
        qWarning("no enabled button %s", qPrintable(name));
        return false;
    }
    // click() runs the connected slots before it returns. A caller can therefore check results at
    // once, but has to arrange the answer to a modal dialog beforehand.
    button->click();
    return true;
}

} // namespace

// The tests work the editor from outside: place() sends mouse releases to the view, clickButton
// presses the form's buttons, and objects() lists what has been drawn. Each test gets a new
// document and a message recorder whose answer it can change. Results are read from the scene, the
// recorded messages and the document's database. Tests that only draw pass a null document to the
// editor.
class TstImageEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sketchIsStoredAsDrawingOfItsReport();
    void okWithoutObjectsStoresNothing();
    void photoOkAsksAndKeepsItsId();
    void storeFailureKeepsTheDrawing_data();
    void storeFailureKeepsTheDrawing();
    void paintedPictureMatchesTheScene();
    void cancelAndCloseAsk();
    void turnAndScaleSelected();
    void nothingSelectedIsExplained_data();
    void nothingSelectedIsExplained();
    void lineWidthAndColourSpareFilledOutlines();
    void deleteRemovesSelectedOnly();
    void textAndOwnSymbolThroughTheDialog();
    void sketchCanvasFromSettings_data();
    void sketchCanvasFromSettings();

private:
    int newReport();
    int count(const QString &sql) const;
    void place(KVXImageEditorWidget &editor, int tool, const QPointF &at);
    QList<QGraphicsItem *> objects(KVXImageEditorWidget &editor) const;
    void answerColourDialog(const QColor &colour);
    void answerTextDialog(const QString &text, bool ok);

    // Takes the place of real message boxes: it keeps each request and returns a preset answer, Ok
    // unless a test sets another, so no test waits for a user.
    std::unique_ptr<KVXMessage::Recorder> m_messages;
    std::unique_ptr<KVXDocument> m_document;
};

void TstImageEditor::initTestCase()
{
    // The font symbols need these fonts. A failure in initTestCase makes Qt Test skip all tests of
    // the class.
    QVERIFY(KVXImageEditorFonts::ensureLoaded());
}

void TstImageEditor::init()
{
    // Set up before the document, so that messages from creating the document are recorded as
    // well.
    m_messages = std::make_unique<KVXMessage::Recorder>(QMessageBox::Ok);
    m_document = std::make_unique<KVXDocument>();
    KVX_VERIFY_OK(m_document->newDocument());
    // Starts each test with the mark cleared, so that isMarked afterwards tells of the test's own
    // changes.
    clearDocumentModified();
}

void TstImageEditor::cleanup()
{
    // The document is closed while the recorder still exists, since closing may have something to
    // report. The recorder goes last for that reason.
    KvxTest::shown(m_document->close());
    m_document.reset();
    m_messages.reset();
}

// Appends an entry and submits it, so that it has an id which a photo row can refer to. The id is
// read from the last row of the model; -1 means that one of the steps failed.
int TstImageEditor::newReport()
{
    // shown() is true when the call failed, so submitAll runs only after a successful append.
    if (KvxTest::shown(m_document->appendEntry()) || !m_document->modelEntryAll()->submitAll())
        return -1;
    const int last = m_document->modelEntryAll()->rowCount(QModelIndex(), true) - 1;
    return m_document->modelEntryAll()->fieldData(last, QStringLiteral("id")).toInt();
}

// Returns the first column of the first row as a number, which need not be a count. A query that
// fails or finds no row gives -1, so an error cannot pass for an empty table.
int TstImageEditor::count(const QString &sql) const
{
    QSqlQuery query(sql, *KVXDocument::database());
    return query.next() ? query.value(0).toInt() : -1;
}

void TstImageEditor::place(KVXImageEditorWidget &editor, int tool, const QPointF &at)
{
    // The tool is set again on each call. For a shape that needs two points, a test calls place()
    // twice with the same tool.
    editor.view()->setTool(tool);
    // Just the release is sent, with no press before it. The scene position is rounded to whole
    // view pixels, so an object may land up to about a pixel away from the asked point.
    QTest::mouseRelease(editor.view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                        editor.view()->mapFromScene(at));
}

QList<QGraphicsItem *> TstImageEditor::objects(KVXImageEditorWidget &editor) const
{
    QList<QGraphicsItem *> result;
    // Ascending order puts the lowest item first, which for items of equal height is the order in
    // which they were added. The tests rely on this when they take at(0) for the first object
    // placed and last() for the newest.
    const QList<QGraphicsItem *> items = editor.scene()->items(Qt::AscendingOrder);
    for (QGraphicsItem *item : items) {
        // The picture being edited is a pixmap item in the same scene and does not count as a
        // drawn object.
        if (item->type() != QGraphicsPixmapItem::Type)
            result.append(item);
    }
    return result;
}

void TstImageEditor::answerColourDialog(const QColor &colour)
{
    // Has to be called before the click that opens the dialog, because the click does not return
    // until the dialog is closed. The colour is copied into the lambda, which runs after this
    // function has ended. An invalid colour stands for Cancel.
    KvxTest::whenModal<QColorDialog>([colour](QColorDialog *dialog) {
        if (colour.isValid()) {
            dialog->setCurrentColor(colour);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

void TstImageEditor::answerTextDialog(const QString &text, bool ok)
{
    KvxTest::whenModal<KVXTextEditor>([text, ok](KVXTextEditor *dialog) {
        if (!ok) {
            dialog->reject();
            return;
        }
        dialog->insertText(text);
        dialog->slotTextBold(true);
        // OK is pressed through its button, so the dialog's own closing code runs, whereas Cancel
        // goes through reject().
        KvxTest::clickButton(dialog, "pushButtonOk");
    });
}

void TstImageEditor::sketchIsStoredAsDrawingOfItsReport()
{
    const int report = newReport();
    QVERIFY(report > 0);
    QPixmap canvas(800, 600);
    canvas.fill(Qt::white);
    // The image id -1 asks for a new picture, which is to belong to the given report. The 2 is the
    // type that the stored photo row has to carry.
    KVXImageEditorWidget editor(m_document.get(), -1, report, canvas, 2, nullptr);
    QCOMPARE(editor.windowTitle(), QStringLiteral("Skizze erstellen"));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    place(editor, 34, QPointF(200, 200));
    place(editor, 12, QPointF(600, 400));
    QCOMPARE(objects(editor).size(), 2);

    QVERIFY(clickButton(editor, QStringLiteral("pushButtonOk")));
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    // A new sketch is stored without a question, unlike an edited photo.
    QCOMPARE(m_messages->requests().size(), 0);
    const int id = editor.newImageId();
    QVERIFY(id >= 0);
    QVERIFY(KVXDocumentModified::isMarked());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM image")), 1);
    // Packs both sides into one number, so that a single query checks them: 800 * 10000 + 600 =
    // 8000600.
    QCOMPARE(count(QStringLiteral("SELECT image_width * 10000 + image_height FROM image")),
             800 * 10000 + 600);
    QSqlQuery photo(*KVXDocument::database());
    QVERIFY(photo.exec(
        QStringLiteral("SELECT type, caption, date, photo_image_id, entry_id FROM entry_photo")));
    QVERIFY(photo.next());
    QCOMPARE(photo.value(0).toInt(), 2);
    QCOMPARE(photo.value(1).toString(), QStringLiteral("Zeichnung"));
    QCOMPARE(photo.value(2).toDate(), QDate::currentDate());
    QCOMPARE(photo.value(3).toInt(), id);
    QCOMPARE(photo.value(4).toInt(), report);
    // A second row would mean that the sketch had been entered twice.
    QVERIFY(!photo.next());

    const QImage stored = m_document->imagePixmap(id).toImage();
    QCOMPARE(stored.size(), QSize(800, 600));
    const QColor atSymbol = stored.pixelColor(200, 200);
    // Asks for a strong red where the symbol was placed, not for one exact colour. The point 50,
    // 50 lies clear of both objects and must have stayed pure white.
    QVERIFY2(atSymbol.red() > 200 && atSymbol.green() < 60 && atSymbol.blue() < 60,
             qPrintable(atSymbol.name()));
    QCOMPARE(stored.pixelColor(50, 50), QColor(Qt::white));
}

void TstImageEditor::okWithoutObjectsStoresNothing()
{
    QPixmap canvas(800, 600);
    canvas.fill(Qt::white);
    KVXImageEditorWidget editor(m_document.get(), -1, newReport(), canvas, 1, nullptr);
    QVERIFY(clickButton(editor, QStringLiteral("pushButtonOk")));
    // OK on an empty drawing still closes as accepted. The caller can tell that there is nothing
    // to show by the new image id, which stays -1.
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(editor.newImageId(), -1);
    QCOMPARE(m_messages->requests().size(), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM image")), 0);
    QVERIFY(!KVXDocumentModified::isMarked());
}

void TstImageEditor::photoOkAsksAndKeepsItsId()
{
    QPixmap photo(600, 400);
    // A blue ground with a red part of 20, so that the red of the placed object is easy to tell
    // from it later.
    photo.fill(QColor(20, 40, 200));
    const int id = KvxTest::shownValue(m_document->createImageFromPixmap(photo));
    // The stored bytes are compared rather than the pixels, so that even storing the same picture
    // anew would be noticed.
    const QByteArray before = m_document->imageData(id);

    KVXImageEditorWidget editor(m_document.get(), id, 0, photo, 0, nullptr);
    QCOMPARE(editor.windowTitle(), QStringLiteral("Foto bearbeiten"));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    place(editor, 32, QPointF(300, 200));

    m_messages->setAnswer(QMessageBox::Abort);
    QVERIFY(clickButton(editor, QStringLiteral("pushButtonOk")));
    QCOMPARE(m_messages->requests().size(), 1);
    QCOMPARE(m_messages->requests().first().title, QStringLiteral("Änderungen übernehmen"));
    QVERIFY(editor.isVisible());
    QCOMPARE(objects(editor).size(), 1);
    // After Abort the editor's own picture has to be free of the object too. Otherwise the next OK
    // would paint it in a second time.
    QCOMPARE(editor.pixmap().toImage(), photo.toImage());
    QCOMPARE(m_document->imageData(id), before);
    QVERIFY(!KVXDocumentModified::isMarked());

    m_messages->setAnswer(QMessageBox::Ok);
    QVERIFY(clickButton(editor, QStringLiteral("pushButtonOk")));
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    // The photo was replaced under the id it already had, so there is no new id to report and the
    // image table still holds one row.
    QCOMPARE(editor.newImageId(), -1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM image")), 1);
    // The picture was put into the image table directly, without a photo row, and editing must not
    // add one.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM entry_photo")), 0);
    const QImage stored = m_document->imagePixmap(id).toImage();
    QCOMPARE(stored.size(), QSize(600, 400));
    QVERIFY(stored.pixelColor(300, 200).red() > 200);
    // The edited photo must reach the save question.
    QVERIFY(KVXDocumentModified::isMarked());
}

void TstImageEditor::storeFailureKeepsTheDrawing_data()
{
    QTest::addColumn<bool>("sketch");
    QTest::addColumn<QString>("trigger");
    // Each trigger makes SQLite refuse one kind of statement, which lets a row choose the step at
    // which storing breaks off.
    QTest::newRow("sketch: picture refused")
        << true
        << "CREATE TRIGGER refuse BEFORE INSERT ON image BEGIN SELECT RAISE(ABORT, 'x'); END";
    // Here the picture itself has already gone in when the photo row is refused. The image table
    // must still be empty afterwards, so the two inserts have to stand or fall together.
    QTest::newRow("sketch: photo row refused")
        << true
        << "CREATE TRIGGER refuse BEFORE INSERT ON entry_photo BEGIN SELECT RAISE(ABORT, 'x'); END";
    QTest::newRow("photo: replacement refused")
        << false
        << "CREATE TRIGGER refuse BEFORE UPDATE ON image BEGIN SELECT RAISE(ABORT, 'x'); END";
}

void TstImageEditor::storeFailureKeepsTheDrawing()
{
    QFETCH(bool, sketch);
    QFETCH(QString, trigger);
    const int report = newReport();
    QPixmap picture(800, 600);
    picture.fill(Qt::white);
    // The photo is created before the trigger is installed, so that the fault hits the editor's
    // statements and not the preparation.
    const int photoId
        = sketch ? -1 : KvxTest::shownValue(m_document->createImageFromPixmap(picture));
    const QByteArray before = sketch ? QByteArray() : m_document->imageData(photoId);
    QSqlQuery fault(*KVXDocument::database());
    // The trigger lives in this test's document, and init makes a new one for the next row, so the
    // name can be used again.
    QVERIFY2(fault.exec(trigger), qPrintable(fault.lastError().text()));

    KVXImageEditorWidget editor(m_document.get(), photoId, sketch ? report : 0, picture,
                                sketch ? 2 : 0, nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    place(editor, 34, QPointF(200, 200));
    place(editor, 32, QPointF(400, 300));
    QVERIFY(clickButton(editor, QStringLiteral("pushButtonOk")));

    QVERIFY(editor.isVisible());
    // A result of 0 together with a visible window means that the dialog has not finished, and the
    // user can try OK again with both objects still in place.
    QCOMPARE(editor.result(), 0);
    QCOMPARE(objects(editor).size(), 2);
    QCOMPARE(editor.newImageId(), -1);
    QCOMPARE(editor.pixmap().toImage(), picture.toImage());
    // The last message is checked because a photo first brings its question, which the recorder
    // answers with Ok, before the failure is reported.
    QCOMPARE(m_messages->requests().last().icon, QMessageBox::Critical);
    QVERIFY(m_messages->lastText().contains(QStringLiteral("nicht im Dokument gespeichert")));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM entry_photo")), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM entry_photo WHERE photo_image_id = -1")),
             0);
    // A failed sketch leaves no picture behind, while the photo case keeps the one that was there
    // before, with its bytes unchanged.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM image")), sketch ? 0 : 1);
    if (!sketch)
        QCOMPARE(m_document->imageData(photoId), before);
    QVERIFY(!KVXDocumentModified::isMarked());
}

void TstImageEditor::paintedPictureMatchesTheScene()
{
    QPixmap canvas(800, 600);
    canvas.fill(Qt::white);
    // No document is needed, as the test reads the painted picture and does not press OK.
    KVXImageEditorWidget editor(nullptr, -1, 0, canvas, 0, nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    KVXImageEditorGraphicsScene *scene = editor.scene();
    place(editor, 2, QPointF(150, 120));
    place(editor, 11, QPointF(400, 120));
    place(editor, 32, QPointF(650, 120));
    place(editor, 41, QPointF(150, 350));
    place(editor, 31, QPointF(400, 350));
    editor.view()->setTool(68);
    // The draw mode is set after the tool, and it has to survive place() setting the same tool
    // again. The two releases that follow give the shape its two points.
    scene->setDrawMode(5);
    place(editor, 68, QPointF(560, 300));
    place(editor, 68, QPointF(740, 420));
    editor.view()->setTool(66);
    scene->setDrawMode(1);
    place(editor, 66, QPointF(100, 500));
    place(editor, 66, QPointF(350, 560));
    QTextDocument typed;
    typed.setPlainText(QStringLiteral("Riss"));
    QTextCursor cursor(&typed);
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFontPointSize(24);
    format.setForeground(QBrush(Qt::darkGreen));
    cursor.mergeCharFormat(format);
    // Sets up the text directly instead of through the dialog. The scene is given a pointer to a
    // local document, which has to live until the text is placed.
    scene->setPendingTextDocument(&typed);
    place(editor, 65, QPointF(600, 520));
    // Five objects from single clicks, two shapes from two clicks each, and one text make eight.
    QCOMPARE(objects(editor).size(), 8);

    const QList<QGraphicsItem *> drawn = objects(editor);
    int turn = 0;
    for (QGraphicsItem *item : drawn) {
        // turn is raised first, so the angles run 25, 40, 55, 10 and then repeat. No object stays
        // unturned, which would hide a missing rotation.
        item->setRotation(15 * (++turn % 4) + 10);
        // Multiplies the present scale instead of replacing it, as an object may already have one
        // of its own. Odd objects grow by 1.3 and even ones shrink to 0.8.
        item->setScale(item->scale() * (turn % 2 ? 1.3 : 0.8));
    }
    // The scene's own rendering would otherwise draw selection marks, which do not belong in the
    // painted picture.
    scene->clearSelection();

    const QImage painted = editor.paintedPixmap().toImage().convertToFormat(QImage::Format_RGB32);
    QImage rendered(canvas.size(), QImage::Format_RGB32);
    rendered.fill(Qt::white);
    QPainter painter(&rendered);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source and target have the same size, so the scene is drawn 1 to 1 and pixels can be
    // compared by position.
    scene->render(&painter, QRectF(rendered.rect()), QRectF(canvas.rect()));
    painter.end();

    int inked = 0;
    int differing = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            const QRgb a = painted.pixel(x, y);
            const QRgb b = rendered.pixel(x, y);
            // A pixel counts as inked when either picture is dark there, so an object missing from
            // one of them still adds to the total.
            if (qGray(a) < 240 || qGray(b) < 240)
                ++inked;
            // The differences of the three colours are added up, at most 765. Anything up to 150
            // passes as a slightly different edge shade.
            if (qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b))
                > 150)
                ++differing;
        }
    }
    // Two blank pictures would match perfectly, so enough ink is required first. With exactly 8001
    // inked pixels, up to 799 may then differ.
    QVERIFY2(inked > 8000, qPrintable(QString::number(inked)));
    // Only edge pixels may differ: lines, rectangles and paths are painted
    // without antialiasing, and a misplaced or unturned object would differ by
    // far more.
    QVERIFY2(differing < inked / 10,
             qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differing).arg(inked)));
}

void TstImageEditor::cancelAndCloseAsk()
{
    QPixmap canvas(800, 600);
    canvas.fill(Qt::white);
    {
        // An editor without objects closes on Cancel without asking, as there is nothing to lose.
        KVXImageEditorWidget editor(nullptr, -1, 0, canvas, 0, nullptr);
        editor.show();
        QVERIFY(clickButton(editor, QStringLiteral("pushButtonCancel")));
        QCOMPARE(m_messages->requests().size(), 0);
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QVERIFY(!editor.isVisible());
    }
    KVXImageEditorWidget editor(nullptr, -1, 0, canvas, 0, nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    place(editor, 32, QPointF(100, 100));
    m_messages->setAnswer(QMessageBox::Abort);
    QVERIFY(clickButton(editor, QStringLiteral("pushButtonCancel")));
    QVERIFY(editor.isVisible());
    // close() returns false when the window refuses to close, which here means that the question
    // was answered with Abort.
    QVERIFY(!editor.close());
    QVERIFY(editor.isVisible());
    // One question from the button and one from closing the window. Both ways out have to ask
    // exactly once and with the same words.
    QCOMPARE(m_messages->requests().size(), 2);
    for (const KVXMessage::Request &request : m_messages->requests()) {
        QCOMPARE(request.title, QStringLiteral("Änderungen verwerfen"));
        QCOMPARE(request.text, QStringLiteral("Sollen die Änderungen verworfen werden?"));
        QCOMPARE(request.buttons, QMessageBox::Ok | QMessageBox::Abort);
    }
    m_messages->setAnswer(QMessageBox::Ok);
    QVERIFY(editor.close());
    // Closing the window ends in the same result as Cancel, so the caller need not tell the two
    // apart.
    QCOMPARE(editor.result(), int(QDialog::Rejected));
}

void TstImageEditor::turnAndScaleSelected()
{
    QPixmap canvas(600, 600);
    canvas.fill(Qt::white);
    KVXImageEditorWidget editor(nullptr, -1, 0, canvas, 0, nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.view()->setTool(69);
    editor.scene()->setDrawMode(7);
    place(editor, 69, QPointF(300, 300));
    place(editor, 69, QPointF(350, 300));
    place(editor, 1, QPointF(100, 100));
    const QList<QGraphicsItem *> drawn = objects(editor);
    QCOMPARE(drawn.size(), 2);
    // The cast gives null when the item is of another kind, so the check below also confirms which
    // tool made which object.
    auto *circle = qgraphicsitem_cast<QGraphicsEllipseItem *>(drawn.at(0));
    auto *arrow = qgraphicsitem_cast<QGraphicsPolygonItem *>(drawn.at(1));
    QVERIFY(circle && arrow);
    // Placing the second object must leave the first one selected, because the commands below are
    // meant to act on both.
    QVERIFY(circle->isSelected() && arrow->isSelected());
    const QPointF centre = circle->sceneBoundingRect().center();
    const double diameter = circle->rect().width();

    QVERIFY(clickButton(editor, QStringLiteral("toolButtonRotateRight")));
    QVERIFY(clickButton(editor, QStringLiteral("toolButtonRotateRight")));
    QVERIFY(clickButton(editor, QStringLiteral("toolButtonRotateLeft")));
    // Two turns to the right and one to the left, 15 degrees each: 15 + 15 - 15 = 15.
    QCOMPARE(arrow->rotation(), 15.0);
    for (int i = 0; i < 5; ++i)
        QVERIFY(clickButton(editor, QStringLiteral("toolButtonUpscale")));
    for (int i = 0; i < 5; ++i)
        QVERIFY(clickButton(editor, QStringLiteral("toolButtonDownscale")));
    // The circle changes by 1.1 up and 0.9 down, so a pair gives 0.99 and five pairs about 0.951
    // of the first diameter. Its rectangle is resized while its scale stays 1, so the centre is
    // checked separately: it must not move.
    QVERIFY(qAbs(circle->rect().width() / diameter - qPow(0.99, 5)) < 1e-9);
    QVERIFY(QLineF(circle->sceneBoundingRect().center(), centre).length() < 1e-6);
    QCOMPARE(circle->scale(), 1.0);
    // The arrow is changed through its scale instead, by 1.1 and 0.9091. A pair gives 1.00001, so
    // after five pairs it is practically back at its first size.
    QVERIFY(qAbs(arrow->scale() - qPow(1.1 * 0.9091, 5)) < 1e-9);
    QCOMPARE(m_messages->requests().size(), 0);
}

void TstImageEditor::nothingSelectedIsExplained_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::newRow("right") << QStringLiteral("toolButtonRotateRight")
                           << QStringLiteral("Objekte drehen");
    QTest::newRow("left") << QStringLiteral("toolButtonRotateLeft")
                          << QStringLiteral("Objekte drehen");
    QTest::newRow("up") << QStringLiteral("toolButtonUpscale")
                        << QStringLiteral("Objekt vergrößern");
    QTest::newRow("down") << QStringLiteral("toolButtonDownscale")
                          << QStringLiteral("Objekt verkleinern");
}

void TstImageEditor::nothingSelectedIsExplained()
{
    QFETCH(QString, button);
    QFETCH(QString, title);
    QPixmap canvas(600, 600);
    canvas.fill(Qt::white);
    KVXImageEditorWidget editor(nullptr, -1, 0, canvas, 0, nullptr);
    place(editor, 34, QPointF(100, 100));
    // A newly placed object is selected, so the selection has to be dropped to reach the case that
    // is tested.
    editor.scene()->clearSelection();
    // The scale is remembered rather than taken to be 1, because a symbol may be placed with
    // another one.
    const double before = objects(editor).first()->scale();
    QVERIFY(clickButton(editor, button));
    QCOMPARE(m_messages->requests().size(), 1);
    QCOMPARE(m_messages->requests().first().title, title);
    QVERIFY(m_messages->lastText().startsWith(QStringLiteral("Sie haben kein Objekt ausgewählt.")));
    QCOMPARE(objects(editor).first()->rotation(), 0.0);
    QCOMPARE(objects(editor).first()->scale(), before);
}

void TstImageEditor::lineWidthAndColourSpareFilledOutlines()
{
    QPixmap canvas(600, 600);
    canvas.fill(Qt::white);
    KVXImageEditorWidget editor(nullptr, -1, 0, canvas, 0, nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    place(editor, 9, QPointF(100, 100)); // filled arrow
    place(editor, 1, QPointF(300, 100)); // outlined arrow
    place(editor, 33, QPointF(500, 100)); // asterisk path
    place(editor, 50, QPointF(100, 400)); // font symbol
    const QList<QGraphicsItem *> drawn = objects(editor);
    auto *filled = qgraphicsitem_cast<QGraphicsPolygonItem *>(drawn.at(0));
    auto *outlined = qgraphicsitem_cast<QGraphicsPolygonItem *>(drawn.at(1));
    auto *path = qgraphicsitem_cast<QGraphicsPathItem *>(drawn.at(2));
    auto *symbol = dynamic_cast<KVXGraphicsTextItem *>(drawn.at(3));

    // The entry at index 11 is the twelfth and stands for a width of 12.
    editor.lineWidthMenu()->actions().at(11)->trigger();
    QCOMPARE(editor.scene()->lineWidth(), 12);
    QCOMPARE(path->pen().width(), 12);
    // The new width reaches the asterisk, which is made of lines. The filled arrow keeps its pen
    // of 0 and the outlined one its pen of 3, because there the pen is not the shape itself.
    QCOMPARE(filled->pen().widthF(), 0.0);
    QCOMPARE(outlined->pen().widthF(), 3.0);

    answerColourDialog(QColor(0, 128, 0));
    QVERIFY(clickButton(editor, QStringLiteral("toolButtonColor")));
    const QColor green(0, 128, 0);
    QCOMPARE(editor.scene()->objectColor(), green);
    QCOMPARE(filled->brush().color(), green);
    QCOMPARE(filled->pen().color(), green);
    QCOMPARE(outlined->brush().color(), green);
    // The outlined arrow takes the new colour inside and keeps its white edge. The filled arrow
    // above changes both brush and pen, so no edge in the old colour remains.
    QCOMPARE(outlined->pen().color(), QColor(Qt::white));
    QCOMPARE(path->pen().color(), green);
    QCOMPARE(symbol->textColor(), green);
    QTextCursor cursor(symbol->document());
    // At the end of the text, charFormat() gives the format of the last character. This checks
    // that the characters themselves were recoloured and not just the colour the item reports.
    cursor.movePosition(QTextCursor::End);
    QCOMPARE(cursor.charFormat().foreground().color(), green);

    // A cancelled colour dialog changes nothing.
    answerColourDialog(QColor());
    QVERIFY(clickButton(editor, QStringLiteral("toolButtonColor")));
    QCOMPARE(editor.scene()->objectColor(), green);
}

void TstImageEditor::deleteRemovesSelectedOnly()
{
    QPixmap canvas(600, 600);
    canvas.fill(Qt::white);
    KVXImageEditorWidget editor(nullptr, -1, 0, canvas, 0, nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    place(editor, 34, QPointF(100, 100));
    place(editor, 32, QPointF(300, 300));
    editor.scene()->clearSelection();
    // With nothing selected, Delete has to leave both objects alone.
    QTest::keyClick(editor.view(), Qt::Key_Delete);
    QCOMPARE(objects(editor).size(), 2);
    objects(editor).first()->setSelected(true);
    QTest::keyClick(editor.view(), Qt::Key_Delete);
    QCOMPARE(objects(editor).size(), 1);
    // The ellipse was placed second, so finding it here shows that the selected first object is
    // the one that went.
    QVERIFY(qgraphicsitem_cast<QGraphicsEllipseItem *>(objects(editor).first()));
    // One object and the picture underneath are left: Delete must not remove the picture.
    QCOMPARE(editor.scene()->items().size(), 2);
}

void TstImageEditor::textAndOwnSymbolThroughTheDialog()
{
    QPixmap canvas(1200, 900);
    canvas.fill(Qt::white);
    KVXImageEditorWidget editor(nullptr, -1, 0, canvas, 0, nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    KVXImageEditorGraphicsScene *scene = editor.scene();

    // Cancelled: no tool, nothing pending.
    answerTextDialog(QString(), false);
    QVERIFY(clickButton(editor, QStringLiteral("toolButtonText")));
    // Cancel leaves tool 0, so the next click in the picture does not place an empty text.
    QCOMPARE(editor.view()->tool(), 0);
    QVERIFY(!scene->pendingTextDocument());

    answerTextDialog(QStringLiteral("Riss"), true);
    QVERIFY(clickButton(editor, QStringLiteral("toolButtonText")));
    QCOMPARE(editor.view()->tool(), 65);
    QVERIFY(scene->pendingTextDocument());
    QCOMPARE(scene->fontFamily(), QStringLiteral("Arial"));
    QVERIFY(scene->textBold());
    place(editor, 65, QPointF(300, 300));
    auto *text = dynamic_cast<KVXGraphicsTextItem *>(objects(editor).last());
    QVERIFY(text);
    QVERIFY(!text->isSymbol());
    QCOMPARE(text->toPlainText(), QStringLiteral("Riss"));
    QTextCursor cursor(text->document());
    cursor.movePosition(QTextCursor::End);
    // 16 points in the dialog, at scale 2.
    QCOMPARE(cursor.charFormat().fontPointSize(), 32.0);
    // The centre may be off by about one pixel, since a mouse position is a whole view pixel.
    QVERIFY(QLineF(text->sceneBoundingRect().center(), QPointF(300, 300)).length() < 1.01);

    // Set before the dialog is opened: the symbol has to take the scene's object colour, both as
    // the text colour and in the placed characters.
    scene->setObjectColor(QColor(0, 0, 200));
    answerTextDialog(QStringLiteral("J"), true);
    // Calls the slot directly, unlike the text button above. The same kind of dialog answers it,
    // but the letter is placed as a Wingdings symbol with tool 64 instead of 65.
    editor.slotTextSymbol16Clicked();
    QCOMPARE(editor.view()->tool(), 64);
    QCOMPARE(scene->fontFamily(), QStringLiteral("Wingdings"));
    QCOMPARE(scene->textColor(), QColor(0, 0, 200));
    place(editor, 64, QPointF(600, 300));
    auto *symbol = dynamic_cast<KVXGraphicsTextItem *>(objects(editor).last());
    // Both kinds are the same item class, so isSymbol() is what tells the placed symbol from an
    // ordinary text.
    QVERIFY(symbol && symbol->isSymbol());
    QTextCursor symbolCursor(symbol->document());
    symbolCursor.movePosition(QTextCursor::End);
    QCOMPARE(symbolCursor.charFormat().fontPointSize(), 72.0);
    QCOMPARE(symbolCursor.charFormat().foreground().color(), QColor(0, 0, 200));
}

void TstImageEditor::sketchCanvasFromSettings_data()
{
    // A QVariant can hold no value at all, a number of any width or a text, which an int column
    // could not.
    QTest::addColumn<QVariant>("width");
    QTest::addColumn<QVariant>("height");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("told");
    QTest::newRow("absent") << QVariant() << QVariant() << QSize(800, 600) << false;
    QTest::newRow("stored 1024x768")
        << QVariant(1024) << QVariant(768) << QSize(1024, 768) << false;
    // A side below 1 pixel names no size, as in the size dialog.
    QTest::newRow("zero width") << QVariant(0) << QVariant(768) << QSize(800, 768) << false;
    // Read as the size dialog shows them: a side beyond the range is the
    // nearer bound, text that is no number the default.
    QTest::newRow("wider than the range")
        << QVariant(20000) << QVariant(600) << QSize(10000, 600) << false;
    // 4294967296 is 2^32 and would wrap to 0, which names no size and would give 800. The expected
    // 10000 shows that the range is applied to the full number.
    QTest::newRow("a side beyond every int")
        << QVariant(Q_INT64_C(4294967296)) << QVariant(600) << QSize(10000, 600) << false;
    QTest::newRow("negative height") << QVariant(1024) << QVariant(-5) << QSize(1024, 600) << false;
    // Both sides are out of range in different ways. The width goes to its bound and the height to
    // its default, each without regard to the other.
    QTest::newRow("beyond every int and below 0")
        << QVariant(Q_INT64_C(99999999999)) << QVariant(-1) << QSize(10000, 600) << false;
    QTest::newRow("no number") << QVariant("breit") << QVariant(600) << QSize(800, 600) << false;
}

void TstImageEditor::sketchCanvasFromSettings()
{
    QFETCH(QVariant, width);
    QFETCH(QVariant, height);
    QFETCH(QSize, size);
    QFETCH(bool, told);
    CWjSettings settings;
    // Both keys are removed first, so that the row without values meets a store that really has
    // none.
    settings.remove(WjKey::SketchWidth);
    settings.remove(WjKey::SketchHeight);
    // The width alone decides whether the pair is stored, so a row gives either both sides or
    // neither.
    if (width.isValid()) {
        settings.setValue(WjKey::SketchWidth, width);
        settings.setValue(WjKey::SketchHeight, height);
    }
    settings.sync();
    const QPixmap canvas = KVXImageEditorWidget::sketchCanvas(nullptr);
    QCOMPARE(canvas.size(), size);
    // The canvas has to be filled, because a new pixmap has undefined content until something is
    // drawn on it.
    QCOMPARE(canvas.toImage().pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(m_messages->requests().size(), told ? 1 : 0);
    if (told)
        QVERIFY(m_messages->lastText().contains(QStringLiteral("800 x 600")));
    // init does not clear the settings in this class, so the sizes are taken out again for
    // whatever runs next.
    settings.remove(WjKey::SketchWidth);
    settings.remove(WjKey::SketchHeight);
}

KVX_TEST_MAIN(TstImageEditor, KvxTest::DocumentApp | KvxTest::Fonts)
#include "tst_imageeditor.moc"
