#ifndef KVXUPDATENOTICE_H
#define KVXUPDATENOTICE_H

#include <QByteArray>
#include <QObject>

class QProcess;

// The update checker started with the program shows its notice in a window
// of its own, beside the main window that comes up at the same moment. The
// window system does not always hand that notice the keyboard: a key meant
// for it would go into the report shown instead. The checker tells on its
// output while a notice waits for an answer; meanwhile no key reaches any
// window of the program (each one refused with a beep), and the notice,
// which stays above the program, takes them once it is clicked.
//
// Installed on the application object after the key filter that marks the
// document changed, so that it sees every key first. The checker started from
// the update action is held the same way.
class KVXUpdateNotice : public QObject
{
    Q_OBJECT

public:
    explicit KVXUpdateNotice(QProcess *checker, QObject *parent = nullptr);
    ~KVXUpdateNotice() override;

    // The checker's environment asks it for the marks read here.
    static void askForMarks(QProcess &checker);

    // True while a notice of the checker waits for an answer.
    static bool isUp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readMarks();
    void setUp(bool up);

    QProcess *m_checker = nullptr;
    QByteArray m_pending;
    bool m_up = false;
};

#endif // KVXUPDATENOTICE_H
