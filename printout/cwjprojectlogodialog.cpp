/*
 * Puts two logo panels, for index 0 and index 1, on tabs above a shared row of buttons. The panels
 * do the reading, editing and writing; the dialog only tells both to save on OK and then closes.
 * The settings button is passed on as a signal, and the dialog stays open meanwhile.
 */
#include "printout/cwjprojectlogodialog.h"

#include "core/wjhelpers.h"
#include "printout/cwjprojectlogopanel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CWjProjectLogoDialog::CWjProjectLogoDialog(KVXDocument *document, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_panel1(new CWjProjectLogoPanel(document, 0, this))
    , m_panel2(new CWjProjectLogoPanel(document, 1, this))
{
    m_settingsButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-standardeinstellungen.png")),
        tr("Einstellungen"), this);
    m_cancelButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-cancel.png")),
        tr("Abbrechen"), this);
    m_okButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png")), tr("OK"), this);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_okButton->setObjectName(QStringLiteral("okButton"));
    // Buttons in a dialog are auto-default unless told otherwise, and a focused one would then
    // take the Enter key. With that switched off here and in the panels, Enter goes to Cancel, so
    // a stray key press does not write the logos.
    m_settingsButton->setAutoDefault(false);
    m_okButton->setAutoDefault(false);
    m_cancelButton->setDefault(true);

    setWindowTitle(tr("Logo bearbeiten"));
    auto *tabs = new QTabWidget(this);
    // The tab widget takes over as parent of the panels, which were created as children of the
    // dialog.
    tabs->addTab(m_panel1, tr("Erstes Logo"));
    tabs->addTab(m_panel2, tr("Zweites Logo"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_settingsButton);
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    connect(m_okButton, &QPushButton::clicked, this, &CWjProjectLogoDialog::accept_clicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_settingsButton, &QPushButton::clicked, this, &CWjProjectLogoDialog::settings_clicked);
}

void CWjProjectLogoDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    resizeToDesktop(this, 40, 30, true);
}

void CWjProjectLogoDialog::settings_clicked()
{
    emit photoSizeRequested();
}

void CWjProjectLogoDialog::accept_clicked()
{
    // Each panel reports its own failure; the other logo is still written.
    m_panel1->save_logo();
    // Runs whatever the first panel returned, since the two logos do not depend on each other.
    m_panel2->save_logo();
    accept();
}
