// Project management on the open document: the master-data export that
// starts a follow-up document, and the compaction of the document file. The
// window holds the dialogue with the user and moves the files; the document
// writes.
//
// The follow-up is written into a temporary file through a connection of its
// own ("EXPORTDOC") and reaches the chosen path only after it was complete and
// the open document was saved; the open document's file is never a target.
#include "mainwindow/kvxmainwindow.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "core/wjfiledialogs.h"
#include "core/wjhelpers.h"
#include "document/kvxdocument.h"
#include "document/kvxmasterdataexport.h"
#include "platform/kvxfileplacing.h"
#include "ui_kvxmainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

int compactionPause()
{
    return kvxHooks().compactionPause ? kvxHooks().compactionPause() : 5000;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The path with links and "." / ".." resolved as far as it exists.
QString resolvedPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return folder + QLatin1Char('/') + info.fileName();
}

// Size text of the compaction's report: a number and its unit, where one
// megabyte is 1,024,000 bytes.
struct SizeText
{
    qint64 number = 0;
    bool megabytes = false;
    QString text() const
    {
        return (megabytes ? QStringLiteral("%1 MB") : QStringLiteral("%1 KB")).arg(number);
    }
};

SizeText sizeText(qint64 bytes)
{
    SizeText size;
    size.number = bytes / 1024000;
    size.megabytes = size.number != 0;
    if (!size.megabytes)
        size.number = bytes / 1024;
    return size;
}

bool shrank(const SizeText &before, const SizeText &after)
{
    if (before.megabytes && !after.megabytes)
        return true;
    return before.megabytes == after.megabytes && after.number < before.number;
}

} // namespace

QString KVXMainWindow::compactionSizeText(qint64 bytes)
{
    return sizeText(bytes).text();
}

bool KVXMainWindow::compactionShrank(qint64 bytesBefore, qint64 bytesAfter)
{
    return shrank(sizeText(bytesBefore), sizeText(bytesAfter));
}

// --- master-data export ---------------------------------------------------------

bool KVXMainWindow::isExportTargetRefused(const QString &target) const
{
    const QString document = m_document->filepath();
    if (target == document)
        return true;
    const QString resolvedTarget = resolvedPath(target);
    const QString resolvedDocument = resolvedPath(document);
    if (resolvedTarget == resolvedDocument)
        return true;
    if (!m_document->filepath_working_copy().isEmpty()
        && resolvedTarget == resolvedPath(m_document->filepath_working_copy()))
        return true;
    // The document's working copy and its backups, the parked one too, belong
    // to the open document as well.
    return KVXDocument::sideFileNames(resolvedDocument).contains(resolvedTarget);
}

QString KVXMainWindow::exportedToPath(bool *found)
{
    return m_document->exportedToPath(found);
}

bool KVXMainWindow::exportMasterData(const QString &file, const QString &exportPath)
{
    const KVXError exported = writeMasterDataExportFile(m_document, file, exportPath);
    if (exported.isError()) {
        KVXMessage::showError(this, exported);
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Export-Datenbank konnte nicht erstellt werden!"));
        return false;
    }
    return true;
}

void KVXMainWindow::on_actionExportMasterData_triggered()
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    const QString path = m_document->filepath();
    if (!masterDataExportMayStart(path))
        return;
    bool exportedBefore = false;
    if (!masterDataExportConfirmed(&exportedBefore))
        return;
    const QString target = masterDataExportTarget();
    if (target.isEmpty())
        return;
    // The writer marks the predecessor unless it had been exported before.
    if (!placeFollowUpDocument(target, !exportedBefore))
        return;
    openFollowUpDocument(path, target);
}

