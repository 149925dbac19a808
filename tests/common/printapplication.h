#ifndef KVX_TESTS_PRINTAPPLICATION_H
#define KVX_TESTS_PRINTAPPLICATION_H

#include "core/kvxfonts.h"
#include "platform/kvxopener.h"
#include "resources/kvxresources.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUrl>

namespace KvxTest {

// The settings names, German locale and fonts the printouts are checked
// under; printed files are handed to opener, never really opened.
inline void initPrintApplication(KVXOpener::Recorder opener = [](const QUrl &) { return true; })
{
    KVXResources::init();
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnholm - Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Werkjournal"));
    KVXFonts::installSubstitutions();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    KVXOpener::setRecorder(opener);
}

} // namespace KvxTest

#endif // KVX_TESTS_PRINTAPPLICATION_H
