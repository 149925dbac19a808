/*
 * Creates the three buttons as children of the dialog and lines them up in a row that has no
 * parent yet. The struct holds plain pointers, so it can be a short-lived local: the buttons live
 * as long as the dialog, and the row belongs to the layout it is added to.
 */
#include "images/kvxsizedialogbuttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>

namespace {
QPushButton *makeButton(QWidget *parent, const QString &text, const char *icon,
                        const char *objectName)
{
    auto *button = new QPushButton(QIcon(QString::fromLatin1(icon)), text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoDefault(false);
    return button;
}
} // namespace

KVXSizeDialogButtons::KVXSizeDialogButtons(QDialog *dialog)
{
    ok = makeButton(dialog, tr("OK"), ":/KVXMainWindow/Resources/icon-allgemein-ok.png",
                    "pushButtonOk");
    cancel = makeButton(dialog, tr("Abbrechen"),
                        ":/KVXMainWindow/Resources/icon-allgemein-cancel.png", "pushButtonCancel");
    standard = makeButton(dialog, tr("Standardeinstellung"),
                          ":/KVXMainWindow/Resources/icon-allgemein-standardeinstellungen.png",
                          "pushButtonDefault");

    row = new QHBoxLayout;
    row->addWidget(standard);
    // The stretch takes the spare width and so parts the default button from the other two.
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);

    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}
