/*
 * Lists the files the main window names as synchronised and opens the chosen one. A double-click
 * and the open button both end in openPath, which hands the path to the main window and closes the
 * dialog unless the opening was cancelled. setMainWindow has to be called before the dialog is
 * shown: without a main window the list stays empty and opening does nothing.
 */
#include "mainwindow/kvxsynclistdialog.h"

#include "core/kvxmessage.h"
#include "mainwindow/kvxmainwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// The flags ask for a title bar and system menu only, not for a close or help button.
KVXSyncListDialog::KVXSyncListDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setWindowTitle(tr("Dropbox Synchronisation"));

    m_cancelButton = new QPushButton(tr("Abbrechen"), this);
    m_openButton = new QPushButton(tr("Datei öffnen"), this);
    m_topLabel = new QLabel(
        tr("Für folgende Dateien ist die Synchronisation über Dropbox eingeschaltet:\n"), this);
    m_bottomLabel = new QLabel(tr("Doppelklick auf einen Dateinamen öffnet die Datei.\n"), this);
    // Paths come from the file system: never let a name be read as markup.
    m_topLabel->setTextFormat(Qt::PlainText);
    m_bottomLabel->setTextFormat(Qt::PlainText);
    m_list = new QListWidget(this);

    auto *column = new QVBoxLayout(this);
    column->addWidget(m_topLabel);
    column->addStretch();
    auto *listRow = new QVBoxLayout;
    listRow->setSpacing(0);
    listRow->addWidget(m_list);
    column->addLayout(listRow);
    column->addStretch();
    column->addWidget(m_bottomLabel);
    column->addStretch();
    auto *buttonRow = new QHBoxLayout;
    // Stretches before, between and after the buttons share the spare width equally.
    buttonRow->addStretch();
    buttonRow->addWidget(m_openButton);
    buttonRow->addStretch();
    buttonRow->addWidget(m_cancelButton);
    buttonRow->addStretch();
    column->addLayout(buttonRow);

    connect(m_cancelButton, &QPushButton::clicked, this, &KVXSyncListDialog::cancelClicked);
    connect(m_openButton, &QPushButton::clicked, this, &KVXSyncListDialog::openFileClicked);
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            &KVXSyncListDialog::SyncFileDoubleClicked);
}

void KVXSyncListDialog::setMainWindow(KVXMainWindow *mainWindow)
{
    // Only kept, never deleted here; the main window must outlive its use by the dialog.
    m_mainWindow = mainWindow;
}

void KVXSyncListDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Filled on showing, as the constructor does not yet know the main window.
    fillFileList();
}

void KVXSyncListDialog::fillFileList()
{
    if (!m_mainWindow)
        return;
    // QListWidgetItem shows its text as it is, never as markup.
    for (const QString &path : m_mainWindow->syncFilePaths())
        m_list->addItem(path);
}

void KVXSyncListDialog::cancelClicked()
{
    reject();
}

void KVXSyncListDialog::openFileClicked()
{
    if (!m_mainWindow)
        return;
    QListWidgetItem *item = m_list->currentItem();
    // An item can be current without being selected, so both are tested before its path is used.
    if (item && item->isSelected()) {
        openPath(item->text());
        return;
    }
    KVXMessage::warning(this, tr("Dropbox Synchronisation"),
                        tr("Bitte wählen Sie zunächst eine Datei aus."));
}

void KVXSyncListDialog::SyncFileDoubleClicked(QListWidgetItem *item)
{
    if (!item || !m_mainWindow)
        return;
    // The item's text is the unaltered path, so it can be opened as it stands.
    openPath(item->text());
}

void KVXSyncListDialog::openPath(const QString &path)
{
    const KVXMainWindow::DocumentResult result = m_mainWindow->openDocument(path, true, false);
    // The dialog stays open, so the user can pick another file.
    if (result == KVXMainWindow::DocumentResult::Cancelled)
        return;
    // A failed opening is followed by a new document, and the dialog then closes as after a
    // success.
    if (result == KVXMainWindow::DocumentResult::Failed)
        m_mainWindow->newDocument();
    accept();
}
