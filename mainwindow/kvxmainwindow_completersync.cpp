// Suggestion texts travelling between PCs through the Dropbox folder. Not
// written yet: nothing is exchanged.
#include "mainwindow/kvxmainwindow.h"

bool KVXMainWindow::syncCompleterTexts()
{
    return false;
}
