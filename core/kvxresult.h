#ifndef KVXRESULT_H
#define KVXRESULT_H

#include "core/kvxerror.h"

#include <QtGlobal>

#include <optional>
#include <utility>

// A value, or the error that kept an operation from giving one. A failed
// result has no value: callers ask isError() (or isOk()) and read value()
// only from a result that is ok.
//
// Reading the value of a failed result is a fault of the caller, and so is
// making a result from an error value that is none. The checks hold in every
// build, not only where Q_ASSERT does: the program logs the fault with the
// error and goes on, with a default-made value (an empty text or list, or 0:
// no id of a row, but the number of the first row, so such a value is not
// safe to act on), or with a failure that says the work failed; a test
// program makes it fatal (KVXError::setFaultHandler), so the suite names the
// caller.
template<typename T> class [[nodiscard]] KVXResult
{
public:
    KVXResult(T value)
        : m_value(std::move(value))
    {
    }
    // A failure (a cancel is one). Handed an error value that is none, the
    // result still fails, for a failure must not pass as a value; and as a
    // failure without words, it is a caller's fault, reported as one.
    KVXResult(const KVXError &error)
        : m_error(error)
    {
        if (Q_UNLIKELY(!error.isError())) {
            m_error = KVXError::failureWithoutError();
            KVXError::reportFault(QStringLiteral("result made from no error"), m_error);
        }
    }

    bool isOk() const { return m_value.has_value(); }
    bool isError() const { return !m_value.has_value(); }
    const T &value() const
    {
        if (Q_LIKELY(m_value.has_value()))
            return *m_value;
        KVXError::reportFault(QStringLiteral("value() of a failed result"), m_error);
        static const T none {};
        return none;
    }
    const KVXError &error() const { return m_error; }

private:
    std::optional<T> m_value;
    KVXError m_error;
};

#endif // KVXRESULT_H
