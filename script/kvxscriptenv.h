#ifndef KVXSCRIPTENV_H
#define KVXSCRIPTENV_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QScriptEngine>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

class KVXDocument;
class KVXScriptWatchdog;

// Output of a print run.
enum KVXScriptPrintMode {
    ScriptPrintPrinter = 0, // the printer chosen in the print dialog
    ScriptPrintPdf = 1, // the PDF file given, no dialog
    ScriptPrintPdfDialog = 2, // a PDF file chosen in a save dialog, then shown
    ScriptPrintPreview = 3 // one picture file per page
};

// What a print run prints: chooses its last script and the proposed PDF name.
enum KVXScriptPrintKind {
    ScriptPrintEntries = 0,
    ScriptPrintEntriesToo = 1,
    ScriptPrintEmptyForm = 2,
    ScriptPrintCompanyList = 3
};

// Which scripts an import/export run loads after the common ones.
enum KVXScriptSet {
    ScriptSetCommon = 0, // the common scripts alone
    ScriptSetMobileDevice = 1 // and the kind's script of the mobile device's exchange
};

// The kind of an exchange with the mobile device (script set 1).
enum KVXScriptExchangeKind {
    ScriptImportEntry = 0, // a daily report read from the device's file
    ScriptExchangeNone = 1, // no script of its own
    ScriptExportEntry = 2, // the current daily report written for the device
    ScriptExportCompanyList = 3 // the company list written for the device
};

// Runs the installed JavaScript files (the folder Scripts beside bin/): the
// printouts, the exchange with the mobile device and the photo album. Every
// run builds a fresh engine, gives it the globals of its kind (tr, document,
// print, io, gui, task), evaluates its fixed list of files in order and
// destroys the engine before it returns; nothing of one run reaches the next
// but what the scripts wrote. A file that is missing or throws is reported
// through scriptErrorOccured, and the run goes on with the next file.
//
// Scripts get only what the runs give them: no Qt bindings, extensions or
// processes, and of the program's objects their own methods only. A watchdog
// keeps the program answering and ends a script that runs too long or that
// the user cancels; that ends the whole run with one error.
//
// A transaction a script leaves open is rolled back when its run ends, and
// reported.
class KVXScriptEnv : public QObject
{
    Q_OBJECT

public:
    explicit KVXScriptEnv(QObject *parent = nullptr);

    // fileName: mode 1 only; pageFiles: receives the page files of mode 3.
    // False when mode 1 or 2 has no file name, the print dialog was
    // cancelled or the PDF could not be written; true otherwise, whatever the
    // scripts did.
    bool runPrint(int mode, int kind, KVXDocument *document, const QList<int> &entryIds,
                  const QString &fileName, QStringList *pageFiles,
                  const QString &highlightText = QString(), bool matchCase = false,
                  bool wholeWord = false);
    // Script set 1 is the mobile device; kind 0 import of a report, 2 export
    // of a report, 3 export of the company list. True when every script ran
    // to its end; false when one is missing or failed (each said through
    // scriptErrorOccured) or the run was stopped.
    bool runImportExport(int scriptSet, int kind, KVXDocument *document, int entryId);
    // Layouts 0 to 2 are installed, 3 asks for a layout file. False for any
    // other layout and when the choice of a file is cancelled.
    bool runPhotoAlbum(KVXDocument *document, int layout);
    // A null string when the scripts ran; else the path of the script file
    // that could not be opened (common.js first).
    QString runPhotoAlbumUpload(KVXDocument *document, const QString &scriptName,
                                const QString &folder);

    // The script folder, cleaned: the installed one unless the hook
    // scriptFolder names another.
    static QString scriptFolder();
    // The one box that tells the user of an error in a script: critical,
    // titled "Fehler", the file, line and message as plain text.
    static void showScriptError(QWidget *parent, const QString &file, int linenumber,
                                const QString &message);

    // The user's printed texts (template, as translated -> printed text) as
    // the latest run that installed tr read them from kvxHooks().printTexts.
    static QMap<QString, QString> printTextOverrides();

    // How the program's objects are shown to scripts: their own methods only.
    static QScriptEngine::QObjectWrapOptions scriptObjectOptions();

    // The text of fontcreate.js made from the fonts.txt at that path (the
    // built-in fonts when it cannot be read).
    static QString fontCreateScriptText(const QString &fontsTxtPath);

signals:
    void scriptErrorOccured(const QString &file, int linenumber, const QString &message);

private:
    class Run;

    void loadScript(QScriptEngine *engine, const QString &fileName, const QString &folder);
    void evaluate(QScriptEngine *engine, const QString &text, const QString &path);
    void installTr(QScriptEngine *engine);
    void installFileGlobals(QScriptEngine *engine, KVXDocument *document);
    void installTask(QScriptEngine *engine, const QList<int> &entryIds, int entryId);
    bool aborted() const;
    QString proposedPdfName(int kind, KVXDocument *document, const QList<int> &entryIds) const;

    KVXScriptWatchdog *m_watchdog = nullptr; // of the run in progress
    QString m_lastPath; // the file evaluated last
};

// Rewrites fontcreate.js in the script folder from fonts.txt there. Runs do
// not depend on it: they evaluate the same text from memory, so a read-only
// program folder costs nothing.
void writeFontCreateScript();

#endif // KVXSCRIPTENV_H
