// The report operations of the editor: new, insert with a chosen number,
// copy, renumber and delete. Each ends on the resulting report, found by its
// id: the list may be sorted by anything, so neither the first nor the last
// row is known to be the new report.

#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjevent.h"
#include "core/wjeventscontroller.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentryinsertdialog.h"
#include "editor/kvxentrynumberdialog.h"
#include "editor/kvxentrywidget.h"

QString KVXEntryWidget::chosenNumberText(const QString &number, char letter) const
{
    QString text = number;
    // Without a report the document has no number width yet; the first
    // report sets it, and every appended report is padded to three digits.
    if (rowCountAll() == 0)
        text = text.rightJustified(3, QLatin1Char('0'));
    if (letter != 0)
        text += QLatin1Char(letter);
    return text;
}

bool KVXEntryWidget::numberClashes(const QString &numberText, int skipRow)
{
    const int count = rowCountAll();
    for (int row = 0; row < count; ++row) {
        if (row != skipRow && m_document->entryNumberText(row) == numberText) {
            KVXMessage::critical(this, tr("Fehler"),
                                 tr("Die Nummer %1 ist bereits vergeben!").arg(numberText));
            return true;
        }
    }
    return false;
}

bool KVXEntryWidget::predecessorAllows(const QString &numberText, QWidget *parent)
{
    KVXSqlTableModel *external = m_document->modelExternalEntryNumber();
    if (!external)
        return true;
    const int count = external->rowCount(QModelIndex(), true);
    for (int row = 0; row < count; ++row) {
        if (m_document->externalNumberText(row) != numberText)
            continue;
        const QString path = external->fieldData(row, QStringLiteral("filepath")).toString();
        return KVXMessage::question(parent, tr("Warnung"),
                                    tr("Die Nummer %1 ist bereits in der Vorgänger-Datei %2 "
                                       "vergeben!\nNummer trotzdem vergeben?")
                                        .arg(numberText, path),
                                    QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    }
    return true;
}

void KVXEntryWidget::actionNew()
{
    if (!m_document || !m_mapper || !mayLeaveReport())
        return;
    if (m_currentRow >= 0)
        actionRevert();
    KVXSqlTableModel *all = m_document->modelEntryAll();
    const KVXResult<int> appended = m_document->appendEntry();
    if (appended.isError()) {
        KVXMessage::showError(this, appended.error());
        return;
    }
    if (!all->submitAll())
        reportStoreFailure(all);
    // Ids only grow: the newest report has the largest.
    const int id = m_document->maxEntryId();
    markDocumentModified();
    gotoAndSelect(all->rowById(id));
}

void KVXEntryWidget::actionCopy()
{
    if (!m_document || !m_mapper || m_currentRow < 0 || !mayLeaveReport())
        return;
    actionRevert();
    const KVXResult<int> copied = m_document->copyEntry(m_currentRow);
    if (copied.isError()) {
        KVXMessage::showError(this, copied.error());
        return;
    }
    // The copy re-reads the model, so its row is stale; ids only grow.
    const int id = m_document->maxEntryId();
    markDocumentModified();
    gotoAndSelect(m_document->modelEntryAll()->rowById(id));
}

void KVXEntryWidget::actionDelete()
{
    if (!m_document || !m_mapper || m_currentRow < 0)
        return;
    KVXSqlTableModel *all = m_document->modelEntryAll();
    if (all->fieldData(m_currentRow, QStringLiteral("locked")).toBool()) {
        KVXMessage::information(this, tr("Bericht löschen"),
                                tr("Sie können einen abgeschlossenen Bericht nicht löschen!"));
        return;
    }
    // The question names the report: a list re-sorted by a store must not
    // leave the user guessing which one goes.
    if (KVXMessage::question(this, tr("Bericht löschen"),
                             tr("Möchten Sie den Bericht %1 wirklich löschen?")
                                 .arg(m_document->entryNumberText(m_currentRow)),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (!mayLeaveReport())
        return;
    actionRevert();
    const int row = m_currentRow;
    // The report's models go with it: the editor lets go of them first.
    actionToInvalid();
    if (!m_document->deleteEntry(row)) {
        KVXMessage::critical(this, tr("Bericht löschen"),
                             tr("Der Bericht konnte nicht gelöscht werden."));
        gotoAndSelect(row < rowCountAll() ? row : -1);
        return;
    }
    markDocumentModified();
    const int count = rowCountAll();
    if (count < 1) {
        actionToInvalid();
        return;
    }
    gotoAndSelect(qMin(row, count - 1));
}

void KVXEntryWidget::actionAlterNumber()
{
    if (!m_document || !m_mapper || m_currentRow < 0)
        return;
    KVXSqlTableModel *all = m_document->modelEntryAll();
    if (all->fieldData(m_currentRow, QStringLiteral("locked")).toBool())
        return;
    if (!actionAskForSubmit())
        return;

    KVXEntryNumberDialog dialog(m_document, this);
    dialog.setNumber(m_document->entryNumberText(m_currentRow));
    dialog.setLetter(m_document->entryNumberLetter(m_currentRow).toLatin1());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString chosen = chosenNumberText(dialog.number(), dialog.letter());
    if (numberClashes(chosen, m_currentRow) || !predecessorAllows(chosen, this))
        return;

    const int id = m_currentId;
    const int failures = m_document->renumberEntry(m_currentRow, chosen);
    if (!reportNumberStore(failures))
        return;
    gotoAndSelect(all->rowById(id));
}

// After a chosen number was stored: false when the report keeps it pending.
bool KVXEntryWidget::reportNumberStore(int failures)
{
    if (failures & KVXDocument::ProjectRowNotStored)
        reportStoreFailure(m_document->modelKvx());
    if (failures & KVXDocument::ReportsNotStored) {
        reportStoreFailure(m_document->modelEntryAll());
        m_submitFailed = true;
        m_dirty = true;
        return false;
    }
    m_dirty = false;
    return true;
}

void KVXEntryWidget::actionInsert()
{
    if (!m_document || !m_mapper)
        return;
    KVXEntryInsertDialog dialog(m_document, this);
    if (m_currentRow >= 0) {
        dialog.setNumber(m_document->entryNumberText(m_currentRow));
        dialog.setLetter(m_document->entryNumberLetter(m_currentRow).toLatin1());
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString chosen = chosenNumberText(dialog.number(), dialog.letter());
    if (numberClashes(chosen, -1) || !predecessorAllows(chosen, nullptr))
        return;
    if (!mayLeaveReport())
        return;
    if (m_currentRow >= 0)
        actionRevert();

    KVXSqlTableModel *all = m_document->modelEntryAll();
    int failures = 0;
    // The editor shows the new report before its number is set, so that a
    // number that cannot be stored stays pending on the report it belongs to.
    const KVXResult<int> inserted
        = m_document->insertEntry(chosen, &failures, [this](int row) { gotoAndSelect(row); });
    if (inserted.isError()) {
        KVXMessage::showError(this, inserted.error());
        return;
    }
    const int id = inserted.value();
    markDocumentModified();
    if (failures & KVXDocument::NewReportNotStored)
        reportStoreFailure(all);
    if (all->rowById(id) < 0 || !reportNumberStore(failures))
        return;
    gotoAndSelect(all->rowById(id));
}
