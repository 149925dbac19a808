#ifndef KVXENTRYNUMBERDIALOG_H
#define KVXENTRYNUMBERDIALOG_H

#include "editor/kvxentrynumberprompt.h"

namespace Ui {
class KVXEntryNumberDialogClass;
}

// Asks for a new number (and index letter) of the current report.
class KVXEntryNumberDialog : public KVXEntryNumberPrompt
{
    Q_OBJECT

public:
    explicit KVXEntryNumberDialog(KVXDocument *document, QWidget *parent = nullptr);
    ~KVXEntryNumberDialog() override;

private:
    Ui::KVXEntryNumberDialogClass *m_ui;
};

#endif // KVXENTRYNUMBERDIALOG_H
