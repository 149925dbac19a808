#include "script/kvxscriptenv.h"

#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "core/kvxopenpdf.h"
#include "core/kvxplainfile.h"
#include "core/kvxprintdialogseam.h"
#include "core/wjfiledialogs.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "platform/kvxfileplacing.h"
#include "script/kvxscriptguiapi.h"
#include "script/kvxscriptioapi.h"
#include "script/kvxscriptwatchdog.h"
#include "script/print/printmanager.h"
#include "script/print/printqtjob.h"
#include "script/printbinding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QPointer>
#include <QPrinter>
#include <QScriptContext>

#include <memory>

namespace {

QMap<QString, QString> &printTextMap()
{
    static QMap<QString, QString> map;
    return map;
}

QString installedScriptFolder()
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                               .absoluteFilePath(QStringLiteral("../Scripts")));
}

// The script files of the runs.
const char *const printKindScripts[]
    = { "print-entries.js", "print-entries.js", "print-emptyform.js", "print-companylist.js" };
const char *const albumLayoutScripts[]
    = { "photoalbum-tab.js", "photoalbum.js", "photoalbum-ot.js" };

QString exchangeKindScript(int kind)
{
    switch (kind) {
    case ScriptImportEntry:
        return QStringLiteral("import-pocketpc-entry.js");
    case ScriptExportEntry:
        return QStringLiteral("export-pocketpc-entry.js");
    case ScriptExportCompanyList:
        return QStringLiteral("export-pocketpc-companylist.js");
    default:
        return QString();
    }
}

QScriptValue scriptTr(QScriptContext *context, QScriptEngine *engine)
{
    const int count = context->argumentCount();
    if (count < 1 || count > 2)
        return context->throwError(
            QCoreApplication::translate("KVXScriptEnv", "Ein oder zwei Parameter erwartet (%1)")
                .arg(count));
    if (!context->argument(0).isString())
        return context->throwError(QCoreApplication::translate(
            "KVXScriptEnv", "Der erste Parameter muss ein String sein"));
    if (count == 2 && !context->argument(1).isString())
        return context->throwError(QCoreApplication::translate(
            "KVXScriptEnv", "Der zweite Parameter muss ein String sein"));
    // Qt 5's translators take UTF-8 source texts.
    const QByteArray source = context->argument(0).toString().toUtf8();
    const QByteArray disambiguation
        = count == 2 ? context->argument(1).toString().toUtf8() : QByteArray();
    const QString translated = QCoreApplication::translate(
        "Scripts", source.constData(), count == 2 ? disambiguation.constData() : nullptr);
    const QString printed = printTextMap().value(translated);
    return QScriptValue(engine, printed.isEmpty() ? translated : printed);
}

// Font names and families go into the generated script as string literals:
// nothing in them may end the literal or the line.
QString jsStringLiteral(const QString &text)
{
    QString literal = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            literal += QLatin1Char('\\');
            literal += c;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0x2028
                   || c.unicode() == 0x2029) {
            literal += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            literal += c;
        }
    }
    literal += QLatin1Char('"');
    return literal;
}

QString createFontLine(const QString &name, const QString &family, const QString &size, bool bold,
                       bool italic)
{
    return QStringLiteral("  print.manager.createFont(%1, %2, [print.flags.UNIT_LOMETRIC, %3], "
                          "%4, %5);\n")
        .arg(jsStringLiteral(name), jsStringLiteral(family), size,
             bold ? QStringLiteral("true") : QStringLiteral("false"),
             italic ? QStringLiteral("true") : QStringLiteral("false"));
}

// The page-file name a preview run stores a page under: from the document,
// which deletes it when it closes.
QString newPageFile(KVXDocument *document)
{
    return document ? document->getFreeTempFile(QStringLiteral("pic")) : QString();
}

// A PDF the run cannot write is said, as the report printout says it: where
// the name holds what is never replaced or cannot be written (before), or
// where the finished file cannot be put in place (after).
void sayPdfNotWritten(const QString &path, bool tried)
{
    const QString text = tried
        ? QCoreApplication::translate("KVXScriptEnv",
                                      "Die Datei\n%1\nkonnte nicht geschrieben werden.")
        : QCoreApplication::translate("KVXScriptEnv",
                                      "Die Datei\n%1\nkann nicht geschrieben werden.");
    KVXMessage::critical(nullptr, QCoreApplication::translate("KVXScriptEnv", "Fehler"),
                         text.arg(QDir::toNativeSeparators(path)));
}

