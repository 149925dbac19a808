// Project management from the command line: the master-data export into a
// follow-up document and the compaction of a document, both run by the main
// window's own actions with the questions answered by the tool.
#include "tools/kvxtool/kvxtool.h"

#include "core/kvxfiledialog.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxmainwindow.h"

#include <QFileInfo>

namespace {

// Passes every box on to the tool's answering responder and keeps its texts,
// so the command can tell how the action ended.
class BoxLog
{
public:
    BoxLog()
    {
        m_previous = KVXMessage::setResponder([this](const KVXMessage::Request &request) {
            m_texts << request.text;
            if (request.icon == QMessageBox::Critical
                || request.title == QLatin1String("SQL Error"))
                m_failed = true;
            return m_previous ? m_previous(request) : QMessageBox::Ok;
        });
    }
    ~BoxLog() { KVXMessage::setResponder(m_previous); }
    BoxLog(const BoxLog &) = delete;
    BoxLog &operator=(const BoxLog &) = delete;

    bool failed() const { return m_failed; }
    bool said(const QString &start) const
    {
        for (const QString &text : m_texts) {
            if (text.startsWith(start))
                return true;
        }
        return false;
    }

private:
    KVXMessage::Responder m_previous;
    QStringList m_texts;
    bool m_failed = false;
};

int runExportMaster(const QStringList &args)
{
    if (args.size() != 2)
        return KvxTool::usage(QStringLiteral("export-master"));
    const QString target = QFileInfo(args.at(1)).absoluteFilePath();
    BoxLog log;
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(target);

    KVXMainWindow window;
    if (!KvxTool::opened(window, QFileInfo(args.at(0)).absoluteFilePath()))
        return 1;
    window.on_actionExportMasterData_triggered();
    const bool switched = window.document()->state_valid()
        && QFileInfo(window.documentFilePath()) == QFileInfo(target);
    KvxTool::closed(window);
    if (!switched || log.failed())
        return 1;
    KvxTool::out(QStringLiteral("exported %1").arg(target));
    return 0;
}

int runCompact(const QStringList &args)
{
    if (args.size() != 1)
        return KvxTool::usage(QStringLiteral("compact"));
    const QString path = QFileInfo(args.first()).absoluteFilePath();
    BoxLog log;
    // The pause only lets the program's notice paint; here nothing paints.
    kvxHooks().compactionPause = [] { return 0; };

    KVXMainWindow window;
    if (!KvxTool::opened(window, path))
        return 1;
    const qint64 before = QFileInfo(path).size();
    window.on_actionCompactDB_triggered();
    KvxTool::closed(window);
    if (log.failed() || !log.said(QStringLiteral("Die Datenbank wurde erfolgreich bereinigt.")))
        return 1;
    KvxTool::out(QStringLiteral("compacted %1: %2 -> %3 bytes")
                     .arg(path)
                     .arg(before)
                     .arg(QFileInfo(path).size()));
    return 0;
}

KVXToolCommand exportCommand("export-master", "FILE NEWFILE",
                             "starts the follow-up document NEWFILE with the master data of FILE",
                             &runExportMaster);
KVXToolCommand compactCommand("compact", "FILE",
                              "removes unused pictures (once) and compacts the document file",
                              &runCompact);

} // namespace
