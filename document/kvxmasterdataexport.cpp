/*
 * Runs a document's master-data export over a temporary SQLite connection and returns the export's
 * error.
 */
#include "document/kvxmasterdataexport.h"

#include "document/kvxdocument.h"

#include <QSqlDatabase>

namespace {
const char ExportConnection[] = "EXPORTDOC";
}

KVXError writeMasterDataExportFile(KVXDocument *document, const QString &file,
                                   const QString &exportPath)
{
    KVXError exported;
    {
        QSqlDatabase exportDb
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(ExportConnection));
        exportDb.setDatabaseName(file);
        exported = document->writeMasterDataExport(exportDb, exportPath);
        exportDb.close();
    }
    // The block has destroyed exportDb by now; Qt warns when a connection is removed while a
    // handle still uses it.
    QSqlDatabase::removeDatabase(QLatin1String(ExportConnection));
    return exported;
}
