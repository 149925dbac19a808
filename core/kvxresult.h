#ifndef KVXRESULT_H
#define KVXRESULT_H

#include "core/kvxerror.h"

#include <utility>

// A value, or the error that kept an operation from giving one (together
// with the value a failure has always meant to its callers, such as id -1).
template<typename T> class KVXResult
{
public:
    KVXResult(T value)
        : m_value(std::move(value))
    {
    }
    KVXResult(const KVXError &error, T failed)
        : m_value(std::move(failed))
        , m_error(error)
    {
    }

    bool isOk() const { return m_error.isOk(); }
    bool isError() const { return m_error.isError(); }
    const T &value() const { return m_value; }
    const KVXError &error() const { return m_error; }

private:
    T m_value;
    KVXError m_error;
};

#endif // KVXRESULT_H
