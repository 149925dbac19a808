#ifndef KVXENTRYINSERTDIALOG_H
#define KVXENTRYINSERTDIALOG_H

#include "editor/kvxentrynumberprompt.h"

namespace Ui {
class KVXEntryInsertDialogClass;
}

// Asks for the number (and index letter) of a report inserted with a chosen number.
class KVXEntryInsertDialog : public KVXEntryNumberPrompt
{
    Q_OBJECT

public:
    explicit KVXEntryInsertDialog(KVXDocument *document, QWidget *parent = nullptr);
    ~KVXEntryInsertDialog() override;

private:
    Ui::KVXEntryInsertDialogClass *m_ui;
};

#endif // KVXENTRYINSERTDIALOG_H
