#ifndef KVXENTRYNUMBERWIDTH_H
#define KVXENTRYNUMBERWIDTH_H

#include <QString>

class KVXDocument;

// What the two report number dialogs share: the document's number width
// and the conversions between the dialogs' fields and the number text.
namespace KVXEntryNumberWidth {

// Whether the document is there and open.
bool hasDocument(const KVXDocument *document);
// Leading digits of the first report's number; -1 when it starts with no
// digit or there is no report; 3 without an open document.
int current(const KVXDocument *document);
// Highest number the field accepts at that width.
int maximum(int width);
// The value of a stored number text; a text longer than the width loses its
// last character (the index letter) first. 0 when it is no number.
int numberValue(const QString &numberText, int width);
// The value zero-padded to the width; a negative width pads nothing.
QString padded(int value, int width);
// 'a' gives 1 ... 'z' 26, 0 gives 0.
int letterValue(char code);
char letterCode(int value);

} // namespace KVXEntryNumberWidth

#endif // KVXENTRYNUMBERWIDTH_H
