#include "app/kvxfilesizeconfigdialog.h"

#include "core/cwjsettings.h"
#include "core/kvxnumberinput.h"
#include "core/kvxsettingsfileformat.h"
#include "core/wjconstants.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Default and range from the setting's one row, which the settings file keeps
// to as well. The spin box's range is the only one a threshold may have: a
// value edited in the settings file outside it (a negative one warned at
// every open).
int defaultFileSize()
{
    return KVXSettingsFileFormat::defaultInt(WjKey::FileSize);
}
} // namespace

KVXFileSizeConfigDialog::KVXFileSizeConfigDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setWindowTitle(tr("Einstellungen Stammdaten Export"));

    m_defaultButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-standardeinstellungen.png")),
        tr("Standardeinstellung"));
    m_okButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png")), tr("OK"));
    m_cancelButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-cancel.png")),
        tr("Abbrechen"));
    // Enter in the spin box stores the typed size; it must not reach the
    // defaults button, which would silently put 100 back.
    m_okButton->setDefault(true);

    m_spinBox = new KVXSpinBox;
    const KVXRange range = KVXSettingsFileFormat::range(WjKey::FileSize);
    m_spinBox->setRange(range.minimum, range.maximum);
    m_spinBox->setSingleStep(10);
    m_spinBox->setValue(defaultFileSize());
    m_spinBox->setFixedWidth(10 * QFontMetrics(font()).horizontalAdvance(QLatin1Char('X')));

    auto *sizeRow = new QHBoxLayout;
    sizeRow->setContentsMargins(4, 20, 4, 10);
    sizeRow->addWidget(new QLabel(tr("Dateigröße (in MB):")));
    sizeRow->addWidget(m_spinBox);
    sizeRow->addStretch();

    auto *content = new QVBoxLayout;
    content->addWidget(new QLabel(
        tr("Hier stellen Sie die Dateigröße ein, ab der beim Laden eine\nAufforderung zum Anlegen "
           "einer Folgedatei angezeigt wird.\nHiermit wird das übermäßige Anwachsen der Datei "
           "vermieden.\n")));
    content->addLayout(sizeRow);
    content->addStretch();

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_defaultButton);
    buttonRow->addStretch();
    buttonRow->addWidget(m_okButton);
    buttonRow->addWidget(m_cancelButton);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(content);
    outer->addLayout(buttonRow);

    connect(m_okButton, &QPushButton::clicked, this, &KVXFileSizeConfigDialog::save_clicked);
    connect(m_defaultButton, &QPushButton::clicked, this,
            &KVXFileSizeConfigDialog::default_clicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

KVXFileSizeConfigDialog::~KVXFileSizeConfigDialog() = default;

int KVXFileSizeConfigDialog::storedFileSize()
{
    // A value that is no number (edited by hand, or left by another
    // program) names no threshold: the default holds, not 0, which would
    // warn at every document of a megabyte.
    return KVXSettingsFileFormat::storedInt(WjKey::FileSize);
}

void KVXFileSizeConfigDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_spinBox->setValue(storedFileSize());
}

void KVXFileSizeConfigDialog::save_clicked()
{
    if (!KVXNumberInput::confirmFields(this))
        return;
    QSettings().setValue(WjKey::FileSize, m_spinBox->value());
    accept();
}

void KVXFileSizeConfigDialog::default_clicked()
{
    m_spinBox->setValue(defaultFileSize());
}