// The script errors a run said while this lives: a run whose scripts are
// missing or failed is no run, whatever it wrote.
class ScriptErrorCount
{
public:
    explicit ScriptErrorCount(KVXScriptEnv *env)
        : m_counting(QObject::connect(
            env, &KVXScriptEnv::scriptErrorOccured, env, [this] { ++m_errors; },
            Qt::DirectConnection))
    {
    }
    ~ScriptErrorCount() { QObject::disconnect(m_counting); }
    ScriptErrorCount(const ScriptErrorCount &) = delete;
    ScriptErrorCount &operator=(const ScriptErrorCount &) = delete;

    int errors() const { return m_errors; }

private:
    int m_errors = 0;
    QMetaObject::Connection m_counting;
};

} // namespace

// One run's engine and watchdog, and the document's transaction level when it
// began. The watchdog goes before the engine it watches.
class KVXScriptEnv::Run
{
public:
    Run(KVXScriptEnv *env, KVXDocument *document)
        : m_env(env)
        , m_document(document)
        , m_depth(document ? document->transactionDepth() : 0)
        , m_watchdog(&m_engine)
    {
        m_env->m_watchdog = &m_watchdog;
        m_env->m_lastPath.clear();
        // QtScript gives every wrapped object findChild and findChildren;
        // scripts reach no object but those they are handed.
        QObject probe;
        QScriptValue prototype = m_engine.newQObject(&probe).prototype();
        prototype.setProperty(QStringLiteral("findChild"), QScriptValue());
        prototype.setProperty(QStringLiteral("findChildren"), QScriptValue());
    }

    ~Run()
    {
        finish();
        m_env->m_watchdog = nullptr;
    }

    QScriptEngine *engine() { return &m_engine; }

    // Takes back what a script left half done in the document.
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        if (m_document && m_depth == 0 && m_document->transactionDepth() > 0) {
            m_document->rollbackTransaction();
            emit m_env->scriptErrorOccured(
                m_env->m_lastPath, 0,
                KVXScriptEnv::tr("Das Script hat eine Transaktion nicht beendet. Ihre Änderungen "
                                 "am Dokument wurden verworfen."));
        }
    }

private:
    KVXScriptEnv *m_env;
    QPointer<KVXDocument> m_document;
    int m_depth;
    bool m_finished = false;
    QScriptEngine m_engine;
    KVXScriptWatchdog m_watchdog;
};

KVXScriptEnv::KVXScriptEnv(QObject *parent)
    : QObject(parent)
{
}

QString KVXScriptEnv::scriptFolder()
{
    const QString &folder = kvxHooks().scriptFolder;
    return folder.isEmpty() ? installedScriptFolder() : QDir::cleanPath(folder);
}

void KVXScriptEnv::showScriptError(QWidget *parent, const QString &file, int linenumber,
                                   const QString &message)
{
    // A script's message and file name are outside text: never read as markup.
    KVXMessage::Request request;
    request.icon = QMessageBox::Critical;
    request.title = tr("Fehler");
    request.text = tr("Fehler in Datei %1 Zeile %2!\n\nNachricht:\n%3")
                       .arg(file, QString::number(linenumber), message);
    KVXMessage::show(parent, request);
}

QMap<QString, QString> KVXScriptEnv::printTextOverrides()
{
    return printTextMap();
}

QScriptEngine::QObjectWrapOptions KVXScriptEnv::scriptObjectOptions()
{
    return QScriptEngine::ExcludeChildObjects | QScriptEngine::ExcludeSuperClassContents
        | QScriptEngine::ExcludeDeleteLater;
}

bool KVXScriptEnv::aborted() const
{
    return m_watchdog && m_watchdog->isAborted();
}

void KVXScriptEnv::loadScript(QScriptEngine *engine, const QString &fileName, const QString &folder)
{
    if (aborted())
        return;
    const QString path = (folder.isEmpty() ? scriptFolder() : folder) + QLatin1Char('/') + fileName;
    QFile file;
    QString reason;
    // A layout file the user picked may be a FIFO or a device: waited on or
    // read without end, it would hang the program.
    if (!KVXPlainFile::open(file, path, QIODevice::ReadOnly, &reason)) {
        const QString message = QFileInfo::exists(path)
            ? tr("Die Script-Datei %1 konnte nicht gelesen werden.\n%2").arg(path, reason)
            : tr("Die Script-Datei %1 wurde nicht gefunden!").arg(path);
        emit scriptErrorOccured(path, 0, message);
        return;
    }
    evaluate(engine, QString::fromLatin1(file.readAll()), path);
}

