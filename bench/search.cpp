// Times the full-text search dock over a document: opens the document, runs
// the same search several times through the dock's own button and prints the
// median and the hits, so bench/search can set them beside one LIKE query of
// the sqlite3 shell over the same columns.
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxsearchwidget.h"
#include "resources/kvxresources.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>

namespace {

void say(const QString &text)
{
    QTextStream(stdout) << text << '\n';
}

int usage()
{
    QTextStream(stderr) << "usage: kvxbench_search [--runs N] [--models] TEXT DOCUMENT\n"
                           "  --runs    timed searches (default 5, after one untimed)\n"
                           "  --models  build every report's table models before the runs\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KVXResources::init();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    KVXMessage::Recorder recorder(QMessageBox::Ok);

    QStringList args = app.arguments().mid(1);
    int runs = 5;
    bool models = false;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--models")) {
            models = true;
        } else if (option == QLatin1String("--runs") && !args.isEmpty()) {
            bool ok = false;
            runs = args.takeFirst().toInt(&ok);
            if (!ok || runs < 1)
                return usage();
        } else {
            return usage();
        }
    }
    if (args.size() != 2)
        return usage();

    KVXDocument document;
    if (!document.open(args.at(1))) {
        QTextStream(stderr) << "cannot open " << args.at(1) << '\n';
        return 1;
    }
    KVXSearchWidget widget;
    widget.slotDocumentOpened(&document);
    widget.findChild<QLineEdit *>(QStringLiteral("lineEditSearchText"))->setText(args.at(0));
    auto *button = widget.findChild<QPushButton *>(QStringLiteral("pushButtonSearch"));
    auto *tree = widget.findChild<QTreeWidget *>(QStringLiteral("treeWidgetResult"));

    QElapsedTimer clock;
    if (models) {
        clock.start();
        const int rows = document.modelEntryAll()->rowCount(QModelIndex(), true);
        for (int row = 0; row < rows; ++row)
            document.ensureEntryModels(
                document.modelEntryAll()->fieldData(row, QStringLiteral("id")).toInt());
        say(QStringLiteral("models of %1 reports built in %2 ms").arg(rows).arg(clock.elapsed()));
    }

    button->click();
    QList<qint64> times;
    for (int i = 0; i < runs; ++i) {
        clock.start();
        button->click();
        times << clock.elapsed();
    }
    std::sort(times.begin(), times.end());
    const qint64 median
        = runs % 2 ? times.at(runs / 2) : (times.at(runs / 2 - 1) + times.at(runs / 2)) / 2;

    int hits = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        hits += tree->topLevelItem(i)->text(1).toInt();
    say(QStringLiteral("search ms %1").arg(median));
    say(QStringLiteral("reports %1").arg(tree->topLevelItemCount()));
    say(QStringLiteral("hits %1").arg(hits));
    document.close();
    return 0;
}
