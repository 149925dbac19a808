#include "widgets/kvxnewnameoffer.h"

#include "core/kvxdialogedits.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxerror.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "document/kvxwaitingnames.h"
#include "widgets/kvxcompanydialog.h"

#include <QApplication>
#include <QPointer>

#include <utility>

namespace {

// A new person (list 1) or firm (list 2); its id, or -1.
int storeEntry(KVXDocument *document, bool person, const QString &company, const QString &name,
               const QString &type, KVXError *why)
{
    KVXSqlTableModel *model = person ? document->modelCompany1() : document->modelCompany2();
    const KVXResult<int> added
        = person ? document->appendCompany1(type) : document->appendCompany2();
    if (!model || added.isError()) {
        *why = added.error();
        return -1;
    }
    const int row = added.value();
    // The id is handed out with the new row; after the store the list may be
    // sorted (by the project data dialog, say), and the row number then
    // names another company.
    const QVariant id = model->fieldData(row, QStringLiteral("id"));
    // A person's type is stored with the row itself.
    const bool stored = model->setFieldData(row, QStringLiteral("lastname"), name)
        && model->setFieldData(row, QStringLiteral("company"), company)
        && (person || model->setFieldData(row, QStringLiteral("type"), type)) && model->submitAll();
    if (!stored || !id.isValid() || id.isNull()) {
        if (!stored)
            model->revertRow(row);
        return -1;
    }
    return id.toInt();
}

// At the program's end nobody confirms the dialog, and an entry nobody
// confirmed is not made: what its fields hold is kept beside the report's
// edits, and the next open names it with the names that waited for their
// offer. A session's save request keeps it too, and the program may run
// on: *kept is what stands kept for the dialog, taken back when its fields
// changed since and once it is answered. Whether the dialog held anything.
bool keepUnanswered(const KVXCompanyDialog *dialog, const QString &typedName, QString *kept)
{
    if (!dialog)
        return false;
    QStringList typed;
    for (const auto &field : dialog->typedFields())
        typed << QCoreApplication::translate("CWjCompanyComboBox", "%1 „%2“")
                     .arg(field.first, field.second);
    if (typed.isEmpty() && !typedName.trimmed().isEmpty())
        typed << QStringLiteral("„%1“").arg(typedName.trimmed());
    const QString described = typed.isEmpty()
        ? QString()
        : QCoreApplication::translate("CWjCompanyComboBox",
                                      "%1 – eingegeben in „%2“, nicht bestätigt")
              .arg(typed.join(QStringLiteral(", ")), dialog->windowTitle());
    KVXError named;
    if (!kept->isEmpty() && *kept != described)
        named = KVXWaitingNames::forget(std::exchange(*kept, QString()));
    if (!described.isEmpty() && !named.isError()) {
        named = KVXWaitingNames::keep({ described });
        if (!named.isError())
            *kept = described;
    }
    if (named.isError())
        KVXMessage::showError(dialog->parentWidget(), named);
    // Not kept is still typed text: the store it belongs to is work.
    return !described.isEmpty();
}

} // namespace

KVXNewNameOffer::Made KVXNewNameOffer::ask(KVXDocument *document, int mode,
                                           const QString &typedName, QWidget *over,
                                           const std::function<bool()> &placeStands)
{
    Made made;
    const QPointer<KVXDocument> stillOpen = document;
    const QPointer<QWidget> window = over ? over : QApplication::activeWindow();
    int answer = QDialog::Rejected;
    int category = 0;
    {
        // A child of the window, so it goes with it; the pointer says whether it did.
        const QPointer<KVXCompanyDialog> dialog = new KVXCompanyDialog(mode, window);
        if (!typedName.isEmpty())
            dialog->setTypedName(typedName);
        QString kept;
        {
            const KVXDialogEdits::Open open(
                dialog, dialog->windowTitle(),
                [dialog, typedName, &kept] { return keepUnanswered(dialog, typedName, &kept); });
            answer = dialog->exec();
        }
        if (!kept.isEmpty()) {
            const KVXError taken = KVXWaitingNames::forget(kept);
            if (taken.isError())
                KVXMessage::showError(window, taken);
        }
        if (!dialog)
            return made;
        made.company = dialog->company();
        made.name = dialog->name();
        made.type = dialog->type();
        category = dialog->category();
        delete dialog;
    }
    if (answer != QDialog::Accepted)
        return made;
    if (!stillOpen || (placeStands && !placeStands())) {
        made.outcome = PlaceGone;
        return made;
    }
    // What was asked for is an edit of the document, made or not.
    markDocumentModified();
    const bool byCategory = mode == KVXCompanyDialog::PersonOrFirm;
    if (byCategory && category != 1 && category != 2)
        return made;
    made.person = mode == KVXCompanyDialog::PersonOnly || (byCategory && category == 1);
    KVXError why;
    made.id = storeEntry(stillOpen, made.person, made.company, made.name, made.type, &why);
    if (made.id >= 0) {
        made.outcome = Stored;
        return made;
    }
    made.outcome = StoreFailed;
    QString text = QCoreApplication::translate("CWjCompanyComboBox",
                                               "Der neue Eintrag konnte nicht gespeichert werden.");
    if (why.isError() && !why.fullText().isEmpty())
        text += QStringLiteral("\n\n") + why.fullText();
    KVXMessage::critical(window, QCoreApplication::translate("CWjCompanyComboBox", "Fehler"), text);
    return made;
}
