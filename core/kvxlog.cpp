/*
 * Holds the single definition behind the diagnostics category declared in the header.
 */
#include "core/kvxlog.h"

// From QtInfoMsg up messages pass by default; debug ones need a rule.
Q_LOGGING_CATEGORY(kvxDiagnostics, "kvx.diagnostics", QtInfoMsg)
