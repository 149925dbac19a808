#include "mainwindow/kvxmainwindowstandins.h"

#include "core/kvxlanguage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"

#include <QLabel>
#include <QListView>
#include <QSettings>
#include <QTextCharFormat>
#include <QVBoxLayout>

// --- report list -----------------------------------------------------------

KVXEntryListStandIn::KVXEntryListStandIn(QWidget *parent)
    : QWidget(parent)
    , m_view(new QListView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_view, &QListView::activated, this,
            [this](const QModelIndex &index) { emit doEntryAllDisplay(index.row()); });
}

void KVXEntryListStandIn::slot_entryWidget_currentRowChanged(int row)
{
    if (!m_document || !m_view->model())
        return;
    m_view->setCurrentIndex(m_view->model()->index(row, m_view->modelColumn()));
    if (row < 0)
        return;
    if (m_document->modelEntryAll()->fieldData(row, "locked").toBool())
        emit rowChangedToLockedEntry();
    else
        emit rowChangedToUnlockedEntry();
}

void KVXEntryListStandIn::slotDocumentOpened(KVXDocument *document)
{
    m_document = document;
    KVXAllEntryTableModel *model = document->modelEntryAll();
    m_view->setModel(model);
    if (model)
        m_view->setModelColumn(model->fieldIndex(QStringLiteral("number")));
}

void KVXEntryListStandIn::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
    m_view->setModel(nullptr);
    m_document = nullptr;
}

// --- date search -----------------------------------------------------------

KVXEntryDateStandIn::KVXEntryDateStandIn(QWidget *parent)
    : QCalendarWidget(parent)
{
    connect(this, &QCalendarWidget::clicked, this, [this](const QDate &date) {
        bool found = false;
        emit dateSelected(date, found);
    });
}

void KVXEntryDateStandIn::slot_dateSelected(const QDate &date)
{
    setSelectedDate(date);
}

void KVXEntryDateStandIn::setAvailableDates(const QList<QDate> &dates)
{
    QTextCharFormat plain;
    for (const QDate &date : qAsConst(m_dates))
        setDateTextFormat(date, plain);
    m_dates = dates;
    QTextCharFormat marked;
    marked.setFontWeight(QFont::Bold);
    for (const QDate &date : qAsConst(m_dates))
        setDateTextFormat(date, marked);
}

// --- docks and dialogs -----------------------------------------------------

KVXPrintPreviewStandIn::KVXPrintPreviewStandIn(QWidget *parent)
    : QWidget(parent)
{
}

KVXSearchStandIn::KVXSearchStandIn(QWidget *parent)
    : QWidget(parent)
{
}

void KVXSearchStandIn::slotDocumentOpened(KVXDocument *document)
{
    Q_UNUSED(document)
}

void KVXSearchStandIn::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
}

KVXImageManagerStandIn::KVXImageManagerStandIn(int category, QWidget *parent)
    : QDialog(parent)
    , m_category(category)
{
}

void KVXImageManagerStandIn::setSelectedRow(int row)
{
    m_selectedRow = row;
    m_dropHint = false;
}

void KVXImageManagerStandIn::showDropHint()
{
    m_selectedRow = -1;
    m_dropHint = true;
}

void KVXImageManagerStandIn::slot_entryWidget_currentRowChanged(int row)
{
    Q_UNUSED(row)
}

void KVXImageManagerStandIn::slotDocumentOpened(KVXDocument *document)
{
    Q_UNUSED(document)
}

void KVXImageManagerStandIn::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
}

KVXProjectDataStandIn::KVXProjectDataStandIn(QWidget *parent)
    : QDialog(parent)
{
}

void KVXProjectDataStandIn::slotDocumentOpened(KVXDocument *document)
{
    Q_UNUSED(document)
}

void KVXProjectDataStandIn::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
}

void KVXProjectDataStandIn::slot_rehighlight() { }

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

int KVXImageManagerStandIn::exec()
{
    ++execCount;
    return QDialog::Rejected;
}

int KVXProjectDataStandIn::exec()
{
    ++execCount;
    return QDialog::Rejected;
}

int KVXMailDialogStandIn::exec()
{
    ++execCount;
    return QDialog::Rejected;
}
