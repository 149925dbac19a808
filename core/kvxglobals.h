#ifndef KVXGLOBALS_H
#define KVXGLOBALS_H

class KVXMainWindow;
class KVXSpellChecker;

// Unsaved changes of the open document. Set by every key press (KeyPressEater)
// and by editing code, cleared by new, open and save; read by the save question.
extern bool g_documentModified;

// Set by the settings exchange after it has written new column widths of the
// company lists; the project data dialog applies them and clears it.
extern bool g_companyColumnWidthsImported;

// The one main window; a local object of main(), null before and after it.
extern KVXMainWindow *g_mainWindow;

// The one spell checker; null when the dictionary of the chosen language is
// missing. Lives until the process ends.
extern KVXSpellChecker *g_spellChecker;

#endif // KVXGLOBALS_H
