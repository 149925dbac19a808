// The settings exchange dialog: which of saving, loading and restoring the
// user chose, the question before a load and the choice of the file. The
// file itself is written by the writer beside this file and read by
// KVXSettingsFileReader.
#include "exchange/kvxexchangesettingsdialog.h"

#include "core/completerstore.h"
#include "core/cwjsettings.h"
#include "core/kvxchangedflag.h"
#include "core/kvxerror.h"
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "core/kvxsettingsfileformat.h"
#include "document/kvxdocument.h"
#include "exchange/kvxsettingsfilereader.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Shared by the save and the open dialog, so both list the same files. The save passes the suffix
// "sxf" separately, so a change of the extension has to be made in both places.
const QString FileFilter = QStringLiteral("Settings Exchange Files (*.sxf)");

} // namespace

// Naming the window hints one by one replaces the set Qt would pick for a dialog, so no context
// help button appears.
KVXExchangeSettingsDialog::KVXExchangeSettingsDialog(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Einstellungen speichern/laden"));

    auto *cancel = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-cancel.png")),
        tr("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *ok = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png")), tr("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    m_save = new QRadioButton(tr("Einstellungen speichern"), this);
    m_load = new QRadioButton(tr("Einstellungen laden"), this);
    m_restore
        = new QRadioButton(tr("automatische Sicherung der Einstellungen wiederherstellen"), this);
    // Radio buttons with the same parent exclude each other in Qt, so with one checked from the
    // start accept_clicked finds one choice to act on.
    m_save->setChecked(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_save);
    layout->addWidget(m_load);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(m_restore);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // OK does not go straight to accept, because the chosen action can still be cancelled or fail.
    connect(ok, &QPushButton::clicked, this, &KVXExchangeSettingsDialog::accept_clicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs the chosen action and closes the dialog only when it returns true. After a cancelled file
// choice, a declined question or a refused file the dialog stays open with the choice unchanged.
void KVXExchangeSettingsDialog::accept_clicked()
{
    bool done = false;
    if (m_save->isChecked())
        done = saveSettingsFile();
    else if (m_load->isChecked())
        done = readSettingsFile(false);
    else if (m_restore->isChecked())
        done = readSettingsFile(true);
    if (done)
        accept();
}

bool KVXExchangeSettingsDialog::saveSettingsFile()
{
    const QString path = KVXFileDialog::getSaveFileName(
        this, tr("Einstellungen speichern"), QCoreApplication::applicationDirPath(), FileFilter,
        QStringLiteral("sxf"), QFileDialog::Options());
    // Cancelling ends here without a message; writeSettingsFile would report an empty path as an
    // error.
    if (path.isEmpty())
        return false;
    const KVXError written = writeSettingsFile(path);
    // Values left out also come back as an error, so the dialog then stays open although the file
    // has been written.
    if (written.isOk())
        return true;
    // The user would otherwise not learn why the dialog stayed open.
    KVXMessage::showError(this, written);
    return false;
}

// The flag belongs to KVXChangedFlag, so the caller must not delete it.
KVXChangedFlag *KVXExchangeSettingsDialog::companyColumnWidthsImported()
{
    return KVXChangedFlag::owned(KVXChangedFlag::Owned::CompanyColumnWidthsImported);
}

void KVXExchangeSettingsDialog::clearCompleterTexts(int language)
{
    CWjSettings settings;
    removeCompleterLists(settings, language);
}

// Walks the same language codes as the writer's suggestion section, so it covers each language the
// file can carry.
void KVXExchangeSettingsDialog::clearAllCompleterTexts()
{
    for (int language : KVXSettingsFileFormat::languageCodes())
        clearCompleterTexts(language);
}

bool KVXExchangeSettingsDialog::readSettingsFile(bool restore)
{
    // Asked before a restore as well as a load. Cancel is the default button, so a hasty Enter
    // overwrites nothing.
    if (KVXMessage::question(this, tr("Einstellungen laden"),
                             tr("Vorhandene Einstellungen werden überschrieben und gehen "
                                "verloren.\nMöchten Sie dennoch Einstellungen laden?"),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Ok)
        return false;

    QString start = QCoreApplication::applicationDirPath();
    if (restore) {
        start = KVXDocument::settingsBackupFolder();
        // Checked before the file dialog opens, so the user is not sent to pick from a folder
        // without backups.
        if (!KVXDocument::hasSettingsBackups()) {
            KVXMessage::critical(this, tr("Fehler"),
                                 tr("Es existieren keine gespeicherten Einstellungen."));
            return false;
        }
    }
    const QString path = KVXFileDialog::getOpenFileName(
        this, tr("Einstellungen laden"), start, FileFilter, nullptr, QFileDialog::Options());
    if (path.isEmpty())
        return false;
    // The mode follows the user's choice, not the folder: a file picked elsewhere after choosing
    // restore is still read as a restore.
    return readSettingsFrom(path, restore);
}

bool KVXExchangeSettingsDialog::readSettingsFrom(const QString &path, bool restore)
{
    KVXSettingsFileReader reader;
    const KVXError refusal = reader.read(path, restore);
    if (refusal.isError()) {
        KVXMessage::showError(this, refusal);
        return false;
    }
    // Asked of the same reader after its read. What was left out does not undo the load, so the
    // result stays true and the dialog closes.
    KVXMessage::showError(this, reader.leftOut());
    return true;
}
