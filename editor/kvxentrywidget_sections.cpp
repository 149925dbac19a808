// The buttons and check boxes inside the editor's pages: add a sub-table row,
// help, photos, sketches, time recording and the spell-check marks.

#include "core/cwjconfig.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsketchcanvas.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxspellcheckercompletertextedit.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QColor>

// Without a document or a current entry this does nothing. Otherwise the document appends a row to
// the given section of the entry m_currentId, and the resulting error is handed to showError.
void KVXEntryWidget::appendSubTableRow(int section)
{
    if (!m_document || m_currentRow < 0)
        return;
    KVXMessage::showError(this, m_document->appendToSection(section, m_currentId).error());
}

// The check box slots ignore the new state: they store no value themselves and only mark the
// document as modified.
void KVXEntryWidget::slot_entrydataConstructionMaterialSample_stateChanged(int state)
{
    Q_UNUSED(state)
    markDocumentModified();
}

void KVXEntryWidget::slot_entrydataPrintNotice_stateChanged(int state)
{
    Q_UNUSED(state)
    markDocumentModified();
}

void KVXEntryWidget::slot_entrydataPrintTelephoneNotice_stateChanged(int state)
{
    Q_UNUSED(state)
    markDocumentModified();
}

// The help buttons open nothing themselves; each emits its own number, 1 to 8, through doOpenHelp.
void KVXEntryWidget::on_pushButton_help1_clicked()
{
    emit doOpenHelp(1);
}

void KVXEntryWidget::on_pushButton_help2_clicked()
{
    emit doOpenHelp(2);
}

void KVXEntryWidget::on_pushButton_help3_clicked()
{
    emit doOpenHelp(3);
}

void KVXEntryWidget::on_pushButton_help4_clicked()
{
    emit doOpenHelp(4);
}

void KVXEntryWidget::on_pushButton_help5_clicked()
{
    emit doOpenHelp(5);
}

void KVXEntryWidget::on_pushButton_help6_clicked()
{
    emit doOpenHelp(6);
}

void KVXEntryWidget::on_pushButton_help7_clicked()
{
    emit doOpenHelp(7);
}

void KVXEntryWidget::on_pushButton_help8_clicked()
{
    emit doOpenHelp(8);
}

// The photo buttons pass -1 as the row, which names no particular photo; createSketch emits the
// same signal with the row of the new sketch.
void KVXEntryWidget::on_pushButtonPhotos1_clicked()
{
    emit displayPhotos(PhotoCategoryProgress, -1);
}

void KVXEntryWidget::on_pushButtonPhotos2_clicked()
{
    emit displayPhotos(PhotoCategoryDeficiency, -1);
}

void KVXEntryWidget::on_pushButtonPhotos3_clicked()
{
    emit displayPhotos(PhotoCategoryObstruction, -1);
}

void KVXEntryWidget::on_pushButtonPhotos4_clicked()
{
    emit displayPhotos(PhotoCategoryConstructionMeasure, -1);
}

void KVXEntryWidget::on_pushButtonPhotos5_clicked()
{
    emit displayPhotos(PhotoCategoryConstructionMaterial, -1);
}

void KVXEntryWidget::on_pushButtonSketch1_clicked()
{
    createSketch(PhotoCategoryProgress);
}

void KVXEntryWidget::on_pushButtonSketch2_clicked()
{
    createSketch(PhotoCategoryDeficiency);
}

void KVXEntryWidget::on_pushButtonSketch3_clicked()
{
    createSketch(PhotoCategoryObstruction);
}

QPixmap KVXEntryWidget::sketchCanvas()
{
    KVXError notice;
    const QPixmap canvas = KVXSketchCanvas::make(&notice);
    // The notice does not stop the canvas from being returned; the message has no parent widget.
    KVXMessage::showError(nullptr, notice);
    return canvas;
}

// Runs the installed editor on a new canvas, then looks up the image id it returns among the
// entry's photos, so that the photo display can start at the new sketch.
void KVXEntryWidget::createSketch(KVXPhotoCategory category)
{
    if (!m_document || m_currentRow < 0 || !KVXReportSections::holdsSketches(category))
        return;
    // The sketch editor lives in a sibling room; the program's services install it.
    const auto &editor = kvxHooks().editSketch;
    if (!editor)
        return;
    // Copied before the editor runs, so the search below stays with the entry that was sketched on
    // even if m_currentId changes meanwhile.
    const int entryId = m_currentId;
    KVXError notice;
    const QPixmap canvas = KVXSketchCanvas::make(&notice);
    KVXMessage::showError(this, notice);
    const int imageId = editor(m_document, entryId, canvas, category, this);
    // An id of -1 means there is no image to show, so the display is left as it is.
    if (imageId == -1)
        return;
    const int section = KVXReportSections::indexOfPhotoCategory(category);
    KVXSqlTableModel *photos = m_document->modelOfSection(section, entryId);
    // Stays -1 if there is no model or no match. If the third row holds the image id, row becomes
    // 2 and the loop ends there.
    int row = -1;
    const int rows = photos ? photos->rowCount(QModelIndex(), true) : 0;
    for (int i = 0; i < rows && row < 0; ++i) {
        if (photos->fieldData(i, QStringLiteral("photo_image_id")).toInt() == imageId)
            row = i;
    }
    emit displayPhotos(category, row);
}

// The workforce record is addressed by its id throughout, so the row is not needed.
void KVXEntryWidget::slot_entrydataWorkforce_startTimeRecording(int row, int workforceID,
                                                                int entryID)
{
    Q_UNUSED(row)
    if (!m_document)
        return;
    KVXTimeRecordingWidget recording(this);
    recording.setWorkforceId(workforceID);
    recording.setEntryId(entryID);
    recording.setDocument(m_document);
    recording.setTimeRecordingModel(m_document->modelEntryTimeRecording(entryID));
    // With any result but 1, none of the three workforce fields below is written.
    if (recording.exec() != 1)
        return;
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(entryID);
    workforce->setDataById(workforceID, QStringLiteral("person_count"), recording.personCount());
    // Without man-hours an invalid QVariant is written instead of a number, which keeps "not
    // given" apart from 0 hours.
    workforce->setDataById(workforceID, QStringLiteral("man_hours"),
                           recording.hasManHours() ? QVariant(recording.manHours()) : QVariant());
    workforce->setDataById(workforceID, QStringLiteral("person_type"), recording.personTypes());
    // Comes last, so that the count is updated after the new person_count is in the model.
    updateWorkforceCount();
}

// Passes the request on to the progress and deficiency texts.
void KVXEntryWidget::slot_rehighlight()
{
    ui->entrydataProgress->slot_rehighlight();
    ui->entrydataDeficiencies->slot_rehighlight();
}
