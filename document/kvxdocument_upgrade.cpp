// What opening does beyond the current schema: bringing older documents up to
// date and tidying an opened one. Documents of the current schema need
// nothing here.
#include "document/kvxdocument.h"

bool KVXDocument::upgradeSchema(const TableMap &tables)
{
    Q_UNUSED(tables)
    return true;
}

void KVXDocument::runOpenPasses() { }

void KVXDocument::showUpgradeNotice() { }
