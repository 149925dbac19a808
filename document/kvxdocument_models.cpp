// Table models of the document: how each is configured, the accessors and the
// appends that fill new rows with their defaults.
#include "core/companyoutputformat.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxprojecttablemodel.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace {
using Column = KVXReportSections::ModelColumn;

// Plain int copies of the QVariant type codes, so that the column tables below stay short and fit
// the int that setFieldType() is given.
constexpr int Bool = QVariant::Bool;
constexpr int Int = QVariant::Int;
constexpr int String = QVariant::String;
constexpr int ByteArray = QVariant::ByteArray;
constexpr int Date = QVariant::Date;
constexpr int Time = QVariant::Time;
constexpr int DateTime = QVariant::DateTime;

// Compares the text and not the pointer, so a title that merely spells the same sign counts as
// well.
bool isSigma(const char *title)
{
    return qstrcmp(title, KVXReportSections::Sigma) == 0;
}

using namespace KVXReportSections;

// Walks a column table and configures the model field by field. The type is set for every column,
// while header and display flags are set only where the table gives them: a null title or a
// display of 0 leaves the model's own setting untouched.
void applyColumns(KVXSqlTableModel *model, const QVector<Column> &columns)
{
    for (const Column &column : columns) {
        const QString field = QString::fromLatin1(column.field);
        model->setFieldType(field, column.type);
        if (column.title) {
            // The sigma sign is decoded as UTF-8 and bypasses tr(), because it is a symbol and not
            // a word to translate. Other titles are translated here, at run time, in the
            // KVXDocument context.
            const QString title = isSigma(column.title)
                ? QString::fromUtf8(KVXReportSections::Sigma)
                : KVXDocument::tr(column.title);
            model->setFieldHeaderData(field, Qt::Horizontal, title, Qt::EditRole);
        }
        if (column.display)
            model->setFieldDisplay(field, column.display);
    }
}

// Column table shared by both company models. Only the header of "type" depends on the argument:
// "Typ" for the first list, "Gewerk" for the second. QT_TRANSLATE_NOOP merely marks the texts for
// the translation tools; applyColumns() does the translating, so the context named here must stay
// the one whose tr() is called there.
QVector<Column> companyColumns(bool firstList)
{
    return { { "id", Int, nullptr, 0 },
             { "category", Int, nullptr, 0 },
             { "type", String,
               firstList ? QT_TRANSLATE_NOOP("KVXDocument", "Typ")
                         : QT_TRANSLATE_NOOP("KVXDocument", "Gewerk"),
               0 },
             { "firstname", String, QT_TRANSLATE_NOOP("KVXDocument", "Vorname"), 0 },
             { "lastname", String, QT_TRANSLATE_NOOP("KVXDocument", "Nachname"), 0 },
             { "company", String, QT_TRANSLATE_NOOP("KVXDocument", "Firma"), 0 },
             { "street", String, QT_TRANSLATE_NOOP("KVXDocument", "Straße"), 0 },
             { "plz", String, QT_TRANSLATE_NOOP("KVXDocument", "PLZ"), 0 },
             { "city", String, QT_TRANSLATE_NOOP("KVXDocument", "Stadt"), 0 },
             { "telephone", String, QT_TRANSLATE_NOOP("KVXDocument", "Telefon"), 0 },
             { "telefax", String, QT_TRANSLATE_NOOP("KVXDocument", "Fax"), 0 },
             { "mobile", String, QT_TRANSLATE_NOOP("KVXDocument", "Handy"), 0 },
             { "email", String, QT_TRANSLATE_NOOP("KVXDocument", "E-Mail"), 0 } };
}
} // namespace

