#include "widgets/cwjcompanycombobox.h"

#include "core/companyoutputformat.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/kvxcompanydialog.h"

#include <QApplication>
#include <QDebug>
#include <QMouseEvent>

namespace {
const QString Separator = QStringLiteral(" ");
}

CWjCompanyComboBox::CWjCompanyComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void CWjCompanyComboBox::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    // A picker cell editor opens with its list unfolded.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(this, &press);
}

void CWjCompanyComboBox::slot_selectedCompanyChanged(int index)
{
    if (index != 0) {
        markDocumentModified();
        return;
    }
    createEntry(Firms);
}

void CWjCompanyComboBox::slot_selectedPersonChanged(int index)
{
    if (index != 0) {
        markDocumentModified();
        return;
    }
    createEntry(Persons);
}

void CWjCompanyComboBox::slot_selectedEntryChanged(int index)
{
    if (index != 0) {
        markDocumentModified();
        return;
    }
    createEntry(ByCategory);
}

void CWjCompanyComboBox::createEntry(Target target)
{
    if (!m_document)
        return;
    const int mode = target == Firms ? KVXCompanyDialog::FirmOnly
        : target == Persons          ? KVXCompanyDialog::PersonOnly
                                     : KVXCompanyDialog::PersonOrFirm;
    auto *dialog = new KVXCompanyDialog(mode, this);
    if (dialog->exec() == QDialog::Accepted) {
        const QString c = dialog->company();
        const QString n = dialog->name();
        const QString t = dialog->type();
        if (target == Firms) {
            const QString text = m_kind == 2 ? companyOutputFormat1(c, n, t, Separator)
                                             : companyOutputFormat2(c, n, t, Separator);
            addItem(text, -1);
            setCurrentIndex(count() - 1);
            storeFirm(count() - 1, c, n, t);
        } else if (target == Persons) {
            addItem(companyOutputFormat2(c, n, t, Separator), -1);
            setCurrentIndex(count() - 1);
            storePerson(count() - 1, c, n, t);
        } else if (dialog->category() == 1) {
            insertItem(1, companyOutputFormat2(c, n, t, Separator), -1);
            setCurrentIndex(1);
            storePerson(1, c, n, t);
        } else if (dialog->category() == 2) {
            addItem(companyOutputFormat2(c, n, t, Separator), -1);
            setCurrentIndex(count() - 1);
            storeFirm(count() - 1, c, n, t);
        }
    } else {
        setEditable(true);
        clearEditText();
        emit clear();
        setEditable(false);
    }
    delete dialog;
    markDocumentModified();
}

bool CWjCompanyComboBox::storePerson(int entryIndex, const QString &company, const QString &name,
                                     const QString &type)
{
    KVXSqlTableModel *model = m_document->modelCompany1();
    const KVXResult<int> added = m_document->appendCompany1(type);
    if (!model || added.isError()) {
        dropEntry(entryIndex, added.error());
        return false;
    }
    const int row = added.value();
    // The id is handed out with the new row; after the store the list may be
    // sorted (by the project data dialog, say), and the row number then
    // names another company.
    const QVariant id = model->fieldData(row, QStringLiteral("id"));
    const bool stored = model->setFieldData(row, QStringLiteral("lastname"), name)
        && model->setFieldData(row, QStringLiteral("company"), company) && model->submitAll();
    if (!stored || !id.isValid() || id.isNull()) {
        if (!stored)
            model->revertRow(row);
        dropEntry(entryIndex);
        return false;
    }
    setItemData(entryIndex, id.toInt(), Qt::UserRole);
    return true;
}

bool CWjCompanyComboBox::storeFirm(int entryIndex, const QString &company, const QString &name,
                                   const QString &type)
{
    KVXSqlTableModel *model = m_document->modelCompany2();
    const KVXResult<int> added = m_document->appendCompany2();
    if (!model || added.isError()) {
        dropEntry(entryIndex, added.error());
        return false;
    }
    const int row = added.value();
    // Read before the store, as for a person.
    const QVariant id = model->fieldData(row, QStringLiteral("id"));
    const bool stored = model->setFieldData(row, QStringLiteral("lastname"), name)
        && model->setFieldData(row, QStringLiteral("company"), company)
        && model->setFieldData(row, QStringLiteral("type"), type) && model->submitAll();
    if (!stored || !id.isValid() || id.isNull()) {
        if (!stored)
            model->revertRow(row);
        dropEntry(entryIndex);
        return false;
    }
    setItemData(entryIndex, id.toInt(), Qt::UserRole);
    return true;
}

void CWjCompanyComboBox::dropEntry(int entryIndex, const KVXError &why)
{
    // Without a stored company the cell must not take a made-up id.
    removeItem(entryIndex);
    setCurrentIndex(0);
    QString text = tr("Der neue Eintrag konnte nicht gespeichert werden.");
    if (why.isError() && !why.fullText().isEmpty())
        text += QStringLiteral("\n\n") + why.fullText();
    KVXMessage::critical(nullptr, tr("Fehler"), text);
}