void KVXScriptEnv::evaluate(QScriptEngine *engine, const QString &text, const QString &path)
{
    if (aborted())
        return;
    m_lastPath = path;
    if (m_watchdog)
        m_watchdog->beginEvaluation();
    engine->evaluate(text, QString(), 1);
    if (m_watchdog)
        m_watchdog->endEvaluation();
    if (aborted()) {
        engine->clearExceptions();
        // The engine keeps no line while it runs, so an abort names none.
        emit scriptErrorOccured(path, 0, m_watchdog->abortMessage());
        return;
    }
    if (engine->hasUncaughtException()) {
        const QString message = engine->uncaughtException().toString() + QStringLiteral("\n\n")
            + engine->uncaughtExceptionBacktrace().join(QLatin1Char('\n'));
        const int line = engine->uncaughtExceptionLineNumber();
        engine->clearExceptions();
        emit scriptErrorOccured(path, line, message);
    }
}

void KVXScriptEnv::installTr(QScriptEngine *engine)
{
    printTextMap().clear();
    engine->globalObject().setProperty(QStringLiteral("tr"), engine->newFunction(scriptTr));
    if (const auto &printTexts = kvxHooks().printTexts)
        printTextMap() = printTexts();
}

void KVXScriptEnv::installTask(QScriptEngine *engine, const QList<int> &entryIds, int entryId)
{
    QScriptValue task = engine->newObject();
    task.setProperty(QStringLiteral("entry_id"), entryId);
    QScriptValue ids = engine->newArray(uint(entryIds.size()));
    for (int i = 0; i < entryIds.size(); ++i)
        ids.setProperty(quint32(i), entryIds.at(i));
    task.setProperty(QStringLiteral("entry_ids"), ids);
    engine->globalObject().setProperty(QStringLiteral("task"), task);
}

QString KVXScriptEnv::proposedPdfName(int kind, KVXDocument *document,
                                      const QList<int> &entryIds) const
{
    QString project;
    if (document && document->modelKvx())
        project = document->modelKvx()->dataById(1, QStringLiteral("name")).toString();
    // The name is proposed in a folder: a separator in it would propose a
    // folder that is not there.
    const auto safe = [](QString text) {
        return text.replace(QLatin1Char('/'), QLatin1Char('_'))
            .replace(QLatin1Char('\\'), QLatin1Char('_'));
    };
    project = safe(project);
    if ((kind == ScriptPrintEntries || kind == ScriptPrintEntriesToo) && !entryIds.isEmpty()
        && document && document->modelEntryAll()
        && document->modelEntryAll()->rowById(entryIds.first()) != -1) {
        const QString number = document->modelEntryAll()
                                   ->dataById(entryIds.first(), QStringLiteral("number"))
                                   .toString();
        return tr("%1 - Bericht %2.pdf").arg(project, safe(number));
    }
    if (kind == ScriptPrintEmptyForm)
        return tr("%1 - Formular.pdf").arg(project);
    if (kind == ScriptPrintCompanyList)
        return tr("%1 - Firmenliste.pdf").arg(project);
    return tr("%1.pdf").arg(project);
}