// Steps of the model recipe up to the filter; the caller adds sort and
// columns, then select() and the id generator.
KVXSqlTableModel *KVXDocument::makeModel(int kind, const QString &table, const QString &filter,
                                         bool manualSubmit)
{
    // The kind decides the class. ensureDocumentModels() casts the AllEntries result to
    // KVXAllEntryTableModel, so that branch and the cast have to change together.
    KVXSqlTableModel *model;
    if (kind == KVXSqlTableModel::AllEntries)
        model = new KVXAllEntryTableModel(kind, this, *database());
    else if (kind == KVXSqlTableModel::Kvx)
        model = new KVXProjectTableModel(kind, this, *database());
    else
        model = new KVXSqlTableModel(kind, this, *database());
    // With manual submit, edits stay in the model's cache until submitAll() writes them. Otherwise
    // the strategy the model was constructed with remains in force.
    if (manualSubmit)
        model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    // The table has to come before the filter, since setTable() resets the model and would drop a
    // filter set earlier. It also loads the field list that fieldIndex() needs later. Nothing is
    // read from the table yet; that waits for the caller's select().
    model->setTable(table);
    if (!filter.isEmpty())
        model->setFilter(filter);
    return model;
}

// primeInsert is emitted while a new row is being prepared and passes its record by reference, so
// the slot can still fill in values before the row is stored. Call this once per model: a second
// call would connect the slot twice and run it twice for each new row.
void KVXDocument::connectIdGenerator(KVXSqlTableModel *model)
{
    connect(model, &QSqlTableModel::primeInsert, this, &KVXDocument::sqlTableIdGenerator);
}