// A read-only file cannot take the export's mark; a file of an older
// version is saved in the current format first, if the user agrees.
bool KVXMainWindow::masterDataExportMayStart(const QString &path)
{
    const QString title = tr("Stammdaten Export");
    if (!QFileInfo(path).isWritable()) {
        KVXMessage::warning(this, title,
                            tr("Der Stammdaten Export kann für dieses Dokument nicht durchgeführt "
                               "werden,\nda die Datei %1 schreibgeschützt ist.")
                                .arg(native(path)));
        return false;
    }
    if (!m_document->upgraded())
        return true;
    const QMessageBox::StandardButton answer = KVXMessage::warning(
        this, title,
        tr("Das Dokument wurde mit einer früheren Programmversion erstellt.\nUm den "
           "Stammdaten Export durchführen zu können, muss es jetzt im aktuellen Dateiformat "
           "gespeichert werden.\nSie können das Dokument dann nicht mehr mit füheren "
           "Programmversionen bearbeiten.\n\nVorgang fortsetzen?"),
        QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return false;
    m_document->setUpgraded(false);
    const KVXError saved = m_document->save();
    KVXMessage::showError(this, saved);
    if (saved.isOk())
        return true;
    m_document->setUpgraded(true);
    if (!saved.isRefused())
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!"));
    return false;
}

// An export done before and the save the export needs are both asked about.
bool KVXMainWindow::masterDataExportConfirmed(bool *exportedBefore)
{
    const QString firstFollowUp = exportedToPath(exportedBefore);
    if (*exportedBefore
        && KVXMessage::question(this, tr("Hinweis"),
                                tr("Die Stammdaten dieser Datei wurden bereits exportiert nach "
                                   "%0.\nExport der Stammdaten fortsetzen?")
                                    .arg(native(firstFollowUp)))
            != QMessageBox::Yes)
        return false;
    return !KVXDocumentModified::isModified()
        || KVXMessage::question(this, tr("Hinweis"),
                                tr("Die Datei wird vor dem Exportieren der Stammdaten "
                                   "gespeichert!\nExport der Stammdaten fortsetzen?"))
        == QMessageBox::Yes;
}

// The chosen path of the follow-up; empty when none was chosen or the
// choice was one of the open document's own files.
QString KVXMainWindow::masterDataExportTarget()
{
    const QString target = getSaveFileName(
        this, tr("Stammdaten Export"), QString(), tr("Werkjournal (*.wj2)"), nullptr,
        QFileDialog::Options(), FileDialogMasterDataExport, QStringLiteral("wj2"));
    if (target.isEmpty() || !isExportTargetRefused(target))
        return target;
    KVXMessage::critical(this, tr("Fehler"),
                         tr("Sie können nicht in die Originaldatei exportieren!"));
    return QString();
}

namespace {
// Copies the file into the save file opened here; false when either side
// fails, with nothing committed.
bool copyInto(const QString &from, KVXFilePlacing::SaveFile &out)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly) || !out.open())
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || !out.write(chunk))
            return false;
    }
    return true;
}
} // namespace

// The follow-up is written into a temporary file, copied beside the chosen
// file before the predecessor is saved, and renamed over it afterwards: a
// file already there is never deleted first, and a copy that cannot be
// written stops the export before the predecessor's file has changed. True
// when the follow-up is at its path and nothing is left behind.
bool KVXMainWindow::placeFollowUpDocument(const QString &target, bool markedNow)
{
    const QString temporary = m_document->getFreeTempFile(QString());
    if (!exportMasterData(temporary, target)) {
        QFile::remove(temporary);
        return false;
    }
    // Where the export stops, the mark goes back and nothing of it is left.
    const auto stop = [&](bool failed, bool wasSaved) {
        if (failed)
            KVXMessage::critical(this, tr("Fehler"),
                                 tr("Export-Datenbank konnte nicht erstellt werden!"));
        takeBackExportMark(markedNow, wasSaved);
        QFile::remove(temporary);
        return false;
    };
    // A link at the chosen name is replaced by the follow-up, never written
    // through.
    KVXFilePlacing::SaveFile out(target);
    if (!copyInto(temporary, out)) {
        out.cancel();
        return stop(true, false);
    }
    if (saveDocument(false, true) != DocumentResult::Done) {
        out.cancel();
        return stop(false, false);
    }
    if (!out.commit())
        return stop(true, true);
    return QFile::remove(temporary);
}

