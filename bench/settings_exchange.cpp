// The settings safety copy that every save writes, next to the save itself,
// and the Completer.xml export and import, on a store of 11 languages with
// 20 suggestion lists of 500 texts each (TEXTS in the environment changes
// the 500). Prints medians in milliseconds.
#include "core/completerstore.h"
#include "core/cwjsettings.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "core/kvxsettingsfileformat.h"
#include "core/wjconstants.h"
#include "document/kvxdocument.h"
#include "exchange/kvxcompleterexchange.h"
#include "exchange/kvxexchangesettingsdialog.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxfileplacing.h"
#include "resources/kvxresources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

// Stores lists times texts suggestions for each language code: 20 lists of 500 texts in 11
// languages make 110,000 texts. The list number goes into the table name, regIdx and tableId,
// which keeps the lists of one language apart.
void fillStore(int lists, int texts)
{
    CWjSettings s;
    for (int language : KVXSettingsFileFormat::languageCodes()) {
        for (int list = 0; list < lists; ++list) {
            CompleterList entry;
            entry.table = QStringLiteral("Tabelle %1").arg(list);
            entry.field = QStringLiteral("Feld");
            entry.regIdx = list;
            entry.tableId = list;
            for (int i = 0; i < texts; ++i)
                entry.values << QStringLiteral("Vorschlag %1 für Liste %2").arg(i).arg(list);
            writeCompleterList(s, entry,
                               CompleterPart::Enabled | CompleterPart::RegIdx | CompleterPart::Ids
                                   | CompleterPart::Values,
                               language);
        }
    }
    // Flushed here so that writes still pending from the filling do not fall into the first timed
    // step.
    s.sync();
}

// Runs step and returns the middle of the sorted times, in milliseconds with fractions. 7 runs
// give index 3, the fourth smallest; an even count gives the upper of the two middle values, so 4
// runs give index 2. runs must be at least 1, or at() has no element to return. No run is dropped
// as a warm-up.
double median(int runs, const std::function<void()> &step)
{
    QVector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        step();
        times << clock.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread runs, as the program does: the files written get
    // their rights from it.
    KVXFilePlacing::readUmaskAtStart();
    // Qt reads the platform name while QApplication is constructed, so the default has to be set
    // before that; a value from the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KVXResources::init();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    KVXServices::install();
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // Unset, non-numeric, zero and negative values all fail the test for being above 0 and give
    // the default, 7 here and 500 for TEXTS.
    const int runs
        = qEnvironmentVariableIntValue("RUNS") > 0 ? qEnvironmentVariableIntValue("RUNS") : 7;
    QTextStream out(stdout);

    QTemporaryDir dir;
    // Emptied first, so that suggestion lists from an earlier run do not add to what is measured.
    CWjSettings().clear();
    const int texts
        = qEnvironmentVariableIntValue("TEXTS") > 0 ? qEnvironmentVariableIntValue("TEXTS") : 500;
    fillStore(20, texts);

    KVXDocument document;
    const QString path = dir.filePath(QStringLiteral("doc.wj2"));
    // Saved once under a path, untimed, because the timed saves below name none.
    if (document.newDocument().isError() || document.save(path).isError())
        return 1;
    const std::function<KVXError(const QString &)> writer
        = [](const QString &file) { return KVXExchangeSettingsDialog::writeSettingsFile(file); };
    // Without a writer the first median shows the bare save; the writer is put in place only after
    // it, for the two medians that include the copy.
    kvxHooks().writeSettingsFile = nullptr;
    // A time of a save that failed would mean nothing: the first failure ends the run.
    KVXError failed;
    // Keeps the first error only: once failed holds one, later results leave it alone. The loops
    // still run to their end, and the check comes after close().
    const auto kept = [&failed](const KVXError &error) {
        if (failed.isOk())
            failed = error;
    };
    const double saveAlone = median(runs, [&] { kept(document.save()); });
    kvxHooks().writeSettingsFile = writer;
    const double saveWithCopy = median(runs, [&] { kept(document.save()); });
    const double copyAlone = median(runs, [&] { kept(document.saveSettingsBackup()); });
    kept(document.close());
    if (failed.isError()) {
        out << failed.fullText() << '\n';
        return 1;
    }

    const QString copy = dir.filePath(QStringLiteral("copy.sxf"));
    // An untimed write whose only use is the file size printed below.
    const KVXError written = KVXExchangeSettingsDialog::writeSettingsFile(copy);
    if (written.isError()) {
        out << written.fullText() << '\n';
        return 1;
    }
    const double exportXml = median(runs, [&] { KVXCompleterExchange::exportTexts(dir.path()); });
    KVXError importError;
    // Reads back the Completer.xml that the export just left in the same folder, so the export has
    // to come first. An error here does not end the run; the last one is printed behind the time.
    const double importXml = median(runs, [&] {
        const KVXError error = KVXCompleterExchange::importTexts(dir.path());
        if (error.isError())
            importError = error;
    });

    // The 11 and the 20 are fixed text: they have to follow any change to the fillStore call or to
    // the language codes.
    out << "store: 11 languages x 20 lists x " << texts << " suggestions; .sxf "
        << QFileInfo(copy).size() << " bytes; Completer.xml "
        << QFileInfo(KVXCompleterExchange::fileName(dir.path())).size() << " bytes\n";
    out << QStringLiteral("save of a new document, no safety copy  %1 ms\n")
               .arg(saveAlone, 8, 'f', 1);
    out << QStringLiteral("save with the safety copy               %1 ms\n")
               .arg(saveWithCopy, 8, 'f', 1);
    out << QStringLiteral("safety copy alone (rotate and write)    %1 ms\n")
               .arg(copyAlone, 8, 'f', 1);
    out << QStringLiteral("Completer.xml export                    %1 ms\n")
               .arg(exportXml, 8, 'f', 1);
    out << QStringLiteral("Completer.xml import (nothing new)      %1 ms%2\n")
               .arg(importXml, 8, 'f', 1)
               .arg(importError.isOk()
                        ? QString()
                        : QStringLiteral("  (refused: ") + importError.detail() + ")");
    return 0;
}