// Builds the models that exist once per document. Each block runs only while its pointer is null,
// so repeated calls are cheap and a call after releaseModels() builds them all again. In each
// block the columns are configured before select(), and the id generator is connected last because
// it matters only for later inserts.
void KVXDocument::ensureDocumentModels()
{
    if (!m_modelMeta) {
        // No id generator is connected for this table: its columns are a key and a value, without
        // an id to assign.
        m_modelMeta = makeModel(KVXSqlTableModel::Meta, QStringLiteral("meta"));
        applyColumns(m_modelMeta,
                     { { "key", String, nullptr, 0 }, { "value", String, nullptr, 0 } });
        m_modelMeta->select();
    }
    if (!m_modelKvx) {
        m_modelKvx = makeModel(KVXSqlTableModel::Kvx, QStringLiteral("kvx"));
        applyColumns(m_modelKvx,
                     { { "id", Int, nullptr, 0 },
                       { "name", String, nullptr, 0 },
                       { "logo_image_id", Int, nullptr, 0 },
                       { "logo_align", Int, nullptr, 0 },
                       { "headline_left", String, nullptr, 0 },
                       { "headline_center", String, nullptr, 0 },
                       { "headline_right", String, nullptr, 0 },
                       { "footer_left", String, nullptr, 0 },
                       { "footer_center", String, nullptr, 0 },
                       { "footer_right", String, nullptr, 0 },
                       { "createdate", DateTime, nullptr, 0 },
                       { "entrycounter", Int, nullptr, 0 },
                       { "display_empty_categories", Bool, nullptr, 0 } });
        m_modelKvx->select();
        connectIdGenerator(m_modelKvx);
    }
    if (!m_modelAddressList) {
        m_modelAddressList
            = makeModel(KVXSqlTableModel::AddressList, QStringLiteral("addresslist"));
        applyColumns(m_modelAddressList,
                     { { "id", Int, nullptr, 0 },
                       { "name", String, QT_TRANSLATE_NOOP("KVXDocument", "Adressenliste"), 0 } });
        m_modelAddressList->select();
        connectIdGenerator(m_modelAddressList);
    }
    // Both company models read the table "company", and makeModel() gets no filter for either.
    // They differ in their kind, in the header of "type", and in the category that
    // appendCompany1() and appendCompany2() write.
    if (!m_modelCompany1) {
        m_modelCompany1 = makeModel(KVXSqlTableModel::Company1, QStringLiteral("company"));
        m_modelCompany1->showCompanyRows(KVXSqlTableModel::CompanyRows::WithFrozenCopies);
        applyColumns(m_modelCompany1, companyColumns(true));
        m_modelCompany1->select();
        connectIdGenerator(m_modelCompany1);
    }
    if (!m_modelCompany2) {
        m_modelCompany2 = makeModel(KVXSqlTableModel::Company2, QStringLiteral("company"));
        m_modelCompany2->showCompanyRows(KVXSqlTableModel::CompanyRows::WithFrozenCopies);
        applyColumns(m_modelCompany2, companyColumns(false));
        m_modelCompany2->select();
        connectIdGenerator(m_modelCompany2);
    }
    if (!m_modelEntryAll) {
        // The static_cast is valid only because makeModel() creates a KVXAllEntryTableModel for
        // the kind AllEntries. The compiler would not notice if that branch changed.
        m_modelEntryAll = static_cast<KVXAllEntryTableModel *>(
            makeModel(KVXSqlTableModel::AllEntries, QStringLiteral("entry")));
        applyColumns(m_modelEntryAll,
                     { { "id", Int, nullptr, 0 },
                       { "locked", Int, nullptr, 0 },
                       { "persistent_document", ByteArray, nullptr, 0 },
                       { "persistent_document_ct", String, nullptr, 0 },
                       { "number", String, QT_TRANSLATE_NOOP("KVXDocument", "Baubericht"), 0 },
                       { "inspection_date", Date, QT_TRANSLATE_NOOP("KVXDocument", "Datum"), 0 },
                       { "inspection_time_from", Time, nullptr, 0 },
                       { "inspection_time_to", Time, nullptr, 0 },
                       { "env_time", Time, nullptr, 0 },
                       { "env_weather1", String, nullptr, 0 },
                       { "env_weather2", String, nullptr, 0 },
                       { "env_weather3", String, nullptr, 0 },
                       { "env_temperature", String, nullptr, 0 },
                       { "env_humidity", String, nullptr, 0 },
                       { "progress", String, nullptr, 0 },
                       { "deficiencies", String, nullptr, 0 },
                       { "tests", String, nullptr, 0 },
                       { "interventions", String, nullptr, 0 },
                       { "special_incidents", String, nullptr, 0 },
                       { "construction_material_sample", Bool, nullptr, 0 },
                       { "notice", String, nullptr, 0 },
                       { "print_notice", Bool, nullptr, 0 },
                       { "print_telephone_notice", Bool, nullptr, 0 } });
        // Runs before select(), so that whatever it changes in the table is already part of the
        // first read. Its result decides whether the row loop below is needed.
        const bool suffixesSet = applyDraftSuffixesInSql();
        m_modelEntryAll->select();
        connectIdGenerator(m_modelEntryAll);
        // Fallback when the SQL statement did not do the job: the suffix is then updated row by
        // row. This has to follow select(), because there are no rows to walk before it.
        if (!suffixesSet) {
            const int rows = m_modelEntryAll->rowCount(QModelIndex(), true);
            for (int row = 0; row < rows; ++row)
                updateDraftSuffix(row);
        }
    }
    // This table borrows the kind Meta and has no id column, so no generator is connected. The
    // explicit false keeps the edit strategy from the constructor instead of switching to manual
    // submit.
    if (!m_modelExternalEntryNumber) {
        m_modelExternalEntryNumber = makeModel(
            KVXSqlTableModel::Meta, QStringLiteral("external_entry_number"), QString(), false);
        applyColumns(m_modelExternalEntryNumber,
                     { { "number", String, nullptr, 0 }, { "filepath", String, nullptr, 0 } });
        m_modelExternalEntryNumber->select();
    }
}

// Builds the item model of one address list on first use and keeps it under the list id. A list
// that already has a model is left alone, so its pending edits and the pointers handed out stay
// valid.
void KVXDocument::ensureAddressListItemModel(int listId)
{
    if (m_modelAddressListItems.contains(listId))
        return;
    // The filter limits the model to one list: for list 7 it reads addresslist_id = '7'. A new row
    // must therefore carry the same addresslist_id, or it would be missing after the next
    // select(); appendAddressListItem() sets it.
    KVXSqlTableModel *model
        = makeModel(KVXSqlTableModel::AddressListItem, QStringLiteral("addresslist_item"),
                    QStringLiteral("addresslist_id = '%1'").arg(listId));
    applyColumns(
        model,
        { { "id", Int, nullptr, 0 },
          { "addresslist_id", Int, nullptr, 0 },
          { "active", Bool, QT_TRANSLATE_NOOP("KVXDocument", "AN"), KVXSqlTableModel::NoText },
          { "bcc", Bool, QT_TRANSLATE_NOOP("KVXDocument", "BCC"), KVXSqlTableModel::NoText },
          { "type", String, QT_TRANSLATE_NOOP("KVXDocument", "Typ/Gewerk"), 0 },
          { "lastname", String, QT_TRANSLATE_NOOP("KVXDocument", "Nachname"), 0 },
          { "company", String, QT_TRANSLATE_NOOP("KVXDocument", "Firma"), 0 },
          { "email", String, QT_TRANSLATE_NOOP("KVXDocument", "E-Mail"), 0 } });
    model->select();
    m_modelAddressListItems.insert(listId, model);
    connectIdGenerator(model);
}

