#include "widgets/kvxtableviewdialog.h"

#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/kvxtableview.h"

#include "ui_kvxtableviewdialog.h"

#include <QAbstractProxyModel>

namespace {
KVXTableViewDialog::TimeRecordingRunner &installedRunner()
{
    static KVXTableViewDialog::TimeRecordingRunner runner;
    return runner;
}
} // namespace

KVXTableViewDialog::TimeRecordingRunner
KVXTableViewDialog::setTimeRecordingRunner(TimeRecordingRunner runner)
{
    TimeRecordingRunner previous = installedRunner();
    installedRunner() = std::move(runner);
    return previous;
}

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

void KVXTableViewDialog::on_pushButtonClose_clicked()
{
    accept();
}

void KVXTableViewDialog::slot_startTimeRecording(int, int workforceId, int entryId)
{
    KVXSqlTableModel *model = ui->tableView->sqlModel();
    KVXDocument *document = model ? model->document() : nullptr;
    if (!document || !installedRunner())
        return;
    const TimeRecording result = installedRunner()(this, document, workforceId, entryId,
                                                   document->modelEntryTimeRecording(entryId));
    if (!result.accepted)
        return;
    // Stays in the buffer until the editor stores the report.
    KVXSqlTableModel *workforce = document->modelEntryWorkforce(entryId);
    if (!workforce)
        return;
    workforce->setDataById(workforceId, QStringLiteral("person_count"), result.personCount);
    workforce->setDataById(workforceId, QStringLiteral("man_hours"),
                           result.hasManHours ? QVariant(result.manHours) : QVariant(QString()));
    workforce->setDataById(workforceId, QStringLiteral("person_type"), result.personTypes);
}
