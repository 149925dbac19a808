#ifndef KVXSIZEDIALOGBUTTONS_H
#define KVXSIZEDIALOGBUTTONS_H

#include <QCoreApplication>

class QDialog;
class QHBoxLayout;
class QPushButton;

// The button row both image size dialogs end with: the default settings on
// the left, OK and cancel on the right. None of them is an auto-default, so
// Return in a spin box does not close the dialog. Cancel rejects the dialog;
// OK and the default button are the dialog's to connect.
struct KVXSizeDialogButtons
{
    Q_DECLARE_TR_FUNCTIONS(KVXSizeDialogButtons)

public:
    explicit KVXSizeDialogButtons(QDialog *dialog);

    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *standard = nullptr;
    // Not yet in a layout: the dialog adds it below its contents.
    QHBoxLayout *row = nullptr;
};

#endif // KVXSIZEDIALOGBUTTONS_H
