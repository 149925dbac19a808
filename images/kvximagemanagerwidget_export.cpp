// The photo manager's export of the selected photos to picture files.
#include "core/kvxfileexistsdialog.h"
#include "core/kvxmessage.h"
#include "core/scopedoverridecursor.h"
#include "core/wjfiledialogs.h"
#include "core/wjhelpers.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "images/kvximageexport.h"
#include "images/kvximagefileformatdialog.h"
#include "images/kvximagemanagerwidget.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Start folder for the export dialogs, handed to KVXImageExport::exportDirectory(). A document
// without a path gives an empty string, so no folder is made up for it.
QString exportFolderFallback(const QString &documentPath)
{
    return documentPath.isEmpty() ? QString() : QFileInfo(documentPath).absolutePath();
}
} // namespace

// Builds the name from the document path, the report's number, the category and the row's "id". It
// carries no extension; exportSeveral() appends one, and exportOne() leaves that to
// checkExportFileName(). The row is a model row, not a table row.
QString KVXImageManagerWidget::exportFileName(const QString &documentPath, int row) const
{
    // m_model turns null by itself once the document has deleted the model, so it is tested on
    // each call.
    if (!m_document || !m_model)
        return QString();
    QString number;
    // Without the report model the number stays empty and a name is still built.
    if (KVXAllEntryTableModel *reports = m_document->modelEntryAll())
        number = reports->dataById(m_reportId, QStringLiteral("number")).toString();
    const int photoId = m_model->fieldData(row, QStringLiteral("id")).toInt();
    return KVXImageExport::fileName(documentPath, number, m_category, photoId);
}

// Returns the path to write to, or a null string when the user declines to replace a file. Callers
// must stop on an empty result.
QString KVXImageManagerWidget::checkExportFileName(const QString &path,
                                                   const QString &selectedFilter)
{
    const int format = KVXImageExport::formatOfFilter(selectedFilter);
    // Format 0 means there is no extension to enforce, so the path stays as chosen.
    if (format == 0)
        return path;
    const QString extension = KVXImageExport::extension(format);
    // The extension starts with a dot and suffix() has none, hence mid(1). Only the part after the
    // last dot counts: "plan.v2" with ".png" has the suffix "v2" and becomes "plan.v2.png".
    if (QFileInfo(path).suffix() == extension.mid(1))
        return path;
    const QString extended = path + extension;
    if (!QFileInfo::exists(extended))
        return extended;
    // The extended name differs from the one picked in the dialog, so a file already there needs a
    // question of its own.
    KVXMessage::Request question;
    question.icon = QMessageBox::Warning;
    question.title = tr("Bilder Export");
    question.text = tr("Die Datei\n%1\nexistiert bereits.\n").arg(extended);
    question.buttons = QMessageBox::Yes | QMessageBox::Cancel;
    question.defaultButton = QMessageBox::Cancel;
    question.buttonTexts
        = { { QMessageBox::Yes, tr("Datei ersetzen") }, { QMessageBox::Cancel, tr("Abbrechen") } };
    // Any answer other than Yes, such as closing the box, counts as declining.
    return KVXMessage::show(this, question) == QMessageBox::Yes ? extended : QString();
}

void KVXImageManagerWidget::on_pushButtonExportImages_clicked()
{
    const QList<int> rows = selectedModelRows();
    if (rows.isEmpty() || !isBound()) {
        KVXMessage::warning(this, tr("Bilder Export"), tr("Sie haben kein Bild ausgewählt!"));
        return;
    }
    if (rows.size() == 1)
        exportOne(rows.first());
    else
        exportSeveral(rows);
}

