#ifndef KVXDOCUMENTSTANDINS_H
#define KVXDOCUMENTSTANDINS_H

// Program-wide pieces the document store calls but does not own.

// writeCompleterValues: the document adds the units list to the stored
// suggestion lists when it makes a new document.
#include "core/completerstore.h"

#endif // KVXDOCUMENTSTANDINS_H
