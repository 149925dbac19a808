/*
 * Lets the user pick four printout fonts, with the sample widgets themselves as the working copy.
 * The constructor fills them from CWjConfig, the font buttons and the defaults button change only
 * the samples, and OK copies all four back and writes the settings. Cancel therefore has nothing
 * to undo in the configuration. Each font button goes through chooseFont, which translates between
 * the stored family name and the family actually used for drawing.
 */
#include "app/cwjconfigdialog.h"

#include "core/cwjconfig.h"
#include "core/kvxfonts.h"
#include "core/wjhelpers.h"
#include "printout/cwjtextdemo.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

CWjConfigDialog::CWjConfigDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setWindowTitle(tr("Schriftarten ändern"));

    m_cancelButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-cancel.png")),
        tr("&Abbrechen"));
    m_okButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png")), tr("&OK"));
    m_defaultButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-standardeinstellungen.png")),
        tr("&Standardeinstellungen"));
    m_headerDemo = new CWjTextDemo(tr("Beispiel Kopfzeile"));
    m_titleDemo = new CWjTextDemo(tr("Beispiel Überschriften"));
    m_contentsDemo = new CWjTextDemo(tr("Beispiel Normaltext"));
    m_footerDemo = new CWjTextDemo(tr("Beispiel Fußzeile"));
    m_headerButton = new QPushButton(tr("Kopfzeile"));
    m_titleButton = new QPushButton(tr("Überschriften"));
    m_contentsButton = new QPushButton(tr("Normaltext"));
    m_footerButton = new QPushButton(tr("Fußzeile"));

    auto *grid = new QGridLayout;
    grid->addWidget(m_headerDemo, 0, 0);
    grid->addWidget(m_titleDemo, 1, 0);
    grid->addWidget(m_contentsDemo, 2, 0);
    grid->addWidget(m_footerDemo, 3, 0);
    grid->addWidget(m_headerButton, 0, 1);
    grid->addWidget(m_titleButton, 1, 1);
    grid->addWidget(m_contentsButton, 2, 1);
    grid->addWidget(m_footerButton, 3, 1);
    auto *group = new QGroupBox;
    // Setting the layout makes the group box the parent of the samples and font buttons, which
    // were created without one.
    group->setLayout(grid);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_defaultButton);
    buttonRow->addStretch();
    buttonRow->addWidget(m_okButton);
    buttonRow->addWidget(m_cancelButton);

    // Constructed on the dialog, this layout gives it the group box and the bottom buttons as
    // children, so they are deleted with it.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttonRow);

    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_okButton, &QPushButton::clicked, this, &CWjConfigDialog::accept_clicked);
    connect(m_defaultButton, &QPushButton::clicked, this, &CWjConfigDialog::default_clicked);
    connect(m_headerButton, &QPushButton::clicked, this, &CWjConfigDialog::header_clicked);
    connect(m_titleButton, &QPushButton::clicked, this, &CWjConfigDialog::title_clicked);
    connect(m_contentsButton, &QPushButton::clicked, this, &CWjConfigDialog::contents_clicked);
    connect(m_footerButton, &QPushButton::clicked, this, &CWjConfigDialog::footer_clicked);

    // The configuration is read here, not in showEvent, so showing the dialog again does not
    // reload the samples.
    CWjConfig *config = CWjConfig::instance();
    m_headerDemo->setFont(config->headerFont());
    m_titleDemo->setFont(config->titleFont());
    m_contentsDemo->setFont(config->contentsFont());
    m_footerDemo->setFont(config->footerFont());
}

void CWjConfigDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs at every show event, after the base class has handled it.
    resizeWidthToDesktop(this, 35, true);
}

// Changes only the sample. Example: "Arial" at 10 pt is drawn with a substitute X, so the font
// dialog opens on X at 10 pt. Choosing X at 12 pt gives the sample "Arial" at 12 pt; choosing
// another family Y puts Y there unchanged.
void CWjConfigDialog::chooseFont(CWjTextDemo *sample, const QString &title)
{
    const QFont current = sample->font();
    // The font dialog knows only installed families, not our substitutions:
    // given "Arial" it would open on some other family and lose the style.
    // It opens on the family the sample is drawn with, at its size and style.
    const QString usedFamily = KVXFonts::usedFamily(current);
    QFont shown = current;
    shown.setFamily(usedFamily);

    // On cancel getFont returns the font it was opened with, which may name the substitute, so
    // only this flag tells a cancel from a choice.
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, shown, this, title);
    // Confirmed without a change: the sample keeps its font as it is stored.
    if (!ok || KVXFonts::sameChoice(chosen, shown))
        return;
    // Only size or style changed: the stored family name stays, and the
    // substitute's own style name goes with it (weight and slant say it).
    if (chosen.family() == usedFamily) {
        chosen.setFamily(current.family());
        chosen.setStyleName(current.styleName());
    }
    // With the stored names put back, the result can equal the current font again; then the sample
    // is left alone.
    if (chosen != current)
        sample->setFont(chosen);
}

void CWjConfigDialog::header_clicked()
{
    chooseFont(m_headerDemo, tr("Kopfzeile"));
}

void CWjConfigDialog::title_clicked()
{
    chooseFont(m_titleDemo, tr("Überschriften"));
}

void CWjConfigDialog::contents_clicked()
{
    chooseFont(m_contentsDemo, tr("Normaltext"));
}

void CWjConfigDialog::footer_clicked()
{
    chooseFont(m_footerDemo, tr("Fußzeile"));
}

// Fills the samples only: the defaults are stored by a following OK and dropped by Cancel.
void CWjConfigDialog::default_clicked()
{
    CWjConfig *config = CWjConfig::instance();
    m_headerDemo->setFont(config->defaultHeaderFont());
    m_titleDemo->setFont(config->defaultTitleFont());
    m_contentsDemo->setFont(config->defaultContentsFont());
    m_footerDemo->setFont(config->defaultFooterFont());
}

void CWjConfigDialog::accept_clicked()
{
    CWjConfig *config = CWjConfig::instance();
    // All four fonts are handed over, changed or not, before the single write; the dialog closes
    // last.
    config->setHeaderFont(m_headerDemo->font());
    config->setTitleFont(m_titleDemo->font());
    config->setContentsFont(m_contentsDemo->font());
    config->setFooterFont(m_footerDemo->font());
    config->writeSettings();
    accept();
}
