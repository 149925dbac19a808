// A daily report handed to the mail program, addressed to one of the
// project's address lists, as "Speichern && Senden" of the mail dialog does
// it, with the subject and body the document stores (or the defaults).
#include "tools/kvxtool/kvxtool.h"

#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "exchange/kvxmaildialog.h"

namespace {
// The id of the address list with that name, or with that id when no list
// is named so; -1 (and a message) when there is none.
int addressListId(KVXDocument &document, const QString &list)
{
    KVXSqlTableModel *lists = document.modelAddressList();
    const int rows = lists ? lists->rowCount(QModelIndex(), true) : 0;
    for (int row = 0; row < rows; ++row) {
        if (lists->fieldData(row, QStringLiteral("name")).toString() == list)
            return lists->fieldData(row, QStringLiteral("id")).toInt();
    }
    bool isNumber = false;
    const int id = list.toInt(&isNumber);
    if (isNumber && lists && lists->rowById(id) >= 0)
        return id;
    KvxTool::error(QStringLiteral("Adressliste %1 nicht gefunden").arg(list));
    return -1;
}

int runMail(const QStringList &args)
{
    if (args.size() != 3)
        return KvxTool::usage(QStringLiteral("mail"));
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, args.at(0)))
        return 1;
    bool sent = false;
    const int row = KvxTool::findReport(document, args.at(1));
    const int listId = row < 0 ? -1 : addressListId(document, args.at(2));
    if (listId >= 0) {
        KVXMailDialog dialog;
        dialog.slotDocumentOpened(&document);
        dialog.setEntryId(
            document.modelEntryAll()->fieldData(row, QStringLiteral("id"), Qt::EditRole).toInt());
        sent = dialog.sendMail(listId);
        dialog.slotDocumentClosed(&document);
    }
    KvxTool::closed(document);
    if (!sent)
        KvxTool::error(QStringLiteral("mail: nichts versendet"));
    return sent ? 0 : 1;
}

KVXToolCommand mailCommand("mail", "FILE NUMBER LIST",
                           "hands report NUMBER as a PDF to the mail program (xdg-email on PATH), "
                           "addressed to the address list LIST (name or id)",
                           &runMail);
} // namespace
