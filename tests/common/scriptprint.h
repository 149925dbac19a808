#ifndef KVX_TESTS_SCRIPTPRINT_H
#define KVX_TESTS_SCRIPTPRINT_H

#include "script/kvxscriptenv.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtDebug>

namespace KvxTest {

// A print run of the installed scripts into the PDF file pdf (kind a
// KVXScriptPrintKind); whether it wrote it without a script error. The
// errors go to the test's log, where a failing row shows why.
inline bool printByScript(int kind, KVXDocument *document, const QList<int> &entryIds,
                          const QString &pdf)
{
    KVXScriptEnv env;
    QStringList errors;
    QObject::connect(&env, &KVXScriptEnv::scriptErrorOccured,
                     [&errors](const QString &file, int line, const QString &message) {
                         errors << QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message);
                     });
    const bool ran = env.runPrint(ScriptPrintPdf, kind, document, entryIds, pdf, nullptr);
    if (!errors.isEmpty())
        qWarning().noquote() << errors.join(QLatin1Char('\n'));
    return ran && errors.isEmpty();
}

} // namespace KvxTest

#endif // KVX_TESTS_SCRIPTPRINT_H
