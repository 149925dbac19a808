/*
 * Lets the user set the pixel size to which newly added photos are reduced. The constructor builds
 * the fields and connects the buttons. Each time the dialog is shown, the field is filled again
 * from the stored setting, so the value put in by the constructor only lasts until then. The
 * Default and OK slots work on that same field, and OK alone writes the setting.
 */
#include "images/kvxfotoconfigdialog.h"

#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxnumberinput.h"
#include "core/kvxsettingsfileformat.h"
#include "core/wjconstants.h"
#include "images/kvxsizedialogbuttons.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

KVXFotoConfigDialog::KVXFotoConfigDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setWindowTitle(tr("Bildgröße Fotos"));
    setWindowIcon(QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-fotos.png")));

    const KVXSizeDialogButtons buttons(this);
    m_pushButtonOk = buttons.ok;
    m_pushButtonCancel = buttons.cancel;
    m_pushButtonDefault = buttons.standard;

    m_spinBoxSize = new KVXSpinBox(this);
    m_spinBoxSize->setObjectName(QStringLiteral("spinBoxImageSize"));
    // The range has to be set before the value, because a spin box cuts a value to its current
    // range. A fresh QSpinBox ends at 99, so a value of 800 would become 99.
    const KVXRange range = KVXSettingsFileFormat::range(WjKey::ImageSize);
    m_spinBoxSize->setRange(range.minimum, range.maximum);
    m_spinBoxSize->setValue(CWjConfig::instance()->defaultImageSize());
    m_spinBoxSize->setSuffix(tr(" Pixel"));
    m_spinBoxSize->setSingleStep(10);
    // Equal minimum and maximum fix the field's width. With an "X" 8 pixels wide it is 96 pixels.
    const int width = 12 * fontMetrics().horizontalAdvance(QStringLiteral("X"));
    m_spinBoxSize->setMinimumWidth(width);
    m_spinBoxSize->setMaximumWidth(width);

    auto *picture = new QLabel(this);
    const QPixmap sample(QStringLiteral(":/KVXMainWindow/Resources/splash.jpg"));
    // If the picture cannot be loaded the label stays empty and the dialog works without it.
    if (!sample.isNull())
        picture->setPixmap(sample.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto *sizeRow = new QHBoxLayout;
    sizeRow->setContentsMargins(4, 20, 4, 10);
    sizeRow->addWidget(new QLabel(tr("Fotos komprimieren auf:"), this));
    sizeRow->addWidget(m_spinBoxSize);
    sizeRow->addStretch();

    auto *textColumn = new QVBoxLayout;
    textColumn->addWidget(new QLabel(
        tr("Hier können Sie festlegen auf welche Pixelanzahl große Fotos komprimiert werden "
           "sollen.\nMit höheren Werten steigt sowohl die Bildqualität als auch die "
           "Dateigröße.\nDie Komprimierung erfolgt nur für neu hinzugefügte Fotos."),
        this));
    textColumn->addLayout(sizeRow);
    textColumn->addStretch();

    auto *upperRow = new QHBoxLayout;
    upperRow->addWidget(picture);
    upperRow->addLayout(textColumn);

    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->addLayout(upperRow);
    mainLayout->addLayout(buttons.row);

    connect(m_pushButtonDefault, &QPushButton::clicked, this,
            &KVXFotoConfigDialog::default_clicked);
    connect(m_pushButtonOk, &QPushButton::clicked, this, &KVXFotoConfigDialog::save_clicked);
}

void KVXFotoConfigDialog::showEvent(QShowEvent *event)
{
    // Reading the setting on every show also discards a value that was typed earlier and then
    // cancelled.
    QDialog::showEvent(event);
    // As the import of photos reads it: text that is no number gives the
    // default, not the range's lower bound.
    m_spinBoxSize->setValue(KVXSettingsFileFormat::storedInt(WjKey::ImageSize));
}

void KVXFotoConfigDialog::save_clicked()
{
    // A value typed but not yet committed by the spin box counts as well.
    if (!KVXNumberInput::confirmFields(this))
        return;
    // The setting is written before accept(), so a caller that waits for the dialog's result
    // already finds the new value.
    CWjSettings().writeValue(WjKey::ImageSize, m_spinBoxSize->value());
    accept();
}

void KVXFotoConfigDialog::default_clicked()
{
    // This changes the field only. Cancelling afterwards still leaves the stored size as it was.
    m_spinBoxSize->setValue(CWjConfig::instance()->defaultImageSize());
}
