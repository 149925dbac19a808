/*
 * Shows a text given by the caller with a check box, and keeps the answer in two flags to be read
 * once the dialog has closed. OK, Cancel and Escape each record the flags before closing. The
 * static size functions need no dialog, so a caller can test a file's size before creating one.
 */
#include "app/kvxfilesizedialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KVXFileSizeDialog::KVXFileSizeDialog(QWidget *parent, const QString &text)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setWindowTitle(tr("Datei-Information"));

    m_okButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png")), tr("OK"));
    m_cancelButton = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-cancel.png")),
        tr("Abbrechen"));
    m_checkBox = new QCheckBox;

    auto *checkRow = new QHBoxLayout;
    checkRow->setContentsMargins(4, 20, 4, 10);
    checkRow->addWidget(m_checkBox);
    checkRow->addWidget(new QLabel(tr("für diese Datei nicht mehr anzeigen")));
    checkRow->addStretch();

    auto *content = new QVBoxLayout;
    content->addWidget(new QLabel(text));
    content->addLayout(checkRow);
    content->addStretch();

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_okButton);
    buttonRow->addWidget(m_cancelButton);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(content);
    outer->addLayout(buttonRow);

    connect(m_okButton, &QPushButton::clicked, this, &KVXFileSizeDialog::ok_clicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &KVXFileSizeDialog::cancel_clicked);
}

KVXFileSizeDialog::~KVXFileSizeDialog() = default;

qint64 KVXFileSizeDialog::sizeInMegabytes(qint64 bytes)
{
    return bytes / Q_INT64_C(1024000);
}

bool KVXFileSizeDialog::exceedsThreshold(qint64 bytes, int thresholdMegabytes)
{
    // With a threshold of 100, a file of 103,423,999 bytes still counts as 100 and does not exceed
    // it; 103,424,000 bytes count as 101 and do.
    return sizeInMegabytes(bytes) > thresholdMegabytes;
}

void KVXFileSizeDialog::ok_clicked()
{
    // Both flags are set before accept(), whose signals may already lead to code that reads them.
    m_dontShowAgain = m_checkBox->isChecked();
    m_confirmed = true;
    accept();
}

void KVXFileSizeDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape is "Abbrechen", the tick in the box included.
    if (event->matches(QKeySequence::Cancel)) {
        // The base class would answer Escape with reject() directly, and the tick would not be
        // recorded.
        event->accept();
        cancel_clicked();
        return;
    }
    QDialog::keyPressEvent(event);
}

void KVXFileSizeDialog::cancel_clicked()
{
    m_dontShowAgain = m_checkBox->isChecked();
    m_confirmed = false;
    reject();
}
