// The image and sketch editor from the command line: opens it on a document in
// sketch or photo mode, places objects by synthetic clicks, takes a screenshot,
// presses OK and saves; without --ok or --screenshot it runs the editor for a
// person (under a display) and saves after OK.
#include "tools/kvxtool/kvxtool.h"

#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "images/kvximageeditorgraphicsscene.h"
#include "images/kvximageeditorgraphicsview.h"
#include "images/kvximageeditorwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

namespace {
// Drives the image editor from parsed arguments: parseOptions fills an Options value, runEditor
// applies it, and finish saves the document if wanted and closes it. runSketch starts a new
// picture for a report, while runEditPhoto takes a stored one. The options work in the fixed order
// of places, pop-up, screenshot and OK, however they were given; only the places keep their order
// among themselves.
struct Options
{
    // Each entry holds tool, x and y; parseOptions lets in only three whole numbers with a tool
    // from 1 to 72.
    QList<QVector<int>> places;
    QString screenshot;
    QString popup;
    bool ok = false;
};

// Stops at the first bad argument, when options may already be partly filled and must not be used.
// An option missing its value at the end of the list fails the i + 1 test and so reaches the last
// branch.
bool parseOptions(const QStringList &args, Options &options)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--ok")) {
            options.ok = true;
        } else if (arg == QLatin1String("--place") && i + 1 < args.size()) {
            // ++i steps over the value, so that the loop does not read it as an option. "9,120,80"
            // becomes tool 9 at the point 120, 80.
            const QStringList parts = args.at(++i).split(QLatin1Char(','));
            QVector<int> values;
            for (const QString &part : parts) {
                bool isNumber = false;
                values.append(part.toInt(&isNumber));
                // An empty part fails as well, so "9,,80" is refused.
                if (!isNumber)
                    return false;
            }
            if (values.size() != 3 || values.first() < 1 || values.first() > 72)
                return false;
            options.places.append(values);
        } else if (arg == QLatin1String("--screenshot") && i + 1 < args.size()) {
            options.screenshot = args.at(++i);
        } else if (arg == QLatin1String("--popup") && i + 1 < args.size()) {
            options.popup = args.at(++i);
        } else {
            return false;
        }
    }
    return true;
}

// Clicks at a picture point with a tool as a user would: two-click tools,
// polylines and freehand lines start their object when they are not active.
void place(KVXImageEditorWidget &editor, const QVector<int> &values)
{
    KVXImageEditorGraphicsView *view = editor.view();
    const int tool = values.at(0);
    // The tool is set only when it changes, so that a second click with the same tool continues
    // the object begun by the first.
    if (view->tool() != tool) {
        editor.resetTool();
        view->setTool(tool);
        // Tools from ToolLine on also need a draw mode, and these are the odd numbers: ToolLine
        // gives 1, the next tool 3, the one after it 5.
        if (tool >= KVXImageEditorGraphicsView::ToolLine)
            editor.scene()->setDrawMode(2 * (tool - KVXImageEditorGraphicsView::ToolLine) + 1);
    }
    // The mapping depends on the view's present scroll position and scale, so the editor must
    // already be shown and laid out.
    const QPoint at = view->mapFromScene(QPointF(values.at(1), values.at(2)));
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, which is why the event may live on
    // the stack.
    QApplication::sendEvent(view->viewport(), &release);
}

// Handles events for at least 400 ms. A single processEvents call returns as soon as nothing is
// pending, which may be before the windows have appeared.
void settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 400)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool screenshot(KVXImageEditorWidget &editor, const QString &path)
{
    settle();
    QImage image;
    // The offscreen platform has no real screen to copy, so the editor draws itself; pop-ups that
    // are separate windows are not part of that picture.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        image = editor.grab().toImage();
    } else {
        // On a display the screen shows the pop-ups, which are windows of their own.
        QRect area = editor.frameGeometry();
        const QList<QWidget *> frames = editor.findChildren<QWidget *>();
        // The area grows to take in each visible window below the editor: with an editor ending at
        // x 800 and a pop-up ending at 900, the picture reaches to 900.
        for (QWidget *frame : frames) {
            if (frame->isWindow() && frame->isVisible())
                area |= frame->frameGeometry();
        }
        // Window 0 means the whole screen, so whatever lies over the area is copied too.
        image = QGuiApplication::primaryScreen()
                    ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                    .toImage();
    }
    if (!image.save(path)) {
        KvxTool::error(QStringLiteral("%1 konnte nicht geschrieben werden").arg(path));
        return false;
    }
    KvxTool::out(QStringLiteral("screenshot %1").arg(path));
    return true;
}

