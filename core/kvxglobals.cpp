#include "core/kvxglobals.h"

bool g_companyColumnWidthsImported = false;
