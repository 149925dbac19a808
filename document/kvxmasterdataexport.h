#ifndef KVXMASTERDATAEXPORT_H
#define KVXMASTERDATAEXPORT_H

#include "core/kvxerror.h"

#include <QString>

class KVXDocument;

// Writes the master-data export of the document into file (a new SQLite
// file) on a connection of its own that is gone again when this returns;
// exportPath is where the follow-up document will live, as the document
// records it. The error that ended the export.
KVXError writeMasterDataExportFile(KVXDocument *document, const QString &file,
                                   const QString &exportPath);

#endif // KVXMASTERDATAEXPORT_H