// Loads every section that buildOrder() names for one report. Sections already loaded for that
// entry are skipped by ensureEntryModel(), so a partly loaded report is only completed.
void KVXDocument::ensureEntryModels(int entryId)
{
    for (int index : KVXReportSections::buildOrder())
        ensureEntryModel(index, entryId);
}

// Builds the model of one section for one report, unless it exists. The index is used unchecked
// here, so it has to be a valid position in m_entryModels; modelOfSection() checks it before
// calling.
void KVXDocument::ensureEntryModel(int index, int entryId)
{
    if (m_entryModels[index].contains(entryId))
        return;
    const Section &category = KVXReportSections::at(index);
    // For entry 12 the filter is entry_id = '12'. A section with a type appends a second condition
    // with AND, which lets sections share one table and still see only their own rows.
    QString filter = QStringLiteral("entry_id = '%1'").arg(entryId);
    if (category.type)
        filter += QStringLiteral(" AND type = '%1'").arg(category.type);
    KVXSqlTableModel *model = makeModel(category.kind, QString::fromLatin1(category.table), filter);
    model->sectionId = category.sectionId;
    // The field lookup works because makeModel() has already set the table. setSort() does not
    // query by itself, so it has to precede select() to affect the first load.
    if (category.sortByPos)
        model->setSort(model->fieldIndex(QStringLiteral("pos")), Qt::AscendingOrder);
    applyColumns(model, category.columns);
    model->select();
    // The lock is looked up once, when the model is built. Because of the early return above,
    // calling this again for a loaded entry does not refresh the read-only state.
    model->setReadOnly(isEntryIdLocked(entryId));
    m_entryModels[index].insert(entryId, model);
    connectIdGenerator(model);
}

// Deletes all models and resets their pointers and maps, which is what the ensure functions test
// before building anew. Nothing is submitted here, so edits still pending in a model are lost, and
// model pointers held elsewhere become invalid. Deleting a null pointer does nothing, so this also
// works when only some models were built or when it is called twice.
void KVXDocument::releaseModels()
{
    delete m_modelMeta;
    m_modelMeta = nullptr;
    delete m_modelKvx;
    m_modelKvx = nullptr;
    delete m_modelAddressList;
    m_modelAddressList = nullptr;
    qDeleteAll(m_modelAddressListItems);
    m_modelAddressListItems.clear();
    delete m_modelCompany1;
    m_modelCompany1 = nullptr;
    delete m_modelCompany2;
    m_modelCompany2 = nullptr;
    delete m_modelExternalEntryNumber;
    m_modelExternalEntryNumber = nullptr;
    delete m_modelEntryAll;
    m_modelEntryAll = nullptr;
    // Only the maps inside are emptied. m_entryModels keeps its size, so section indexes remain
    // valid and modelOfSection() can fill the maps again.
    for (auto &map : m_entryModels) {
        qDeleteAll(map);
        map.clear();
    }
}

// Collects the entry ids over all sections. The set removes duplicates: an entry loaded in three
// sections is returned once, and an entry counts as soon as one section has a model for it.
QSet<int> KVXDocument::entryIdsWithModels() const
{
    QSet<int> ids;
    for (const auto &map : m_entryModels) {
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            ids.insert(it.key());
    }
    return ids;
}

