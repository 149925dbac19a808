/*
 * Shows the four page margins kept in CWjConfig as spin boxes and writes them back on request. The
 * constructor fills the fields from the shared config instance; after that, edits and the default
 * button touch the fields alone. Only save_clicked moves the values into the config, stores them
 * and closes the dialog, so rejecting it leaves the config as it was.
 */
#include "printout/cwjprintoutsettings.h"

#include "core/cwjconfig.h"
#include "core/kvxnumberinput.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CWjPrintoutSettings::CWjPrintoutSettings(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Druckeinstellungen"));
    const CWjConfig *config = CWjConfig::instance();

    ok_button = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png")), tr("OK"), this);
    ok_button->setDefault(true);
    cancel_button = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-cancel.png")),
        tr("Abbrechen"), this);
    default_button = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-standardeinstellungen.png")),
        tr("Standardeinstellungen"), this);

    // The range is set before the value because setValue clamps to it: a stored margin of 80 shows
    // as 70, and OK would then store 70.
    auto spin = [this](int value) {
        auto *box = new KVXSpinBox(this);
        box->setRange(0, 70);
        box->setSingleStep(1);
        box->setSuffix(tr(" mm"));
        box->setValue(value);
        return box;
    };
    left_spin = spin(config->leftMargin());
    right_spin = spin(config->rightMargin());
    top_spin = spin(config->topMargin());
    bottom_spin = spin(config->bottomMargin());

    auto *group = new QGroupBox(tr("Seitenränder"), this);
    auto *grid = new QGridLayout(group);
    // Each label names its field: to a refusal at OK and to the keyboard.
    const auto addRow = [grid, group](int row, const QString &text, QSpinBox *field) {
        auto *label = new QLabel(text, group);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        // The grid belongs to the group box, so adding the field moves it there from the dialog
        // that was its first parent.
        grid->addWidget(field, row, 1);
    };
    addRow(0, tr("Links:"), left_spin);
    addRow(1, tr("Rechts:"), right_spin);
    addRow(2, tr("Oben:"), top_spin);
    addRow(3, tr("Unten:"), bottom_spin);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(default_button);
    buttons->addStretch();
    buttons->addWidget(ok_button);
    buttons->addWidget(cancel_button);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(ok_button, &QPushButton::clicked, this, &CWjPrintoutSettings::save_clicked);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    connect(default_button, &QPushButton::clicked, this, &CWjPrintoutSettings::default_clicked);
}

void CWjPrintoutSettings::save_clicked()
{
    // A refused field ends the slot before the first setter, so the dialog stays open and the
    // margins are not half changed.
    if (!KVXNumberInput::confirmFields(this))
        return;
    CWjConfig *config = CWjConfig::instance();
    config->setLeftMargin(left_spin->value());
    config->setRightMargin(right_spin->value());
    config->setTopMargin(top_spin->value());
    config->setBottomMargin(bottom_spin->value());
    // Comes after all four setters, so that the settings written hold the new margins.
    config->writeSettings();
    accept();
}

// Puts the config's default margins into the fields only; they count once OK is pressed, and
// Abbrechen still drops them.
void CWjPrintoutSettings::default_clicked()
{
    const CWjConfig *config = CWjConfig::instance();
    left_spin->setValue(config->defaultLeftMargin());
    right_spin->setValue(config->defaultRightMargin());
    top_spin->setValue(config->defaultTopMargin());
    bottom_spin->setValue(config->defaultBottomMargin());
}
