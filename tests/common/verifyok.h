#ifndef KVX_TESTS_VERIFYOK_H
#define KVX_TESTS_VERIFYOK_H

#include "core/kvxerror.h"
#include "core/kvxresult.h"

#include <QString>
#include <QtTest>

namespace KvxTest {

// What a failed error value says, for a test's failure message: its words,
// or what kind of failure it is where it has none.
inline QString failureText(const KVXError &error)
{
    if (error.isOk())
        return QString();
    if (error.isCancelled())
        return QStringLiteral("cancelled by the user");
    if (error.isAlreadyShown())
        return QStringLiteral("failed, already shown to the user");
    const QString text = error.fullText();
    return text.isEmpty() ? QStringLiteral("failed without words") : text;
}

template<typename T> QString failureText(const KVXResult<T> &result)
{
    return result.isOk() ? QString() : failureText(result.error());
}

} // namespace KvxTest

// Checks that x is ok, as QVERIFY would, and names the error where x
// failed, so that the test's output says why. x is a KVXError or a
// KVXResult, evaluated once.
#define KVX_VERIFY_OK(expression)                                                                  \
    do {                                                                                           \
        const auto &kvxVerified = (expression);                                                    \
        if (!QTest::qVerify(kvxVerified.isOk(), #expression " is ok",                              \
                            qPrintable(KvxTest::failureText(kvxVerified)), __FILE__, __LINE__))    \
            return;                                                                                \
    } while (false)

#endif // KVX_TESTS_VERIFYOK_H
