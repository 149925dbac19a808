/*
 * Shows a guide as read-only text above a close button. The text is set after construction through
 * setHelpText, and the button's click runs closeClicked, which ends the dialog as accepted.
 */
#include "exchange/kvxsyncshorthelpdialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>

KVXSyncShortHelpDialog::KVXSyncShortHelpDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    m_closeButton = new QPushButton(tr("Schließen"), this);

    // Plain text: the guides are laid out with line breaks and blanks.
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_text->setMinimumSize(400, 400);
    // With the minimum above, the text area grows with the dialog between 400 and 1000 pixels a
    // side.
    m_text->setMaximumSize(1000, 1000);
    // palette() gives no writable access, so a copy is changed and set back; only the background
    // colour differs.
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, QColor(229, 229, 233));
    m_text->setPalette(palette);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_text, 0, 1);
    auto *buttonRow = new QHBoxLayout;
    // Equal spacers on both sides keep the button in the middle.
    buttonRow->addItem(new QSpacerItem(200, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
    buttonRow->addWidget(m_closeButton);
    buttonRow->addItem(new QSpacerItem(200, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
    grid->addLayout(buttonRow, 1, 1);

    connect(m_closeButton, &QPushButton::clicked, this, &KVXSyncShortHelpDialog::closeClicked);
}

void KVXSyncShortHelpDialog::setHelpText(const QString &text)
{
    m_text->setPlainText(text);
}

QString KVXSyncShortHelpDialog::helpText() const
{
    return m_text->toPlainText();
}

void KVXSyncShortHelpDialog::closeClicked()
{
    accept();
}
