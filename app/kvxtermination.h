#ifndef KVXTERMINATION_H
#define KVXTERMINATION_H

#include <QObject>
#include <QPointer>

class KVXMainWindow;
class QSocketNotifier;

// A shutdown or a logout ends the program with SIGTERM, and the session's
// end comes before it: what was typed into the open report since the last
// switch of report would be lost. While this object lives, SIGTERM first
// puts the open report's edits into the working copy, as a report switch
// does, and then ends the program as SIGTERM does; the next start takes
// them up as unsaved work. The session's end (its request to keep the
// data, the end of the event loop) keeps them the same way.
//
// The signal only writes a byte into a pipe (nothing else is safe in a
// signal handler); the event loop reads it and does the work.
class KVXTermination : public QObject
{
public:
    explicit KVXTermination(KVXMainWindow *window);
    ~KVXTermination() override;
    KVXTermination(const KVXTermination &) = delete;
    KVXTermination &operator=(const KVXTermination &) = delete;

    // Puts the open report's edits into the working copy without a box
    // (nobody is there to answer one at a shutdown). False where they
    // could not be stored.
    bool keepOpenReport();

private:
    void terminate();

    QPointer<KVXMainWindow> m_window;
    QSocketNotifier *m_notifier = nullptr;
    int m_waits = 0;
};

#endif // KVXTERMINATION_H
