// Times the report editor on a large document, inside the process: opening
// the document until the editor shows its first report, switching reports
// (median of 20) and storing a report with one changed field on every tab
// page (median of 10). Prints milliseconds; a benchmark, not a test.
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxdatawidgetmapper.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxfileplacing.h"
#include "resources/kvxresources.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxcompleterlineedit.h"
#include "widgets/kvxcompletertextedit.h"
#include "widgets/kvxtableview.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}
} // namespace

int main(int argc, char **argv)
{
    // Before any thread runs, as the program does: the files written get
    // their rights from it.
    KVXFilePlacing::readUmaskAtStart();
    QApplication app(argc, argv);
    KVXServices::install();
    KVXResources::init();
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kvxbench_editor document.wj2\n");
        return 2;
    }
    KVXMessage::Recorder recorder(QMessageBox::No);
    const QString path = QString::fromLocal8Bit(argv[1]);

    KVXDocument document;
    KVXEntryWidget editor;
    editor.resize(1100, 700);
    editor.show();
    QObject::connect(&document, &KVXDocument::documentOpened, &editor,
                     &KVXEntryWidget::slotDocumentOpened);
    QObject::connect(&document, &KVXDocument::documentClosed, &editor,
                     &KVXEntryWidget::slotDocumentClosed);

    QElapsedTimer clock;
    clock.start();
    if (document.open(path).isError() || editor.currentRow() != 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    QCoreApplication::processEvents();
    const double openMs = clock.nsecsElapsed() / 1e6;

    const int count = document.modelEntryAll()->rowCount(QModelIndex(), true);
    QVector<double> switches;
    for (int i = 1; i <= 20; ++i) {
        const int row = (i * 37) % count;
        clock.restart();
        if (!editor.actionAskForSubmit()) {
            std::fprintf(stderr, "the report could not be stored\n");
            return 1;
        }
        editor.actionGoto(row, -1);
        QCoreApplication::processEvents();
        switches << clock.nsecsElapsed() / 1e6;
    }

    // One changed field on every page: the page's own field where it has one,
    // a cell of its sub-table where it has none.
    Ui::KVXEntryWidgetClass *ui = editor.form();
    QVector<double> stores;
    for (int i = 0; i < 10; ++i) {
        editor.actionGoto((i * 53) % count, -1);
        const QString text = QStringLiteral("Bench %1").arg(i);
        ui->entrydataEnvWeather1->setText(text);
        ui->entrydataDeficiencies->setPlainText(text);
        ui->entrydataIntervention->setPlainText(text);
        ui->entrydataTests->setPlainText(text);
        ui->entrydataConstructionMaterialSample->setChecked(
            !ui->entrydataConstructionMaterialSample->isChecked());
        editor.mapper()->submit();
        for (KVXTableView *view :
             { ui->entrydataAttendees, ui->entrydataScheduledDelivery, ui->entrydataEquipment }) {
            KVXSqlTableModel *model = view->sqlModel();
            if (model && model->rowCount() > 0)
                model->setFieldData(0, QStringLiteral("comment"), text);
        }
        clock.restart();
        if (!editor.actionSubmit())
            std::fprintf(stderr, "store failed\n");
        stores << clock.nsecsElapsed() / 1e6;
    }

    QTextStream(stdout)
        << QStringLiteral("reports %1\n").arg(count)
        << QStringLiteral("open to first report shown: %1 ms\n").arg(openMs, 0, 'f', 1)
        << QStringLiteral("switch, median of 20: %1 ms\n").arg(median(switches), 0, 'f', 1)
        << QStringLiteral("store one field per page, median of 10: %1 ms\n")
               .arg(median(stores), 0, 'f', 1);
    // The measurement is taken; a close that fails changes nothing of it.
    (void)document.close();
    return 0;
}