bool KVXScriptEnv::runPrint(int mode, int kind, KVXDocument *document, const QList<int> &entryIds,
                            const QString &fileName, QStringList *pageFiles,
                            const QString &highlightText, bool matchCase, bool wholeWord)
{
    QString pdfFile = fileName;
    if (mode == ScriptPrintPdfDialog) {
        pdfFile = ::getSaveFileName(nullptr, tr("PDF erzeugen"),
                                    proposedPdfName(kind, document, entryIds), tr("PDF (*.pdf)"),
                                    nullptr, QFileDialog::Options(), FileDialogNoPurpose);
    }
    if ((mode == ScriptPrintPdf || mode == ScriptPrintPdfDialog) && pdfFile.isEmpty())
        return false;

    std::unique_ptr<QPrinter> printer;
    // The PDF is written beside its target and replaces it only when done, so
    // a run that fails leaves an older file with that name as it was.
    std::unique_ptr<KVXFilePlacing::SaveFile> partFile;
    // A file chosen in the print dialog goes the same way.
    KVXPrintDialogSeam::PrintFile printFile;
    if (mode == ScriptPrintPdf || mode == ScriptPrintPdfDialog) {
        partFile = std::make_unique<KVXFilePlacing::SaveFile>(pdfFile);
        if (!partFile->open()) {
            sayPdfNotWritten(pdfFile, false);
            return false;
        }
        printer = print::adapter::PrintQTJob::newPdfPrinter(partFile->partPath());
    } else if (mode != ScriptPrintPreview) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setFullPage(true);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(QPageLayout::Portrait);
        if (!KVXPrintDialogSeam::exec(printer.get(), nullptr, printFile))
            return false;
    }

    // A printout whose scripts are missing or failed is no printout: its PDF
    // (one empty page, or the pages before the failure) is not handed over.
    const ScriptErrorCount scriptErrors(this);
    bool aborted = false;
    {
        Run run(this, document);
        QScriptEngine *engine = run.engine();
        installTr(engine);
        if (document)
            document->registerScriptObject(engine);

        QPointer<KVXDocument> owner(document);
        std::unique_ptr<print::adapter::PrintQTJob> job;
        if (printer)
            job = std::make_unique<print::adapter::PrintQTJob>(*printer);
        else
            job = std::make_unique<print::adapter::PrintQTJob>(
                [owner] { return newPageFile(owner); });
        // The report models a printout builds are only read for the pages
        // drawn already; those the program had before the run stay.
        if (document) {
            const QSet<int> keep = document->entryIdsWithModels();
            job->setDrawnHook([owner, keep] {
                if (owner)
                    owner->releaseEntryModelsExcept(keep);
            });
        }
        print::PrintManager &manager = job->manager();
        print::scriptenv::registerPrintObject(engine, &manager);
        installTask(engine, entryIds, -1);
        if (!highlightText.isNull())
            manager.setHighlightText(highlightText);
        manager.setMatchCase(matchCase);
        manager.setWholeWord(wholeWord);

        const QString folder = scriptFolder();
        writeFontCreateScript();
        loadScript(engine, QStringLiteral("common.js"), QString());
        evaluate(engine, fontCreateScriptText(folder + QStringLiteral("/fonts.txt")),
                 folder + QStringLiteral("/fontcreate.js"));
        loadScript(engine, QStringLiteral("print-common.js"), QString());
        if (kind >= 0 && kind < int(sizeof(printKindScripts) / sizeof(printKindScripts[0])))
            loadScript(engine, QString::fromLatin1(printKindScripts[kind]), QString());
        run.finish();

        aborted = this->aborted();
        // A script that was stopped left its layout unfinished: nothing of it
        // is laid out, the preview gets its one empty page.
        if (!aborted) {
            job->run();
            if (pageFiles)
                pageFiles->append(job->pageFiles());
        }
        job.reset();
    }
    if (aborted && mode == ScriptPrintPreview) {
        const QString path = newPageFile(document);
        QPicture blank;
        QPainter(&blank).end();
        blank.save(path);
        if (pageFiles)
            pageFiles->append(path);
    }
    printer.reset();

    // A printout whose scripts failed has been said by the script error.
    if (printFile.isFile() && !printFile.finish(scriptErrors.errors() == 0 && !aborted))
        return false;
    if (partFile) {
        if (scriptErrors.errors() > 0)
            return false;
        if (QFileInfo(partFile->partPath()).size() <= 0 || !partFile->commit()) {
            sayPdfNotWritten(pdfFile, true);
            return false;
        }
        if (mode == ScriptPrintPdfDialog)
            KVXOpenPdf::open(pdfFile);
    }
    return true;
}

// The globals of the runs that read and write files instead of printing:
// tr, document, io and gui, in this order.
void KVXScriptEnv::installFileGlobals(QScriptEngine *engine, KVXDocument *document)
{
    installTr(engine);
    if (document)
        document->registerScriptObject(engine);
    registerScriptIo(engine);
    registerScriptGui(engine);
}

bool KVXScriptEnv::runImportExport(int scriptSet, int kind, KVXDocument *document, int entryId)
{
    const ScriptErrorCount scriptErrors(this);
    bool stopped = false;
    {
        Run run(this, document);
        QScriptEngine *engine = run.engine();
        installFileGlobals(engine, document);
        installTask(engine, QList<int>(), entryId);

        loadScript(engine, QStringLiteral("common.js"), QString());
        loadScript(engine, QStringLiteral("importexport-common.js"), QString());
        if (scriptSet == ScriptSetMobileDevice) {
            const QString script = exchangeKindScript(kind);
            if (!script.isEmpty())
                loadScript(engine, script, QString());
        }
        stopped = aborted();
    }
    return scriptErrors.errors() == 0 && !stopped;
}

