#ifndef KVXGLOBALS_H
#define KVXGLOBALS_H

// Unsaved changes of the open document. Set by a key press that may change what
// is edited (KeyPressEater) and by editing code, cleared by new, open and save; read by the save
// question.
extern bool g_documentModified;

// Set by the settings exchange after it has written new column widths of the
// company lists; the project data dialog applies them and clears it.
extern bool g_companyColumnWidthsImported;

#endif // KVXGLOBALS_H