// Frees the section models of reports that are no longer needed. Models of entries in keep stay,
// and so does any model with unsaved changes. With keep = {5}, and models for 5, a dirty 6 and a
// clean 7, only 7 goes. The decision is made per section, so entry 6 can lose its clean sections
// and keep the dirty one; ensureEntryModel() reloads the others on demand.
void KVXDocument::releaseEntryModelsExcept(const QSet<int> &keep)
{
    for (auto &map : m_entryModels) {
        for (auto it = map.begin(); it != map.end();) {
            if (keep.contains(it.key()) || it.value()->isDirty()) {
                ++it;
                continue;
            }
            // The model is deleted first, while the iterator still points at it. erase() then
            // returns the next position, which is why the loop header has no increment.
            delete it.value();
            it = map.erase(it);
        }
    }
}

// Creates the model on first access, so a caller does not have to load the list beforehand.
KVXSqlTableModel *KVXDocument::modelAddressListItems(int listId)
{
    ensureAddressListItemModel(listId);
    return m_modelAddressListItems.value(listId);
}

// Way in for all section accessors and appends. An index outside 0 to size - 1 gives a null
// pointer, which appendToSection() turns into an error; a valid one loads the section for the
// entry if necessary.
KVXSqlTableModel *KVXDocument::modelOfSection(int section, int entryId)
{
    if (section < 0 || section >= m_entryModels.size())
        return nullptr;
    ensureEntryModel(section, entryId);
    return m_entryModels[section].value(entryId);
}

KVXSqlTableModel *KVXDocument::modelOfSection(const KVXReportSections::Section &section,
                                              int entryId)
{
    return modelOfSection(KVXReportSections::indexOf(section), entryId);
}

// Puts a new row together in three layers, each replacing equal keys of the one before: the
// section's defaults, the caller's values, and finally the entry id. On success the result is the
// row number in the section's model.
KVXResult<int> KVXDocument::appendToSection(int section, int entryId,
                                            const QHash<QString, QVariant> &values)
{
    KVXSqlTableModel *model = modelOfSection(section, entryId);
    if (!model)
        return KVXError::failure(
            tr("Dieser Bereich des Berichts ist nicht geladen; die Zeile wurde nicht angelegt."));
    // newRow() is given the loaded model, so the section can derive defaults from it.
    QHash<QString, QVariant> row = KVXReportSections::at(section).newRow(model);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.insert(it.key(), it.value());
    // Set last, so that neither defaults nor caller can put the row into another report; it would
    // then not match the model's filter.
    row.insert(QStringLiteral("entry_id"), entryId);
    return appendRowTo(model, row);
}

// Common end of all appends in this code. A null model is reported as an error, so callers may
// pass a model that was not built.
KVXResult<int> KVXDocument::appendRowTo(KVXSqlTableModel *model,
                                        const QHash<QString, QVariant> &values)
{
    if (!model)
        return KVXError::failure(
            tr("Die Tabelle ist nicht geladen; die Zeile wurde nicht angelegt."));
    // Has to exist before appendRow() runs, since a refusal during the insert is read from it
    // afterwards.
    const InsertRefusal refusal(this);
    const int row = model->appendRow(values);
    // Row 0 is a valid result, the first row of an empty table; only a negative number means that
    // nothing was added.
    if (row >= 0)
        return row;
    // The most specific reason wins: first a refusal of the insert, then the model's storage
    // error, and last the general text. That last step matters because the model may hold no error
    // even though no row was added, and the caller must still get a failure.
    if (refusal.error().isError())
        return refusal.error();
    const KVXError stored = model->storeError(tr("Die Zeile konnte nicht angelegt werden."));
    return stored.isError() ? stored
                            : KVXError::failure(tr("Die Zeile konnte nicht angelegt werden."));
}

namespace {
// Turns a table kind into the section index used by m_entryModels, so that the accessors below do
// not depend on the order of the sections.
int sectionOfKind(KVXSqlTableModel::TableKind kind)
{
    return KVXReportSections::indexOfKind(kind);
}
} // namespace

