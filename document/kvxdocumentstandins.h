#ifndef KVXDOCUMENTSTANDINS_H
#define KVXDOCUMENTSTANDINS_H

// Program-wide pieces the document store calls but does not own.

// g_documentModified lives with the other program-wide globals.
#include "core/kvxglobals.h"

// writeCompleterValues: the document adds the units list to the stored
// suggestion lists when it makes a new document.
#include "core/completerstore.h"

#endif // KVXDOCUMENTSTANDINS_H
