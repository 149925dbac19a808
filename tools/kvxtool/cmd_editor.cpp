// The editor's input aids from the command line: pictures of its dialogs for
// a look at them, and the stored suggestion lists of the current language.
#include "tools/kvxtool/kvxtool.h"

#include "core/completerstore.h"
#include "core/cwjsettings.h"
#include "core/kvxglobals.h"
#include "editor/completereditor.h"
#include "editor/kvxbackupconfigdialog.h"
#include "editor/kvxentryinsertdialog.h"
#include "editor/kvxentryselectorwidget.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxcompleter.h"
#include "widgets/kvxtimeedit.h"
#include "widgets/kvxtimepickerwidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QTableView>
#include <QTime>
#include <QTimer>

#include <memory>

namespace {

// The report editor fills the tab titles when it is built; the suggestion
// editor shows them as the first part of every list's name.
void fillTabTitlesOnce()
{
    // The list is global and the loop below appends to it, so a second run without this test would
    // leave sixteen titles instead of eight.
    if (!WjGlobals::entryTabTitles().isEmpty())
        return;
    const char *titles[]
        = { "Bautenstand", "Anwesende", "Störungen",           "Bauablauf",
            "Vermerke",    "Baustoffe", "Pläne und Dokumente", "Geräte und Maschinen" };
    // The texts are looked up in the context KVXEntryWidgetClass and come back unchanged when no
    // translation is loaded. Their order here becomes their order in the global list.
    for (const char *title : titles)
        WjGlobals::entryTabTitles() << QCoreApplication::translate("KVXEntryWidgetClass", title);
}

// The widget stays with the caller, which must keep it alive during the wait.
bool saveShot(QWidget *widget, const QString &file)
{
    widget->show();
    widget->activateWindow();
    // Let the window system show and paint it before it is grabbed.
    QEventLoop loop;
    // exec() handles events until the timer ends the loop after 300 ms; the timer has to be
    // started first, as exec() blocks.
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    // The picture format follows from the suffix of the file name, so a suffix Qt cannot write
    // fails here just like a path that cannot be written.
    if (!widget->grab().save(file)) {
        KvxTool::error(QStringLiteral("Bild %1 nicht geschrieben").arg(file));
        return false;
    }
    KvxTool::out(
        QStringLiteral("%1: %2 x %3").arg(file).arg(widget->width()).arg(widget->height()));
    return true;
}

// The two kinds that need preparation return from their own branches; the others are only built
// and share the last saveShot call. An unknown kind gives 2, a picture that was not written 1.
int runShot(const QStringList &args)
{
    if (args.size() < 2)
        return KvxTool::usage(QStringLiteral("editor-shot"));
    const QString kind = args.at(0);
    const QString file = args.at(1);
    // value(2) gives an empty string when the argument is left out, and the kinds that use it then
    // fall back to a default.
    const QString value = args.value(2);

    if (kind == QLatin1String("timepicker")) {
        KVXTimeEdit field;
        field.setText(value.isEmpty() ? QStringLiteral("07:56") : value);
        // The text is set before the click, so that the picker opens on a filled field. The
        // picture shows the picker, not the field.
        field.on_tb_timePicker_clicked();
        return saveShot(field.picker(), file) ? 0 : 1;
    }
    if (kind == QLatin1String("completereditor")) {
        fillTabTitlesOnce();
        // Runs before the dialog is built, like the tab titles, so that both are in place when it
        // starts.
        writeDefaultCompleterValues(true);
        CompleterEditor dialog;
        auto *table = dialog.findChild<QTableView *>(QStringLiteral("tvFields"));
        const QString wanted
            = value.isEmpty() ? QStringLiteral("Baustoffe - Baustoffe - Baustoff") : value;
        // Compares the first column with the wanted name. Without a match the current row stays as
        // it was and the picture is still taken.
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->index(row, 0).data().toString() == wanted)
                table->setCurrentIndex(table->model()->index(row, 0));
        }
        return saveShot(&dialog, file) ? 0 : 1;
    }
    // These dialogs have no parent, so the pointer is what deletes them. For the company dialog
    // VALUE is the mode, 3 when left out.
    std::unique_ptr<QWidget> dialog;
    if (kind == QLatin1String("backup"))
        dialog.reset(new KVXBackupConfigDialog);
    else if (kind == QLatin1String("company"))
        dialog.reset(new KVXCompanyDialog(value.isEmpty() ? 3 : value.toInt()));
    else if (kind == QLatin1String("entryselector"))
        dialog.reset(new KVXEntrySelectorWidget);
    else if (kind == QLatin1String("number"))
        dialog.reset(new KVXEntryInsertDialog(nullptr));
    if (!dialog) {
        KvxTool::error(QStringLiteral("unbekanntes Fenster \"%1\"").arg(kind));
        return 2;
    }
    return saveShot(dialog.get(), file) ? 0 : 1;
}

// What a report editor's weather field does when it is built: the first
// completer of a language brings the built-in lists.
int runCompleterLists(const QStringList &)
{
    {
        // Only the construction matters here; the inner block ends the completer before the
        // settings are read.
        KVXCompleter first(0, QStringLiteral("Witterung Bewölkung"), 14, QString(), 3, nullptr);
    }
    CWjSettings settings;
    const QVector<CompleterList> lists = readCompleterLists(settings);
    // A switched-off list ends in " (aus)". Table and field are filled in by one arg call, so a
    // "%2" inside a table name is not mistaken for the field's place.
    for (const CompleterList &list : lists)
        KvxTool::out(QStringLiteral("%1 / %2: %3 Texte%4")
                         .arg(list.table, list.field)
                         .arg(list.values.size())
                         .arg(list.enabled ? QString() : QStringLiteral(" (aus)")));
    return 0;
}

KVXToolCommand shotCommand("editor-shot",
                           "timepicker|completereditor|backup|company|entryselector|number "
                           "FILE.png [VALUE]",
                           "saves a picture of an editor dialog (VALUE: the time, the list "
                           "to show, the company dialog's mode)",
                           &runShot);
KVXToolCommand listsCommand("completer-lists", "",
                            "lists the stored suggestion lists of the current language "
                            "(writing the built-in ones when there are none)",
                            &runCompleterLists);

} // namespace
