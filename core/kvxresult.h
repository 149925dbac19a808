#ifndef KVXRESULT_H
#define KVXRESULT_H

#include "core/kvxerror.h"

#include <QtGlobal>

#include <utility>

// A value, or the error that kept an operation from giving one. A failed
// result has no value: callers ask isError() (or isOk()) and read value()
// only from a result that is ok.
template<typename T> class [[nodiscard]] KVXResult
{
public:
    KVXResult(T value)
        : m_value(std::move(value))
    {
    }
    // A failure (a cancel is one). Handed an error value that is none (a
    // driver that failed without saying why), the result still fails,
    // without words: a failure must not pass as a value.
    KVXResult(const KVXError &error)
        : m_error(error.isError() ? error : KVXError::failure(QString()))
    {
    }

    bool isOk() const { return m_error.isOk(); }
    bool isError() const { return m_error.isError(); }
    const T &value() const
    {
        Q_ASSERT(isOk());
        return m_value;
    }
    const KVXError &error() const { return m_error; }

private:
    T m_value {};
    KVXError m_error;
};

#endif // KVXRESULT_H