void KVXImageManagerWidget::exportOne(int row)
{
    const QString documentPath = m_document->filepath();
    const QString start = KVXImageExport::exportDirectory(exportFolderFallback(documentPath))
        + QLatin1Char('/') + exportFileName(documentPath, row);
    // The first filter is the one the dialog starts with.
    QString selectedFilter = KVXImageExport::filterText(KVXImageExport::Png);
    const QString chosen
        = getSaveFileName(this, tr("Bild exportieren"), start, KVXImageExport::filterList(),
                          &selectedFilter, QFileDialog::Options(), FileDialogNoPurpose);
    if (chosen.isEmpty())
        return;
    const QString path = checkExportFileName(chosen, selectedFilter);
    if (path.isEmpty())
        return;
    // The folder is remembered before the write, so it is kept even if the write fails.
    KVXImageExport::setExportDirectory(QFileInfo(path).absolutePath());
    // "photo_image_id" identifies the stored picture, while the row's "id" only goes into the file
    // name. Mixing them up would export another picture.
    const int id = m_model->fieldData(row, QStringLiteral("photo_image_id")).toInt();
    if (m_document->saveImageToFile(id, path) != KVXImageFileResult::Written) {
        KVXMessage::critical(this, tr("Bilder Export"),
                             tr("Fehler beim Export der Datei\n%1").arg(path));
    }
}

// Writes the rows into one folder in one format. A photo that fails or is skipped doesn't end the
// loop.
void KVXImageManagerWidget::exportSeveral(const QList<int> &rows)
{
    KVXImageFileFormatDialog formatDialog(this);
    formatDialog.exec();
    const QString extension = KVXImageExport::extension(formatDialog.format());

    const QString documentPath = m_document->filepath();
    const QString chosen
        = getExistingDirectory(this, tr("Export-Ordner wählen"),
                               KVXImageExport::exportDirectory(exportFolderFallback(documentPath)),
                               QFileDialog::ShowDirsOnly, FileDialogNoPurpose);
    if (chosen.isNull())
        return;
    const QString folder = QDir::fromNativeSeparators(chosen);
    KVXImageExport::setExportDirectory(folder);
    KVXMessage::Busy busy(this);

    bool replaceAll = false;
    bool skipAll = false;
    int count = 0;
    // The rows come in ascending order, so the highest model row is written first.
    for (int i = rows.size() - 1; i >= 0; --i) {
        const int row = rows.at(i);
        const QString name = exportFileName(documentPath, row);
        const QString path = folder + QLatin1Char('/') + name + extension;
        // The name is made safe already; this only makes sure of it.
        if (!KVXImageExport::isDirectlyInside(path, folder)) {
            KVXMessage::critical(this, tr("Bilder Export"),
                                 tr("Fehler beim Export der Datei\n%1").arg(path));
            continue;
        }
        // At most one of the two flags gets set, as either one ends the questions. If three files
        // exist and the first answer is "replace" for all, the other two are overwritten unasked;
        // if it is "skip" for all, none of the three is touched.
        if (!replaceAll && QFileInfo::exists(path)) {
            if (skipAll)
                continue;
            KVXFileExistsDialog question(this, tr("Bilder Export"),
                                         tr("Es existiert bereits eine Datei\n%1\nim "
                                            "Zielordner.\nMöchten Sie die Datei ersetzen?")
                                             .arg(name));
            bool replace = false;
            {
                // The inner block ends the arrow cursor as soon as the question is answered,
                // before any file is written.
                const ScopedOverrideCursor asking(Qt::ArrowCursor);
                replace = question.exec() == QDialog::Accepted;
            }
            if (replace) {
                replaceAll = question.forAll();
            } else {
                skipAll = question.forAll();
                continue;
            }
        }
        const int id = m_model->fieldData(row, QStringLiteral("photo_image_id")).toInt();
        if (m_document->saveImageToFile(id, path) != KVXImageFileResult::Written) {
            KVXMessage::critical(this, tr("Bilder Export"),
                                 tr("Fehler beim Export der Datei\n%1").arg(path));
            continue;
        }
        // Reached only after a successful write, so skipped and failed photos are not counted.
        ++count;
    }
    // The busy state ends before the closing message waits for the user.
    busy.release();
    if (count == 0) {
        KVXMessage::information(this, tr("Bilder Export"),
                                tr("Es wurden keine Bilder exportiert."));
    } else {
        KVXMessage::information(this, tr("Bilder Export"),
                                tr("%1 Bilder wurden exportiert.").arg(count));
    }
}
