#include "core/kvxglobals.h"

bool g_documentModified = false;
bool g_companyColumnWidthsImported = false;