// This and the following accessors load their section on first use and return the cached model
// afterwards. The pointer stays with the document: releaseModels() or releaseEntryModelsExcept()
// may delete it, so it should not be kept across those calls.
KVXSqlTableModel *KVXDocument::modelEntryAttendee(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::Attendee), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryWorkforce(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::Workforce), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryTimeRecording(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::TimeRecording), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryDelay(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::Delay), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryObstruction(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::Obstruction), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryDfcy(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::Deficiency), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryAcceptance(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::Acceptance), entryId);
}
// Photo sections are found by category here, while the numbered accessors below go by table kind.
// Both must lead to the same section for the same photos.
KVXSqlTableModel *KVXDocument::modelEntryPhoto(KVXPhotoCategory category, int entryId)
{
    return modelOfSection(KVXReportSections::indexOfPhotoCategory(category), entryId);
}
// The numbers 1 to 5 stand for progress, deficiency, obstruction, construction measure and
// construction material. appendEntryPhoto1() to appendEntryPhoto5() use the same order, so model
// and append have to be changed as a pair.
KVXSqlTableModel *KVXDocument::modelEntryPhoto1(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::PhotoProgress), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryPhoto2(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::PhotoDeficiency), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryPhoto3(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::PhotoObstruction), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryPhoto4(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::PhotoConstructionMeasure), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryPhoto5(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::PhotoConstructionMaterial), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryDirective(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::Directive), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryAuxiliaryservice(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::AuxiliaryService), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryConstructionmeasure(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::ConstructionMeasure), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryConstructionmaterial(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::ConstructionMaterial), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryScheduleddelivery(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::ScheduledDelivery), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryTelephoneNotice(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::TelephoneNotice), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryConcern(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::Concern), entryId);
}
KVXSqlTableModel *KVXDocument::modelEntryEquipment(int entryId)
{
    return modelOfSection(sectionOfKind(KVXSqlTableModel::Equipment), entryId);
}

// This and the following appends pass no values of their own: the new row consists of the
// section's defaults and the entry id. They load the section if necessary and return the new row
// number or an error.
KVXResult<int> KVXDocument::appendEntryAttendee(int entryId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::Attendee), entryId);
}
KVXResult<int> KVXDocument::appendEntryWorkforce(int entryId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::Workforce), entryId);
}
KVXResult<int> KVXDocument::appendEntryDelay(int entryId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::Delay), entryId);
}
KVXResult<int> KVXDocument::appendEntryObstruction(int entryId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::Obstruction), entryId);
}
KVXResult<int> KVXDocument::appendEntryDfcy(int entryId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::Deficiency), entryId);
}
KVXResult<int> KVXDocument::appendEntryAcceptance(int entryId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::Acceptance), entryId);
}
KVXResult<int> KVXDocument::appendEntryDirective(int entryId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::Directive), entryId);
}
KVXResult<int> KVXDocument::appendEntryAuxiliaryservice(int entryId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::AuxiliaryService), entryId);
}
KVXResult<int> KVXDocument::appendEntryConstructionmeasure(int entryId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::ConstructionMeasure), entryId);
}
KVXResult<int> KVXDocument::appendEntryConstructionmaterial(int entryId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::ConstructionMaterial), entryId);
}
KVXResult<int> KVXDocument::appendEntryScheduleddelivery(int entryId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::ScheduledDelivery), entryId);
}
KVXResult<int> KVXDocument::appendEntryTelephoneNotice(int entryId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::TelephoneNotice), entryId);
}
KVXResult<int> KVXDocument::appendEntryConcern(int entryId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::Concern), entryId);
}
KVXResult<int> KVXDocument::appendEntryEquipment(int entryId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::Equipment), entryId);
}

// Unlike the plain appends, a time recording also needs the workforce row it belongs to, so
// workforce_id is laid over the defaults.
KVXResult<int> KVXDocument::appendEntryTimeRecording(int entryId, int workforceId)
{
    return appendToSection(sectionOfKind(KVXSqlTableModel::TimeRecording), entryId,
                           { { QStringLiteral("workforce_id"), workforceId } });
}

