/*
 * Lets the user set the width and height that new sketches start with. Each show fills the two
 * fields from the stored size, the default button only overwrites the fields, and nothing reaches
 * the settings until OK has had the fields confirmed. Cancel therefore drops whatever was typed.
 */
#include "images/kvxsketchsizedialog.h"

#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxnumberinput.h"
#include "core/kvxsettingsfileformat.h"
#include "core/wjconstants.h"
#include "images/kvxsizedialogbuttons.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Range and first value from the setting's one row, which the settings file
// keeps to as well.
QSpinBox *makeSpinBox(QWidget *parent, const QString &key, int width, const char *objectName)
{
    auto *spinBox = new KVXSpinBox(parent);
    spinBox->setObjectName(QString::fromLatin1(objectName));
    // The range has to come before the value: a QSpinBox starts with 0 to 99 and clamps what it is
    // given, so a default of 800 set first would end up as 99.
    const KVXRange range = KVXSettingsFileFormat::range(key);
    spinBox->setRange(range.minimum, range.maximum);
    spinBox->setValue(KVXSettingsFileFormat::defaultInt(key));
    spinBox->setSingleStep(10);
    spinBox->setMinimumWidth(width);
    spinBox->setMaximumWidth(width);
    return spinBox;
}
} // namespace

KVXSketchSizeDialog::KVXSketchSizeDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setWindowTitle(tr("Bildgröße Skizzen"));
    setWindowIcon(QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-skizze.png")));

    // The helper struct goes away at the end of the constructor, but its buttons are children of
    // this dialog, so the copied pointers stay valid.
    const KVXSizeDialogButtons buttons(this);
    m_pushButtonOk = buttons.ok;
    m_pushButtonCancel = buttons.cancel;
    m_pushButtonDefault = buttons.standard;

    // Ten capital X in the dialog's font, so the fields widen along with a larger font.
    const int width = 10 * fontMetrics().horizontalAdvance(QStringLiteral("X"));
    m_spinBoxWidth = makeSpinBox(this, WjKey::SketchWidth, width, "spinBoxWidth");
    m_spinBoxHeight = makeSpinBox(this, WjKey::SketchHeight, width, "spinBoxHeight");

    auto *grid = new QGridLayout;
    grid->setContentsMargins(4, 20, 4, 10);
    // Each label names its field: to a refusal at OK and to the keyboard.
    const auto addRow = [this, grid](int row, const QString &text, QSpinBox *field) {
        auto *label = new QLabel(text, this);
        label->setBuddy(field);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        grid->addWidget(field, row, 1, Qt::AlignLeft);
    };
    addRow(0, tr("Skizzenbreite (in Pixel):"), m_spinBoxWidth);
    addRow(1, tr("Skizzenhöhe (in Pixel):"), m_spinBoxHeight);

    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->addWidget(new QLabel(
        tr("Hier stellen Sie die Skizzengröße ein, mit der neue Skizzen angelegt werden.\nMit "
           "höheren Werten steigt sowohl die Bildqualität als auch die Dateigröße.\n"),
        this));
    mainLayout->addLayout(grid);
    // The dialog's layout takes over the row here, which until now had no parent.
    mainLayout->addLayout(buttons.row);

    connect(m_pushButtonDefault, &QPushButton::clicked, this,
            &KVXSketchSizeDialog::slotDefaultClicked);
    connect(m_pushButtonOk, &QPushButton::clicked, this, &KVXSketchSizeDialog::slotSaveClicked);
}

// Fills the fields at each show and not in the constructor, so a dialog that is shown again drops
// values left from a cancelled round.
void KVXSketchSizeDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The size a new sketch gets, so that OK stores what the sketches use.
    const QSize size = KVXSettingsFileFormat::storedSketchSize();
    m_spinBoxWidth->setValue(size.width());
    m_spinBoxHeight->setValue(size.height());
}

void KVXSketchSizeDialog::slotSaveClicked()
{
    // A refusal comes before the first write, so neither value is stored and the dialog stays
    // open.
    if (!KVXNumberInput::confirmFields(this))
        return;
    CWjSettings settings;
    settings.writeValue(WjKey::SketchWidth, m_spinBoxWidth->value());
    settings.writeValue(WjKey::SketchHeight, m_spinBoxHeight->value());
    accept();
}

void KVXSketchSizeDialog::slotDefaultClicked()
{
    const CWjConfig *config = CWjConfig::instance();
    m_spinBoxWidth->setValue(config->defaultSketchWidth());
    m_spinBoxHeight->setValue(config->defaultSketchHeight());
}
