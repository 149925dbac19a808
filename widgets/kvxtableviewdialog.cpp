#include "widgets/kvxtableviewdialog.h"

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
    KVXTypedNameOffers::settle(ui->tableView->model());
    QDialog::done(result);
}

void KVXTableViewDialog::on_pushButtonClose_clicked()
{
    accept();
}

void KVXTableViewDialog::slot_startTimeRecording(int, int workforceId, int entryId)
{
    KVXSqlTableModel *model = ui->tableView->sqlModel();
    KVXDocument *document = model ? model->document() : nullptr;
    if (!document)
        return;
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
    workforce->setDataById(workforceId, QStringLiteral("man_hours"),
                           dialog.hasManHours() ? QVariant(dialog.manHours())
                                                : QVariant(QString()));
    workforce->setDataById(workforceId, QStringLiteral("person_type"), dialog.personTypes());
}
