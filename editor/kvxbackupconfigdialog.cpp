/*
 * Lets the user edit one stored number, the count of backup files, in a spin box. The constructor
 * only puts the default there; showEvent replaces it with the stored count, so an edit that was
 * cancelled is gone at the next opening. The default button changes just the box, and nothing is
 * written to QSettings before save_clicked, which OK triggers.
 */
#include "editor/kvxbackupconfigdialog.h"

#include "core/cwjconfig.h"
#include "core/kvxnumberinput.h"
#include "core/kvxsettingsfileformat.h"
#include "core/wjconstants.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

namespace {
// The one default of the setting, which the save also keeps.
int defaultCount()
{
    return CWjBackups::DefaultCount;
}
} // namespace

KVXBackupConfigDialog::KVXBackupConfigDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setWindowTitle(tr("Datensicherung Backups"));

    m_okButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png")), tr("OK"), this);
    m_cancelButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-cancel.png")),
        tr("Abbrechen"), this);
    m_defaultButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-standardeinstellungen.png")),
        tr("Standardeinstellung"), this);

    m_spinBox = new KVXSpinBox(this);
    // The limits come from the same key that save_clicked writes. They are set before the value,
    // because a spin box clamps a value to the range it has at that moment.
    const KVXRange range = KVXSettingsFileFormat::range(WjKey::NumberOfBackups);
    m_spinBox->setRange(range.minimum, range.maximum);
    m_spinBox->setSingleStep(1);
    m_spinBox->setValue(defaultCount());
    // Equal minimum and maximum fix the width at seven "X" of the dialog's font, so it follows the
    // font size.
    const int width = 7 * QFontMetrics(font()).horizontalAdvance(QLatin1Char('X'));
    m_spinBox->setMinimumWidth(width);
    m_spinBox->setMaximumWidth(width);

    auto *countRow = new QHBoxLayout;
    countRow->setContentsMargins(4, 20, 4, 10);
    countRow->addWidget(new QLabel(tr("Anzahl der Sicherungs-Dateien:"), this));
    countRow->addWidget(m_spinBox);
    countRow->addStretch();

    auto *column = new QVBoxLayout;
    column->addWidget(
        new QLabel(tr("Hier legen Sie fest, wieviele Backup-Dateien maximal erzeugt werden.\n"
                      "Eine neue Backup-Datei wird immer dann erzeugt, wenn Sie das\n"
                      "Werkjournal speichern.\n"
                      "Sie dient der Wiederherstellung vorheriger Versionen durch\n"
                      "Umbenennen der Dateiendung.\n"
                      "Je höher die Anzahl, desto ältere Versionen können\n"
                      "wiederhergestellt werden aber desto größer ist der Speicherbedarf.\n"),
                   this));
    column->addLayout(countRow);
    column->addStretch();

    auto *contentRow = new QHBoxLayout;
    contentRow->addLayout(column);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_defaultButton);
    buttonRow->addStretch();
    buttonRow->addWidget(m_okButton);
    buttonRow->addWidget(m_cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(contentRow);
    layout->addLayout(buttonRow);

    connect(m_defaultButton, &QPushButton::clicked, this, &KVXBackupConfigDialog::default_clicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // OK is not connected to accept directly: save_clicked must be able to keep the dialog open.
    connect(m_okButton, &QPushButton::clicked, this, &KVXBackupConfigDialog::save_clicked);
}

void KVXBackupConfigDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The count the saves keep, so that "OK" without a change keeps it.
    m_spinBox->setValue(CWjBackups::storedCount());
}

void KVXBackupConfigDialog::save_clicked()
{
    // A refusal leaves the dialog open with the stored count untouched; accept comes only after
    // the write.
    if (!KVXNumberInput::confirmFields(this))
        return;
    QSettings().setValue(WjKey::NumberOfBackups, m_spinBox->value());
    accept();
}

void KVXBackupConfigDialog::default_clicked()
{
    // Still unsaved: Cancel after this keeps the stored count.
    m_spinBox->setValue(defaultCount());
}
