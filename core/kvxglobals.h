#ifndef KVXGLOBALS_H
#define KVXGLOBALS_H

// Unsaved changes of the open document, read by the save question. Written
// only through markDocumentModified() and clearDocumentModified()
// (core/kvxdocumentmodified.h), which the window title follows.
extern bool g_documentModified;

// Set by the settings exchange after it has written new column widths of the
// company lists; the project data dialog applies them and clears it.
extern bool g_companyColumnWidthsImported;

#endif // KVXGLOBALS_H