// The predecessor's mark is taken back when the follow-up never reached its
// path; once saved with the mark, the predecessor is saved again without.
void KVXMainWindow::takeBackExportMark(bool markedNow, bool wasSaved)
{
    if (!markedNow || !documentIsOpen())
        return;
    m_document->forgetExportedTo();
    if (!wasSaved)
        return;
    const KVXError saved = m_document->save();
    KVXMessage::showError(this, saved);
    if (saved.isError())
        markDocumentModified();
}

// The follow-up replaces the predecessor in the window, and takes over its
// Dropbox synchronisation if the user wants it to.
void KVXMainWindow::openFollowUpDocument(const QString &path, const QString &target)
{
    const bool moveSync = isSyncFile(path)
        && KVXMessage::question(
               this, tr("Dropbox Synchronisation"),
               tr("Für die Datei\n%1\nist die Dropbox Synchronisation eingeschaltet.\n\n"
                  "Dropbox Synchronisation jetzt ausschalten und für Datei \n%2\n"
                  "einschalten?")
                   .arg(native(path), native(target)))
            == QMessageBox::Yes;
    if (moveSync)
        stopDropboxSync();
    closeDocument(false);
    openDocument(target, true, true);
    if (moveSync) {
        startDropboxSync();
        m_ui->actionStartDropboxSync->setEnabled(false);
        m_ui->actionStopDropboxSync->setEnabled(true);
    }
}

// --- compaction -------------------------------------------------------------------

bool KVXMainWindow::deleteUnreferencedImages()
{
    const KVXError cleaned = m_document->deleteUnreferencedImages();
    KVXMessage::showError(this, cleaned);
    return cleaned.isOk();
}

void KVXMainWindow::on_actionCompactDB_triggered()
{
    if (!documentIsOpen() || !compactionConfirmed())
        return;
    // Shown while the work runs and ended with it however it ends; it
    // takes no answer.
    std::optional<KVXMessage::Busy> busy;
    if (!startCompaction(busy))
        return;
    const SizeText before = sizeText(QFileInfo(m_document->filepath()).size());
    if (!compactDocumentFile(*busy))
        return;
    const SizeText after = sizeText(QFileInfo(m_document->filepath()).size());
    KVXMessage::information(this, tr("Datenbank bereinigen"),
                            shrank(before, after)
                                ? tr("Die Datenbank wurde erfolgreich bereinigt.\nDie Dateigröße "
                                     "wurde von %1 auf %2 reduziert.")
                                      .arg(before.text(), after.text())
                                : tr("Die Datenbank wurde erfolgreich bereinigt.\n"));
}

// Changes are saved first, if the user agrees; the busy notice begins once
// nothing is asked any more.
bool KVXMainWindow::startCompaction(std::optional<KVXMessage::Busy> &busy)
{
    if (!KVXDocumentModified::isModified()) {
        busy.emplace(m_documentUser, compactionNotice(false));
        sleep(compactionPause());
        return true;
    }
    if (!compactionSaveConfirmed())
        return false;
    busy.emplace(m_documentUser, compactionNotice(true));
    sleep(compactionPause());
    return saveBeforeCompaction();
}

// A document never saved has no file to compact into (the save at the end
// would fail only after the pictures were already removed); any other
// is compacted when the user agrees.
bool KVXMainWindow::compactionConfirmed()
{
    const QString title = tr("Datenbank bereinigen");
    if (documentIsNew()) {
        KVXMessage::information(this, title,
                                tr("Das Dokument wurde noch nicht gespeichert.\nBitte speichern "
                                   "Sie es zuerst unter einem Dateinamen; danach kann die "
                                   "Datenbank bereinigt werden."));
        return false;
    }
    KVXMessage::Request ask;
    ask.icon = QMessageBox::Information;
    ask.title = title;
    ask.text = tr(" Verringern der Datenbankgröße durch Bereinigung der Datenbank\n\n"
                  "Bestimmte Datenbankvorgänge, wie z.B. das Löschen von Daten, führen zur "
                  "Fragmentierung der Datenbank-Datei.\nDurch das Bereinigen der Datenbank "
                  "werden die Tabellendaten zusammenhängend angeordnet und die "
                  "Datenbankdatei-Struktur wird neu organisiert.\nDieser Vorgang kann, "
                  "insbesondere nach dem Löschen von Fotos, zu einer z.T. erheblichen "
                  "Reduzierung der Dateigröße führen.\n");
    ask.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    ask.buttonTexts = { { QMessageBox::Ok, tr("Datenbank bereinigen") },
                        { QMessageBox::Cancel, tr("Abbrechen") } };
    return KVXMessage::show(this, ask) == QMessageBox::Ok;
}