// Shared by the five photo appends; the category picks the section, and the three values replace
// its defaults.
KVXResult<int> KVXDocument::appendEntryPhoto(KVXPhotoCategory category, int entryId,
                                             const QDate &date, const QString &caption, int imageId)
{
    // An image id of 0 means no picture and becomes a null integer, so the column receives NULL
    // instead of a reference to an image 0; an id of 17 is passed as it is. A null caption is
    // replaced by an empty string, because Qt binds a null QString as NULL.
    return appendToSection(
        KVXReportSections::indexOfPhotoCategory(category), entryId,
        { { QStringLiteral("photo_image_id"),
            imageId == 0 ? QVariant(QVariant::Int) : QVariant(imageId) },
          { QStringLiteral("caption"), caption.isNull() ? QStringLiteral("") : caption },
          { QStringLiteral("date"), date } });
}

KVXResult<int> KVXDocument::appendEntryPhoto1(int entryId, const QDate &date,
                                              const QString &caption, int imageId)
{
    return appendEntryPhoto(PhotoCategoryProgress, entryId, date, caption, imageId);
}
KVXResult<int> KVXDocument::appendEntryPhoto2(int entryId, const QDate &date,
                                              const QString &caption, int imageId)
{
    return appendEntryPhoto(PhotoCategoryDeficiency, entryId, date, caption, imageId);
}
KVXResult<int> KVXDocument::appendEntryPhoto3(int entryId, const QDate &date,
                                              const QString &caption, int imageId)
{
    return appendEntryPhoto(PhotoCategoryObstruction, entryId, date, caption, imageId);
}
KVXResult<int> KVXDocument::appendEntryPhoto4(int entryId, const QDate &date,
                                              const QString &caption, int imageId)
{
    return appendEntryPhoto(PhotoCategoryConstructionMeasure, entryId, date, caption, imageId);
}
KVXResult<int> KVXDocument::appendEntryPhoto5(int entryId, const QDate &date,
                                              const QString &caption, int imageId)
{
    return appendEntryPhoto(PhotoCategoryConstructionMaterial, entryId, date, caption, imageId);
}

// Uses the list model directly and does not build it. Before ensureDocumentModels() has run, the
// pointer is null and the caller gets the error from appendRowTo().
KVXResult<int> KVXDocument::appendAddressList()
{
    return appendRowTo(m_modelAddressList, { { QStringLiteral("name"), tr("Neue Adressliste") } });
}

// Loads the item model of the list if necessary. A new item starts switched off ("active" false)
// but preset to BCC, and its text fields are empty strings rather than NULL.
KVXResult<int> KVXDocument::appendAddressListItem(int listId)
{
    return appendRowTo(modelAddressListItems(listId),
                       { { QStringLiteral("addresslist_id"), listId },
                         { QStringLiteral("active"), false },
                         { QStringLiteral("bcc"), true },
                         { QStringLiteral("type"), QStringLiteral("") },
                         { QStringLiteral("lastname"), QStringLiteral("") },
                         { QStringLiteral("company"), QStringLiteral("") },
                         { QStringLiteral("email"), QStringLiteral("") } });
}

// Full set of values for a new company row, so that no text column is left NULL. companyValues(2,
// QString()) gives category 2, an empty type and empty strings for the remaining names from
// companyFieldNames().
static QHash<QString, QVariant> companyValues(int category, const QString &type)
{
    QHash<QString, QVariant> values { { QStringLiteral("category"), category },
                                      { QStringLiteral("type"),
                                        type.isNull() ? QStringLiteral("") : type } };
    for (const QString &field : companyFieldNames()) {
        // Keeps category and type, which are already set, from being overwritten with an empty
        // string if the name list contains them.
        if (!values.contains(field))
            values.insert(field, QStringLiteral(""));
    }
    return values;
}

// New companies of the first list get category 1, and the caller may preset their type. The model
// must already have been built by ensureDocumentModels(), otherwise an error is returned.
KVXResult<int> KVXDocument::appendCompany1(const QString &type)
{
    return appendRowTo(m_modelCompany1, companyValues(1, type));
}

// The second list writes category 2 and starts with an empty type, which is its "Gewerk" column.
KVXResult<int> KVXDocument::appendCompany2()
{
    return appendRowTo(m_modelCompany2, companyValues(2, QString()));
}
