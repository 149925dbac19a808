#ifndef KVXTERMINATION_H
#define KVXTERMINATION_H

#include <QObject>
#include <QPointer>

class KVXMainWindow;
class QSocketNotifier;

// A shutdown or a logout ends the program with SIGTERM, a closed terminal
// or a session's end with SIGHUP (often both at once), and the X server's
// end comes without a signal: what was typed into the open report since the
// last switch of report would be lost. While this object lives:
// - SIGTERM and SIGHUP first put the open report's edits into the working
//   copy, as a report switch does, and then end the program as the first of
//   them that came ends it; a second one while the first is handled does not
//   cut it short;
// - the display's end (the platform plugin ends the process with exit()
//   when its connection breaks) puts them there too, from the exiting main
//   thread, before any object of static storage is destroyed; not where a
//   save or a copy holds the document at that moment;
// - the session's end (its request to keep the data, the end of the event
//   loop) keeps them the same way; the session's request asks nothing;
// - the window system's request to end the program (the session manager's
//   "die") keeps them as a signal does and ends the program at once, never
//   through the windows' close and its question.
// The next start takes them up as unsaved work. A new document that nothing
// went into goes at these endings as a close removes it: the next start has
// nothing of it to offer.
//
// The signals only write a byte into a pipe (nothing else is safe in a
// signal handler); the event loop reads it and does the work.
class KVXTermination : public QObject
{
public:
    explicit KVXTermination(KVXMainWindow *window);
    ~KVXTermination() override;
    KVXTermination(const KVXTermination &) = delete;
    KVXTermination &operator=(const KVXTermination &) = delete;

    // Puts what the open dialogs of the document hold and the open report's
    // edits into the working copy without a box (nobody is there to answer
    // one at a shutdown); a name typed into a picker and not yet offered is
    // kept beside them, for the next open to name. False where the edits
    // could not be stored.
    bool keepOpenReport();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void terminate();
    void dropUntouchedNewDocument();
    void keepAtExit();
    friend struct KVXTerminationAtExit;

    QPointer<KVXMainWindow> m_window;
    QSocketNotifier *m_notifier = nullptr;
    int m_waits = 0;
    int m_signal = 0;
    // A signal or the window system's quit is being handled.
    bool m_ending = false;
    // An open dialog held typed text: the store is work, whatever its rows.
    bool m_dialogHeldText = false;
};

#endif // KVXTERMINATION_H
