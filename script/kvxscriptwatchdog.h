#ifndef KVXSCRIPTWATCHDOG_H
#define KVXSCRIPTWATCHDOG_H

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QDialog;
class QScriptEngine;

// Keeps one script run under control. While script code runs, the engine lets
// the event loop turn every 100 ms; this object then holds off the user's
// input to every window but its own "Script läuft" box (shown once a run takes
// a moment), whose "Abbrechen" ends the run, as does the time limit from the
// setting "Scripts/timeLimitSeconds". Time in the dialogs a script opens does
// not count, and they take input as usual.
//
// One watchdog per run, made after the engine and gone before it. While a
// run is on, current() points to it, so the script's dialog calls can pause it
// (Pause) without knowing the run.
class KVXScriptWatchdog : public QObject
{
    Q_OBJECT

public:
    enum AbortReason { NotAborted, Cancelled, TimeLimit };

    static const int defaultTimeLimitSeconds = 600;

    explicit KVXScriptWatchdog(QScriptEngine *engine);
    ~KVXScriptWatchdog() override;

    // Around each evaluation: only then does the clock run and input wait.
    void beginEvaluation();
    void endEvaluation();

    bool isAborted() const { return m_reason != NotAborted; }
    // The user's text for the abort.
    QString abortMessage() const;
    int timeLimitSeconds() const { return m_limitMs / 1000; }

    static KVXScriptWatchdog *current();

    // While one lives, the current run's clock stands and input flows
    // (a dialog the script opened is up).
    class Pause
    {
    public:
        Pause();
        ~Pause();
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;

    private:
        QPointer<KVXScriptWatchdog> m_watchdog;
    };

    // The object name of the box, for tests that click it.
    static QString boxObjectName();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tick();
    void abort(AbortReason reason);
    void pause();
    void resume();
    qint64 runningMs() const;
    bool belongsToBox(QObject *object) const;
    void showBox();

    QScriptEngine *m_engine;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_spentMs = 0; // in finished stretches
    bool m_evaluating = false;
    int m_pauses = 0;
    int m_limitMs;
    AbortReason m_reason = NotAborted;
    QDialog *m_box = nullptr;
    KVXScriptWatchdog *m_outer = nullptr;
};

#endif // KVXSCRIPTWATCHDOG_H
