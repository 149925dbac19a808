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

// The script print preview dock.
class KVXPrintPreviewStandIn : public QWidget
{
    Q_OBJECT

public:
    explicit KVXPrintPreviewStandIn(QWidget *parent = nullptr);
};

#endif // KVXMAINWINDOWSTANDINS_H
