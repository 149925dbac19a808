#ifndef KVXDOCUMENTMODIFIED_H
#define KVXDOCUMENTMODIFIED_H

#include "core/kvxchangedflag.h"

class QObject;
class QWidget;

// The owner of the document-modified flag. Everything that edits the open
// document marks it here, and new, open, save and discard clear it here, so
// that whoever shows the state (the window title) follows the flag's one
// signal instead of each writer remembering to refresh it.
void markDocumentModified();
void clearDocumentModified();

namespace KVXDocumentModified {

// The flag itself, to connect to (KVXChangedFlag::changed): emitted when a
// mark turns it and on every clear. Marked and cleared only through the two
// functions above. Created on first use; lives as long as the program.
KVXChangedFlag *flag();

// Whether the open document holds work its file lacks: an edit marked
// since the last clear, or rows the document wrote since its last save
// (kvxHooks().documentHasUnsavedChanges). What asks before work is lost
// or before a save is taken for granted asks this.
bool isModified();
// The mark alone, without the document's written rows: for tests that
// check that an edit marks.
bool isMarked();

// Keeps the flag across work that is no edit of the document (filling a
// dialog, switching reports): takes the flag as it is and puts it back
// at the end of its scope or at restore(), unless release() lets what
// happened since stand.
class Guard
{
public:
    Guard();
    ~Guard();
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

    // Puts the flag back now; marked all the same when markAnyway.
    void restore(bool markAnyway = false);
    void release();

private:
    bool m_kept;
    bool m_armed = true;
};

// A widget that shows or finds things but stores nothing in the document
// (a search field, a date to jump to): keys typed into it or its children
// are no edit of the document. A widget that only for a time takes no
// edit (a table of a locked report) lifts it again with false.
void setKeysEditNothing(QWidget *widget, bool nothing = true);
bool keysEditNothing(const QObject *receiver);

} // namespace KVXDocumentModified

#endif // KVXDOCUMENTMODIFIED_H
