#ifndef KVXHOOKS_H
#define KVXHOOKS_H

#include "core/kvxerror.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class KVXDocument;
class QPixmap;
class QWidget;

// Every place where a floor hands work to a floor above it, and every seam a
// test uses to reach what a user would do or what the machine would fail at,
// in one list. The floors below call through here and link nothing above;
// what fills a hook says so in its line. An empty hook means: not installed,
// and each caller says what it then does.
//
// The seams to the outside world (message boxes, file and print dialogs,
// opening files, mail, FTP, the keyring, the storage service's registration)
// stay with their classes in core/ and platform/, where every caller already
// goes and where platform/ cannot see this list:
//   KVXMessage::setResponder          message boxes
//   KVXFileDialog::setResponder       file and folder dialogs
//   KVXPrintDialogSeam::setResponder  the print dialog
//   KVXOpener::setRecorder            opening files, folders and addresses
//   KVXMail::setRecorder              handing a mail to the mail program
//   KVXFilePlacing::setWriteRecorder  hears each file written beside the
//                                     user's data, before it is written
//   KVXFtp::setDefaultTimeouts        the bounds a new FTP client starts with
//   KVXSecretStore::setBackend        the desktop keyring
//   KVXDropboxConfig::setProvider     the program's registration with the
//                                     storage service
//   KVXError::setFaultHandler         a caller's fault (a failed result's
//                                     value read, a result made from no
//                                     error, a failure without words):
//                                     logged, or a test stopped
// No other class keeps a seam of its own, and a test-only environment
// variable is read in kvxhooks.cpp alone (KVX_SCRIPT_DIR, see scriptFolder).
struct KVXHooks
{
    // --- The program's services: filled once per process by
    // KVXServices::install() (mainwindow/kvxservices.cpp), before the first
    // window or document. -------------------------------------------------

    // document/: writes the settings safety copy every save leaves; the
    // settings file format belongs to the exchange room. An error with its
    // text where the copy could not be written whole. Empty: no copy.
    std::function<KVXError(const QString &path)> writeSettingsFile;
    // editor/: runs the pictures room's sketch editor on a canvas; the new
    // image id, -1 when nothing was stored. Empty: the sketch buttons do nothing.
    std::function<int(KVXDocument *document, int entryId, const QPixmap &canvas, int category,
                      QWidget *parent)>
        editSketch;
    // exchange/: the report PDF that the mail dialog attaches, as the
    // report printout writes it. Empty: no attachment can be made.
    std::function<bool(QWidget *parent, int entryId, const QString &path)> writeReportPdf;
    // script/: the user's wording of the printouts' texts for the scripts' tr.
    // Empty: the scripts' own texts.
    std::function<QMap<QString, QString>()> printTexts;
    // core/: makes the suggestion fields of every open window read their
    // lists again after the stored lists changed. Empty: nothing in use.
    std::function<void()> updateCompletersInUse;

    // --- Filled by each document while it lives
    // (document/kvxdocument_unsaved.cpp). ---------------------------------

    // core/: whether the open document wrote rows that its file lacks, which
    // KVXDocumentModified::isModified() counts with the edit mark. Empty: no
    // document was made; the mark alone counts.
    std::function<bool()> documentHasUnsavedChanges;

    // --- Test seams: empty in the program; a test fills one and empties
    // it again in its cleanup. ---------------------------------------------

    // document/: asked before each step of the schema upgrade (its number);
    // false makes that step fail like an SQL error.
    std::function<bool(int step)> upgradeStepFault;
    // document/: asked as a save reaches each KVXDocument::SaveStep; false
    // makes that step fail as a real I/O failure would.
    std::function<bool(int step)> saveStepFault;
    // document/: how many bytes a copy to target may write before it fails
    // as a full disk would; a negative answer lets it run.
    std::function<qint64(const QString &target)> fileCopyFault;
    // mainwindow/: takes the list actions (entry id, CWjTableLists::Kind,
    // PDF or printer, project name) instead of the list dialog.
    std::function<void(QWidget *window, int entryId, int kind, bool pdf,
                       const QString &projectName)>
        runListDialog;
    // app/: the SQL drivers the start-up finds. Empty: the SQL layer's list.
    std::function<QStringList()> sqlDrivers;
    // app/: what the update check learns from the machine and the build: the
    // checker's folder, whether the machine is online, the update server's
    // address and whether the build names one. An empty field asks them.
    // The bounds of the update action's request in milliseconds (without
    // data, in all); 0 keeps the checker's own 10 s and 30 s.
    struct UpdateCheck
    {
        QString programFolder;
        std::function<bool()> online;
        QUrl endpoint;
        std::function<bool()> serverConfigured;
        int idleTimeout = 0;
        int totalTimeout = 0;
        // The update hosts of the German, English and Spanish editions
        // ("host" or "host:port"); empty: the build's.
        QStringList hosts {};
    };
    UpdateCheck updateCheck;
    // images/: the installed font families the image editor looks for.
    // Empty: the font database's list.
    std::function<QStringList()> fontFamilies;
    // mainwindow/: the pause before a compaction, in milliseconds. Empty: five
    // seconds.
    std::function<int()> compactionPause;
    // document/: the time bound of the statements over a small document's
    // own schema at open and save (KVXSchemaWatch), in milliseconds of
    // processor time. Empty: four seconds.
    std::function<int()> schemaCheckBound;
    // script/: the folder the scripts are read from. Empty: the installed
    // folder. The environment variable KVX_SCRIPT_DIR, read when the hooks
    // are first used, fills it for a whole process (kvxtool).
    QString scriptFolder;
};

// The hooks of the process.
KVXHooks &kvxHooks();

// What the program's shell does for one main window: the dialogs that act
// on the whole program live in app/, above the window. Filled per window by
// KVXShell (app/kvxshell.cpp), which the program makes for each window; an
// empty hook leaves its action without effect.
struct KVXWindowHooks
{
    std::function<void()> showTip;
    std::function<void()> chooseLanguage;
    std::function<void()> editFileSizeSettings;
    std::function<void()> editPrintoutFonts;
    std::function<void()> checkForUpdates;
    std::function<bool()> hasNetworkConnection;
    // Warns about a document of this size when it passes the stored
    // threshold and tells what the user chose there.
    struct FileSizeAnswer
    {
        bool dontShowAgain = false;
        bool exportWanted = false;
    };
    std::function<FileSizeAnswer(qint64 bytes)> warnFileSize;
};

#endif // KVXHOOKS_H
