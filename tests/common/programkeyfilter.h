#ifndef KVX_TESTS_PROGRAMKEYFILTER_H
#define KVX_TESTS_PROGRAMKEYFILTER_H

// The key filter the program puts on the whole application, for the tests
// that type as a user does: install() from init(), remove() from cleanup(),
// so every test function starts with a fresh one, as the program does.

#include "app/keypresseater.h"

#include <QApplication>

#include <memory>

namespace KvxTest {

class ProgramKeyFilter
{
public:
    ProgramKeyFilter() = default;
    ProgramKeyFilter(const ProgramKeyFilter &) = delete;
    ProgramKeyFilter &operator=(const ProgramKeyFilter &) = delete;
    ~ProgramKeyFilter() { remove(); }

    void install()
    {
        remove();
        m_eater = std::make_unique<KeyPressEater>();
        qApp->installEventFilter(m_eater.get());
    }

    void remove()
    {
        if (m_eater)
            qApp->removeEventFilter(m_eater.get());
        m_eater.reset();
    }

private:
    std::unique_ptr<KeyPressEater> m_eater;
};

} // namespace KvxTest

#endif // KVX_TESTS_PROGRAMKEYFILTER_H
