/*
 * Shows a table view in a modal dialog and lets a click in it start a second dialog for time
 * recording. Both ways out, the normal close and the program's end, first commit the open cell, so
 * the model holds its value before anything reads it. Accepted time totals go into the workforce
 * model's row but are not submitted here.
 */
#include "widgets/kvxtableviewdialog.h"

#include "core/kvxdialogedits.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimerecordingwidget.h"
#include "widgets/kvxtypednameoffers.h"

#include "ui_kvxtableviewdialog.h"

#include <QAbstractProxyModel>

KVXTableViewDialog::KVXTableViewDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::KVXTableViewDialogClass)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setWindowState(windowState() | Qt::WindowMaximized);
    connect(ui->tableView, &KVXTableView::mouseClick4TimeRecording, this,
            &KVXTableViewDialog::slot_startTimeRecording);
}

KVXTableViewDialog::~KVXTableViewDialog()
{
    delete ui;
}

KVXTableView *KVXTableViewDialog::tableView() const
{
    return ui->tableView;
}

void KVXTableViewDialog::done(int result)
{
    ui->tableView->commitOpenEdit();
    // Runs after the commit, which may itself add a name to settle, and before QDialog::done()
    // hides the table.
    KVXTypedNameOffers::settle(ui->tableView->model());
    QDialog::done(result);
}

int KVXTableViewDialog::exec()
{
    // The cells are the report's own: the end's store of the report takes
    // them once the cell being edited has committed (a name typed into a
    // picker is then one of the report's waiting names).
    const KVXDialogEdits::Open open(this, windowTitle(), [this] {
        ui->tableView->commitOpenEdit();
        const QAbstractItemModel *model = ui->tableView->model();
        // The view may hold the SQL model directly or behind one proxy; with no model or another
        // kind, both casts give null and the result is false.
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model);
        const auto *sql
            = qobject_cast<const KVXSqlTableModel *>(proxy ? proxy->sourceModel() : model);
        return sql && sql->isDirty();
    });
    return QDialog::exec();
}

void KVXTableViewDialog::on_pushButtonClose_clicked()
{
    // accept() leads into done(), so the open cell is committed there.
    accept();
}

void KVXTableViewDialog::slot_startTimeRecording(int, int workforceId, int entryId)
{
    KVXSqlTableModel *model = ui->tableView->sqlModel();
    KVXDocument *document = model ? model->document() : nullptr;
    if (!document)
        return;
    // The ids and document must be set before exec(), which returns 0, not Accepted, without a
    // document or entry id.
    KVXTimeRecordingWidget dialog(this);
    dialog.setWorkforceId(workforceId);
    dialog.setEntryId(entryId);
    dialog.setDocument(document);
    dialog.setTimeRecordingModel(document->modelEntryTimeRecording(entryId));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Stays in the buffer until the editor stores the report.
    KVXSqlTableModel *workforce = document->modelEntryWorkforce(entryId);
    if (!workforce)
        return;
    workforce->setDataById(workforceId, QStringLiteral("person_count"), dialog.personCount());
    // No hours in any crew row is stored as NULL through an empty string, distinct from a sum of
    // 0; rows of 16 and 24 hours give 40.
    workforce->setDataById(workforceId, QStringLiteral("man_hours"),
                           dialog.hasManHours() ? QVariant(dialog.manHours())
                                                : QVariant(QString()));
    workforce->setDataById(workforceId, QStringLiteral("person_type"), dialog.personTypes());
}
