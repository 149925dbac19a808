#include "core/kvxglobals.h"

bool g_documentModified = false;
bool g_companyColumnWidthsImported = false;
KVXMainWindow *g_mainWindow = nullptr;
KVXSpellChecker *g_spellChecker = nullptr;
