#include "app/kvxupdatenotice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QProcessEnvironment>

namespace {
const char MarksVariable[] = "VERPROBE_NOTICE_MARKS";
const char OpenMark[] = "verprobe-notice: open";
const char ClosedMark[] = "verprobe-notice: closed";
// Only what a checker's run can print matters; a longer line is no mark.
const int LongestLine = 4096;

// Checkers started at start-up and from the menu may both have a notice up.
int noticesUp = 0;
} // namespace

KVXUpdateNotice::KVXUpdateNotice(QProcess *checker, QObject *parent)
    : QObject(parent)
    , m_checker(checker)
{
    connect(checker, &QProcess::readyReadStandardOutput, this, &KVXUpdateNotice::readMarks);
    // However the checker ends, no notice of it is left to wait for.
    connect(checker, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this] { setUp(false); });
    connect(checker, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || error == QProcess::Crashed)
            setUp(false);
    });
    qApp->installEventFilter(this);
    // What the checker said before anyone listened waits in the buffer.
    readMarks();
}

KVXUpdateNotice::~KVXUpdateNotice()
{
    setUp(false);
}

void KVXUpdateNotice::askForMarks(QProcess &checker)
{
    QProcessEnvironment environment = checker.processEnvironment();
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(MarksVariable), QStringLiteral("1"));
    checker.setProcessEnvironment(environment);
}

bool KVXUpdateNotice::isUp()
{
    return noticesUp > 0;
}

void KVXUpdateNotice::readMarks()
{
    // The checker may be started only after its listener is made.
    if (!m_checker->isOpen())
        return;
    m_pending += m_checker->readAllStandardOutput();
    int end = -1;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (line == OpenMark)
            setUp(true);
        else if (line == ClosedMark)
            setUp(false);
    }
    if (m_pending.size() > LongestLine)
        m_pending.clear();
}

void KVXUpdateNotice::setUp(bool up)
{
    if (up == m_up)
        return;
    m_up = up;
    noticesUp += up ? 1 : -1;
}

bool KVXUpdateNotice::eventFilter(QObject *watched, QEvent *event)
{
    // One listener holds the keys for every notice up.
    if (!m_up)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted, so that no shortcut of the program runs either.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // Taken at the first receiver, so each key beeps once.
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
            QApplication::beep();
        return true;
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
