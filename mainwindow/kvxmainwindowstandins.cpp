#include "mainwindow/kvxmainwindowstandins.h"

// --- docks and dialogs -----------------------------------------------------

KVXPrintPreviewStandIn::KVXPrintPreviewStandIn(QWidget *parent)
    : QWidget(parent)
{
}
