#ifndef KVX_TESTS_SUGGESTIONLISTS_H
#define KVX_TESTS_SUGGESTIONLISTS_H

// The suggestion lists a test types against, stated by the test itself. A
// field's popup opens on whatever its list holds, and whether an account's
// store holds the built-in lists depends on what wrote its settings first;
// a test that types into a field with a list says which texts it meets.

#include "core/completerstore.h"
#include "core/cwjsettings.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace KvxTest {

struct SuggestionList
{
    QString table;
    // Empty for a list that belongs to a whole input field.
    QString field;
    QStringList texts;
};

// Stores each list in the current language with exactly these texts,
// switched on. A completer made afterwards offers them; one made before
// keeps what it loaded.
inline void storeSuggestionLists(const QVector<SuggestionList> &lists)
{
    CWjSettings settings;
    for (const SuggestionList &stated : lists) {
        CompleterList list;
        list.table = stated.table;
        list.field = stated.field.isEmpty() ? QStringLiteral("simple") : stated.field;
        list.values = stated.texts;
        writeCompleterList(settings, list, CompleterPart::Enabled | CompleterPart::Values);
    }
    settings.sync();
}

// The lists of the report's three weather fields, without texts.
inline QVector<SuggestionList> emptyWeatherLists()
{
    return { { QStringLiteral("Witterung Bewölkung"), QString(), {} },
             { QStringLiteral("Witterung Niederschlag"), QString(), {} },
             { QStringLiteral("Witterung Wind"), QString(), {} } };
}

} // namespace KvxTest

#endif // KVX_TESTS_SUGGESTIONLISTS_H
