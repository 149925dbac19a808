#ifndef KVXSHELL_H
#define KVXSHELL_H

#include "mainwindow/kvxmainwindow.h"

#include <QObject>
#include <QPointer>

class KVXLanguageWidget;
class KVXTipsWidget;
class KVXBoundedReply;

// The program-wide dialogs of a main window: tips, language, printout fonts,
// file-size warning and settings, and the update test. They live above the
// window's floor, so the shell builds them as the window's children and
// installs them as the window's hooks; it goes with the window.
class KVXShell : public QObject
{
    Q_OBJECT

public:
    explicit KVXShell(KVXMainWindow *window);

    KVXLanguageWidget *languageWidget() const { return m_languageWidget; }

private:
    void chooseLanguage();
    void checkForUpdates();
    void networkReplyFinished();
    // The update checker of the update action, held as the one at start-up.
    void startChecker();
    KVXWindowHooks::FileSizeAnswer warnFileSize(qint64 bytes);

    KVXMainWindow *m_window;
    KVXTipsWidget *m_tipsWidget;
    KVXLanguageWidget *m_languageWidget;

    // The update action's request while it runs: a second click starts none.
    QPointer<KVXBoundedReply> m_updateReply;
};

#endif // KVXSHELL_H
