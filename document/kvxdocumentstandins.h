#ifndef KVXDOCUMENTSTANDINS_H
#define KVXDOCUMENTSTANDINS_H

// Program-wide pieces the document store calls but does not own.

// writeDefaultCompleterValues: a new document adds the built-in suggestion
// lists the store lacks, the units list among them.
#include "core/completerstore.h"

#endif // KVXDOCUMENTSTANDINS_H
