#include "core/kvxglobals.h"

bool g_documentModified = false;
KVXMainWindow *g_mainWindow = nullptr;
KVXSpellChecker *g_spellChecker = nullptr;