bool KVXMainWindow::compactionSaveConfirmed()
{
    KVXMessage::Request ask;
    ask.icon = QMessageBox::Question;
    ask.title = tr("Datenbank bereinigen");
    ask.text = tr("Das Dokument wurde geändert.\nVor dem Bereinigen der Datenbank werden die "
                  "Änderungen gespeichert.\n");
    ask.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    ask.buttonTexts = { { QMessageBox::Ok, tr("Speichern und Bereinigen der Datenbank") },
                        { QMessageBox::Cancel, tr("Abbrechen") } };
    return KVXMessage::show(this, ask) == QMessageBox::Ok;
}

KVXMessage::BusyNotice KVXMainWindow::compactionNotice(bool modified)
{
    // The two wordings differ by the full stop after "dauern" too.
    return KVXMessage::BusyNotice(
        tr("Datenbank bereinigen"),
        modified ? tr("Die Datenbank wird jetzt bereinigt.\nDieser Vorgang kann für größere "
                      "Datenbanken einige Minuten dauern\n\nUnterbrechen Sie diesen Vorgang "
                      "nicht und schalten Sie den Computer nicht aus.\n")
                 : tr("Die Datenbank wird jetzt bereinigt.\nDieser Vorgang kann für größere "
                      "Datenbanken mehrere Minuten dauern.\n\nUnterbrechen Sie diesen "
                      "Vorgang nicht und schalten Sie den Computer nicht aus.\n"));
}

// The editor's pending input goes into the document, and the document into
// its file, before the file is compacted.
bool KVXMainWindow::saveBeforeCompaction()
{
    if (!leaveRow())
        return false;
    const KVXError saved = m_document->save();
    KVXMessage::showError(this, saved);
    if (saved.isError()) {
        if (!saved.isRefused())
            KVXMessage::critical(this, tr("Datenbank bereinigen"),
                                 tr("Beim Speichern des Dokuments ist ein Fehler "
                                    "aufgetreten!\nDie Datenbank konnte nicht bereinigt "
                                    "werden.\n"));
        return false;
    }
    clearDocumentModified();
    return true;
}

// The pictures nothing refers to go, the file is rebuilt and saved; the
// busy notice ends before whatever is said at the end.
bool KVXMainWindow::compactDocumentFile(KVXMessage::Busy &busy)
{
    const QString title = tr("Datenbank bereinigen");
    const QString sqlFailed = tr("Aufgrund eines SQL-Fehlers konnte die Datenbank nicht "
                                 "bereinigt werden.");
    if (!deleteUnreferencedImages()) {
        busy.release();
        KVXMessage::critical(this, title, sqlFailed);
        return false;
    }
    const KVXError vacuumError = m_document->vacuum();
    if (vacuumError.isError()) {
        busy.release();
        KVXMessage::showError(nullptr, vacuumError);
        KVXMessage::critical(this, title, sqlFailed);
        return false;
    }
    const KVXError saved = m_document->save();
    KVXMessage::showError(this, saved);
    busy.release();
    if (saved.isError()) {
        if (!saved.isRefused())
            KVXMessage::critical(this, title,
                                 tr("Beim Speichern der bereinigten Datenbank ist ein Fehler "
                                    "aufgetreten!"));
        return false;
    }
    return true;
}
