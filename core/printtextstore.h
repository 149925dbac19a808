#ifndef PRINTTEXTSTORE_H
#define PRINTTEXTSTORE_H

#include <QList>
#include <QPair>
#include <QString>

class QSettings;

// The stored print texts. One group "printTexts_<language>" per interface
// language, with its "version" and an array of pairs, the template and the
// printed text, in the form of the suggestion lists' arrays. The layout is
// spelled only here: the print text editor and the settings file read and
// write a language's texts as PrintTexts, and the file names the array as
// arrayName() gives it.
struct PrintTexts
{
    // As stored; -1 where none is, 0 where it is no number.
    int version = -1;
    // Template and printed text, in the stored order; our own lines have an
    // empty template.
    QList<QPair<QString, QString>> pairs;
};

namespace PrintTextStore {

// The version the program writes; texts of an older one are not read.
constexpr int Version = 3;

// "printTexts_<language>".
QString group(int language);
// Whether a group name is that of a language's print texts, with its code.
bool isGroup(const QString &name, int *language = nullptr);
// Whether a name begins as such a group's does, whatever follows.
bool beginsAsGroup(const QString &name);
// The name of the array of pairs.
QString arrayName();
// Whether the program reads texts of that version under that array name:
// anything else, once stored, would be kept and never shown.
bool isReadable(int version, const QString &array);
// A pair's key below the root ("printTexts_31/values/2"), counted from 0.
QString pairKey(int language, int index);

// Whether anything is stored for the language.
bool isStored(QSettings &settings, int language);
PrintTexts read(QSettings &settings, int language);
// Replaces whatever is stored for the language by the texts.
void write(QSettings &settings, int language, const PrintTexts &texts);

} // namespace PrintTextStore

#endif // PRINTTEXTSTORE_H
