#ifndef KVX_TESTS_TYPINGKEYBOARD_H
#define KVX_TESTS_TYPINGKEYBOARD_H

// A keyboard that types at a set pace on a thread of its own, as a user
// types on while the program is busy: each key goes into the window system's
// queue the moment it is typed and reaches whichever window has the keyboard
// when the program reads it (a window blocked by a dialog gets nothing).
// Digits, letters, the blank, "\t" for Tab and "\r" for Return. A test that
// uses it links Qt5::GuiPrivate.

#include <QString>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <chrono>
#include <thread>

namespace KvxTest {

class TypingKeyboard
{
public:
    TypingKeyboard() = default;
    TypingKeyboard(const TypingKeyboard &) = delete;
    TypingKeyboard &operator=(const TypingKeyboard &) = delete;
    ~TypingKeyboard() { waitDone(); }

    // Starts typing keys, pauseMs apart; returns at once.
    void type(const QString &keys, int pauseMs)
    {
        waitDone();
        m_thread = std::thread([keys, pauseMs] {
            for (int i = 0; i < keys.size(); ++i) {
                if (i > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                const QChar c = keys.at(i);
                int key = 0;
                QString text(c);
                if (c == QLatin1Char('\t')) {
                    key = Qt::Key_Tab;
                } else if (c == QLatin1Char('\r')) {
                    key = Qt::Key_Return;
                } else {
                    key = c.toUpper().unicode();
                }
                for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease })
                    QWindowSystemInterface::handleKeyEvent<
                        QWindowSystemInterface::AsynchronousDelivery>(nullptr, type, key,
                                                                      Qt::NoModifier, text);
            }
        });
    }

    void waitDone()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

} // namespace KvxTest

#endif // KVX_TESTS_TYPINGKEYBOARD_H