// Runs the editor on the open document; true when the document is to be saved.
bool runEditor(KVXImageEditorWidget &editor, const Options &options)
{
    editor.show();
    // Lets the layout settle before place() maps its points.
    QApplication::processEvents();
    for (const QVector<int> &values : options.places)
        place(editor, values);
    if (!options.popup.isEmpty()) {
        // The button is found by its object name. An unknown name ends the run with false, so
        // nothing is saved.
        auto *button = editor.findChild<QToolButton *>(options.popup);
        if (!button) {
            KvxTool::error(QStringLiteral("Knopf %1 nicht gefunden").arg(options.popup));
            return false;
        }
        button->click();
    }
    QApplication::processEvents();
    // A picture that could not be written ends the run before OK is pressed, even with --ok.
    if (!options.screenshot.isEmpty() && !screenshot(editor, options.screenshot))
        return false;
    if (options.ok) {
        editor.on_pushButtonOk_clicked();
        return editor.result() == QDialog::Accepted;
    }
    // A screenshot without --ok is only a look at the editor, so the document is not to be saved.
    // exec() below is reached only when neither option was given.
    if (!options.screenshot.isEmpty())
        return false;
    return editor.exec() == QDialog::Accepted;
}

// Translates the report number a person sees into the id the editor needs. The numbers are
// compared as text and the first match counts; -1 means that there is none.
int reportId(KVXDocument &document, const QString &number)
{
    KVXAllEntryTableModel *reports = document.modelEntryAll();
    const int rows = reports->rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row) {
        if (document.entryNumberText(row) == number)
            return reports->fieldData(row, QStringLiteral("id")).toInt();
    }
    KvxTool::error(QStringLiteral("Bericht %1 nicht gefunden").arg(number));
    return -1;
}

int finish(KVXDocument &document, bool save)
{
    // With save false the right side is not evaluated and the result counts as success, so finish
    // then only closes and returns 0.
    const bool saved = !save || KvxTool::succeeded(document.save());
    KvxTool::closed(document);
    return saved ? 0 : 1;
}

int runSketch(const QStringList &args)
{
    bool ok = false;
    // value(2) gives an empty string for a missing argument, so this line may run before the
    // number of arguments is checked.
    const int category = args.value(2).toInt(&ok);
    Options options;
    if (args.size() < 3 || !ok || !KVXReportSections::holdsSketches(category)
        || !parseOptions(args.mid(3), options))
        return KvxTool::usage(QStringLiteral("sketch"));
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, args.at(0)))
        return 1;
    const int report = reportId(document, args.at(1));
    if (report < 0) {
        KvxTool::closed(document);
        return 1;
    }
    // -1 stands where runEditPhoto passes the id of a stored picture; the sketch starts on an
    // empty canvas and gets its id on acceptance.
    KVXImageEditorWidget editor(&document, -1, report, KVXImageEditorWidget::sketchCanvas(nullptr),
                                category, nullptr);
    const bool accepted = runEditor(editor, options);
    if (accepted)
        KvxTool::out(QStringLiteral("image %1").arg(editor.newImageId()));
    // Saving needs a new image id as well: an accepted editor that stored no picture leaves
    // nothing to write.
    const int result = finish(document, accepted && editor.newImageId() >= 0);
    // With --ok an editor that did not accept is a failure, although finish returns 0 when there
    // was nothing to save.
    return options.ok && !accepted ? 1 : result;
}

int runEditPhoto(const QStringList &args)
{
    bool ok = false;
    const int imageId = args.value(1).toInt(&ok);
    Options options;
    if (args.size() < 2 || !ok || !parseOptions(args.mid(2), options))
        return KvxTool::usage(QStringLiteral("edit-photo"));
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, args.at(0)))
        return 1;
    const QPixmap photo = document.imagePixmap(imageId);
    // A null pixmap is taken as an unknown id; the document is already open and must be closed
    // before returning.
    if (photo.isNull()) {
        KvxTool::error(QStringLiteral("Bild %1 nicht gefunden").arg(imageId));
        KvxTool::closed(document);
        return 1;
    }
    KVXImageEditorWidget editor(&document, imageId, 0, photo, 0, nullptr);
    const bool accepted = runEditor(editor, options);
    // Acceptance alone decides about saving here, since the picture already has its id.
    const int result = finish(document, accepted);
    return options.ok && !accepted ? 1 : result;
}

KVXToolCommand sketchCommand(
    "sketch",
    "FILE REPORT CATEGORY [--place TOOL,X,Y]... [--popup BUTTON] [--screenshot PNG] [--ok]",
    "opens the sketch editor for a report (category 1-3); --place clicks with a tool code at a "
    "picture point, --popup clicks a tool button, --ok stores the sketch and saves",
    &runSketch);
KVXToolCommand editPhotoCommand(
    "edit-photo", "FILE IMAGEID [--place TOOL,X,Y]... [--popup BUTTON] [--screenshot PNG] [--ok]",
    "opens the photo editor on a stored picture; options as for sketch", &runEditPhoto);
} // namespace
