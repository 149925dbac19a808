#ifndef KVXMAINWINDOWSTANDINS_H
#define KVXMAINWINDOWSTANDINS_H

// Placeholders for the widgets and dialogs the main window builds and wires
// but whose subsystems are not written yet: the script print preview and the
// mail dialog. Each offers
// the signals and slots the window connects, so the wiring is final and a
// placeholder is swapped for the real class without touching the window's
// logic. They keep no data of their own beyond what the window reads back.

#include <QDialog>
#include <QWidget>

class KVXDocument;

// The mail dialog of one report.
class KVXMailDialogStandIn : public QDialog
{
    Q_OBJECT

public:
    // Opens nothing yet: counts the requests and answers as if cancelled.
    int exec();
    int execCount = 0;
    explicit KVXMailDialogStandIn(QWidget *parent = nullptr);

    int entryId() const { return m_entryId; }
    void setEntryId(int id) { m_entryId = id; }

public slots:
    void slotDocumentOpened(KVXDocument *document);
    void slotDocumentClosed(KVXDocument *document);

private:
    int m_entryId = -1;
};

#endif // KVXMAINWINDOWSTANDINS_H