bool KVXScriptEnv::runPhotoAlbum(KVXDocument *document, int layout)
{
    if (layout < 0 || layout > 3)
        return false;
    Run run(this, document);
    QScriptEngine *engine = run.engine();
    installFileGlobals(engine, document);

    const QString folder = scriptFolder();
    if (layout < 3) {
        loadScript(engine, QStringLiteral("common.js"), folder);
        loadScript(engine, QString::fromLatin1(albumLayoutScripts[layout]), folder);
        return true;
    }
    QString chosen = ::getOpenFileName(nullptr, tr("Layout-Datei auswählen"), folder,
                                       tr("Fotoalbum Layout Dateien (*.js)"), nullptr,
                                       QFileDialog::Options(), FileDialogNoPurpose);
    if (chosen.isEmpty())
        return false;
    chosen = QDir::fromNativeSeparators(chosen);
    const QFileInfo info(chosen);
    loadScript(engine, QStringLiteral("common.js"), folder);
    loadScript(engine, info.fileName(), info.absolutePath());
    return true;
}

QString KVXScriptEnv::runPhotoAlbumUpload(KVXDocument *document, const QString &scriptName,
                                          const QString &folder)
{
    const QString scripts = scriptFolder();
    const QString uploadFolder = folder.isEmpty() ? scripts : folder;
    const QString commonPath = scripts + QStringLiteral("/common.js");
    const QString uploadPath = uploadFolder + QLatin1Char('/') + scriptName;
    for (const QString &path : { commonPath, uploadPath }) {
        QFile file;
        if (!KVXPlainFile::open(file, path, QIODevice::ReadOnly))
            return path;
    }

    Run run(this, document);
    QScriptEngine *engine = run.engine();
    installFileGlobals(engine, document);
    loadScript(engine, QStringLiteral("common.js"), scripts);
    loadScript(engine, scriptName, uploadFolder);
    return QString();
}

QString KVXScriptEnv::fontCreateScriptText(const QString &fontsTxtPath)
{
    QFile fonts;
    QString text = QStringLiteral(" function createFonts() { \n");
    if (!KVXPlainFile::open(fonts, fontsTxtPath, QIODevice::ReadOnly | QIODevice::Text)) {
        struct Builtin
        {
            const char *name;
            int size;
            bool bold;
        };
        const Builtin builtins[] = { { "f1", 70, true }, { "f2", 37, false }, { "f2b", 37, true },
                                     { "f3", 41, true }, { "f4", 20, false }, { "f5", 30, false } };
        for (const Builtin &font : builtins)
            text += createFontLine(QString::fromLatin1(font.name), QStringLiteral("Arial"),
                                   QString::number(font.size), font.bold, false);
        return text + QStringLiteral("}\n");
    }
    const int maxLine = 999;
    while (!fonts.atEnd()) {
        QString line = QString::fromLatin1(fonts.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.size() > maxLine)
            break;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() < 5)
            continue;
        // The size goes into the script as code, so only a number may pass;
        // the engine takes whole tenths of a millimetre, so "37.5" is rounded
        // rather than the whole font lost.
        bool isNumber = false;
        const double given = fields.at(2).trimmed().toDouble(&isNumber);
        if (!isNumber || !qIsFinite(given) || qAbs(given) > 1e6)
            continue;
        const int size = qRound(given);
        const bool bold = !fields.at(3).startsWith(QLatin1Char('0'));
        const bool italic = !fields.at(4).startsWith(QLatin1Char('0'));
        text += createFontLine(fields.at(0), fields.at(1), QString::number(size), bold, italic);
    }
    return text + QStringLiteral("}\n");
}

void writeFontCreateScript()
{
    const QString folder = KVXScriptEnv::scriptFolder();
    const QString text = KVXScriptEnv::fontCreateScriptText(folder + QStringLiteral("/fonts.txt"));
    KVXFilePlacing::SaveFile file(folder + QStringLiteral("/fontcreate.js"));
    if (file.open() && file.write(text.toLatin1()))
        file.commit();
}
