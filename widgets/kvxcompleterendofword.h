#ifndef KVXCOMPLETERENDOFWORD_H
#define KVXCOMPLETERENDOFWORD_H

#include <QString>

// A key whose text ends in one of these characters closes the suggestion
// popup of the fields with suggestions.
inline bool isCompleterEndOfWord(const QString &keyText)
{
    static const QString endOfWord = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?,./;'[]\\-=");
    return !keyText.isEmpty() && endOfWord.contains(keyText.right(1));
}

#endif // KVXCOMPLETERENDOFWORD_H
