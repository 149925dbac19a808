#include "mainwindow/kvxmainwindowstandins.h"

#include "core/kvxlanguage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"

#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

// --- report editor -------------------------------------------------------

KVXEntryStandIn::KVXEntryStandIn(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
}

int KVXEntryStandIn::rowCount() const
{
    if (!m_document || !m_document->state_valid() || !m_document->modelEntryAll())
        return 0;
    return m_document->modelEntryAll()->rowCount();
}

void KVXEntryStandIn::moveTo(int row)
{
    m_row = (row >= 0 && row < rowCount()) ? row : -1;
    m_label->setText(m_row < 0 ? QString()
                               : tr("Bautagesbericht %1").arg(m_document->entryNumberText(m_row)));
    emit currentRowChanged(m_row);
}

bool KVXEntryStandIn::hasPrevious() const
{
    return m_row > 0;
}

bool KVXEntryStandIn::hasNext() const
{
    return m_row >= 0 && m_row < rowCount() - 1;
}

bool KVXEntryStandIn::actionGotoNumber(const QString &number)
{
    calls << QStringLiteral("gotoNumber ") + number;
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (m_document->entryNumberText(row) == number) {
            moveTo(row);
            return true;
        }
    }
    return false;
}

bool KVXEntryStandIn::actionGotoDate(const QDate &date)
{
    calls << QStringLiteral("gotoDate ") + date.toString(Qt::ISODate);
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant value = m_document->modelEntryAll()->fieldData(row, "inspection_date");
        if (value.toDate() == date) {
            moveTo(row);
            return true;
        }
    }
    return false;
}

void KVXEntryStandIn::actionGoto(int row, int tab)
{
    calls << QStringLiteral("goto %1 %2").arg(row).arg(tab);
    moveTo(row);
}

void KVXEntryStandIn::slotDocumentOpened(KVXDocument *document)
{
    m_document = document;
    moveTo(rowCount() > 0 ? 0 : -1);
}

void KVXEntryStandIn::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
    m_row = -1;
    m_label->clear();
}

void KVXEntryStandIn::slot_rehighlight()
{
    calls << QStringLiteral("rehighlight");
}

void KVXEntryStandIn::actionAskForSubmit()
{
    calls << QStringLiteral("submit");
}

void KVXEntryStandIn::actionNew()
{
    calls << QStringLiteral("new");
}

void KVXEntryStandIn::actionInsert()
{
    calls << QStringLiteral("insert");
}

void KVXEntryStandIn::actionCopy()
{
    calls << QStringLiteral("copy");
}

void KVXEntryStandIn::actionDelete()
{
    calls << QStringLiteral("delete");
}

void KVXEntryStandIn::actionAlterNumber()
{
    calls << QStringLiteral("alterNumber");
}

void KVXEntryStandIn::actionToFirst()
{
    calls << QStringLiteral("first");
    moveTo(0);
}

void KVXEntryStandIn::actionToPrevious()
{
    calls << QStringLiteral("previous");
    moveTo(qMax(0, m_row - 1));
}

void KVXEntryStandIn::actionToNext()
{
    calls << QStringLiteral("next");
    moveTo(qMin(rowCount() - 1, m_row + 1));
}

void KVXEntryStandIn::actionToLast()
{
    calls << QStringLiteral("last");
    moveTo(rowCount() - 1);
}

// --- docks and dialogs -----------------------------------------------------

KVXPrintPreviewStandIn::KVXPrintPreviewStandIn(QWidget *parent)
    : QWidget(parent)
{
}

KVXMailDialogStandIn::KVXMailDialogStandIn(QWidget *parent)
    : QDialog(parent)
{
}

void KVXMailDialogStandIn::slotDocumentOpened(KVXDocument *document)
{
    Q_UNUSED(document)
}

void KVXMailDialogStandIn::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
}

int KVXMailDialogStandIn::exec()
{
    ++execCount;
    return QDialog::Rejected;
}
