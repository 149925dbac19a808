// Times the full-text search dock over a document: opens the document, runs
// the same search several times through the dock's own button and prints the
// median and the hits, so bench/search can set them beside one LIKE query of
// the sqlite3 shell over the same columns.
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxsearchwidget.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxfileplacing.h"
#include "resources/kvxresources.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>

#include <time.h>

namespace {

// Processor time of this thread: on a busy machine it varies far less than
// the time on the clock.
qint64 cpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

void say(const QString &text)
{
    QTextStream(stdout) << text << '\n';
}

int usage()
{
    QTextStream(stderr) << "usage: kvxbench_search [--runs N] [--models] [--whole-word] "
                           "[--case-sensitive] TEXT DOCUMENT\n"
                           "  --runs    timed searches (default 5, after one untimed)\n"
                           "  --models  build every report's table models before the runs\n"
                           "  --whole-word, --case-sensitive  the dock's two options\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread runs, as the program does: the files written get
    // their rights from it.
    KVXFilePlacing::readUmaskAtStart();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KVXResources::init();
    QApplication app(argc, argv);
    KVXServices::install();
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    KVXMessage::Recorder recorder(QMessageBox::Ok);

    QStringList args = app.arguments().mid(1);
    int runs = 5;
    bool models = false;
    bool wholeWord = false;
    bool caseSensitive = false;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--models")) {
            models = true;
        } else if (option == QLatin1String("--whole-word")) {
            wholeWord = true;
        } else if (option == QLatin1String("--case-sensitive")) {
            caseSensitive = true;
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
    if (document.open(args.at(1)).isError()) {
        QTextStream(stderr) << "cannot open " << args.at(1) << '\n';
        return 1;
    }
    KVXSearchWidget widget;
    widget.slotDocumentOpened(&document);
    widget.findChild<QLineEdit *>(QStringLiteral("lineEditSearchText"))->setText(args.at(0));
    widget.findChild<QCheckBox *>(QStringLiteral("checkBoxWholeWord"))->setChecked(wholeWord);
    widget.findChild<QCheckBox *>(QStringLiteral("checkBoxCaseSensitivity"))
        ->setChecked(caseSensitive);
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
    QList<qint64> cpuTimes;
    for (int i = 0; i < runs; ++i) {
        const qint64 cpuStart = cpuMs();
        clock.start();
        button->click();
        times << clock.elapsed();
        cpuTimes << cpuMs() - cpuStart;
    }

    int hits = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        hits += tree->topLevelItem(i)->text(1).toInt();
    say(QStringLiteral("search ms %1").arg(median(times)));
    say(QStringLiteral("search cpu ms %1").arg(median(cpuTimes)));
    say(QStringLiteral("reports %1").arg(tree->topLevelItemCount()));
    say(QStringLiteral("hits %1").arg(hits));
    // The measurement is taken; a close that fails changes nothing of it.
    (void)document.close();
    return 0;
}
