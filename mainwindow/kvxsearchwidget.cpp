#include "mainwindow/kvxsearchwidget.h"

#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "ui_kvxsearchwidget.h"

#include <QDate>
#include <QHeaderView>
#include <QLocale>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QTreeWidgetItem>

namespace {

using ModelGetter = KVXSqlTableModel *(KVXDocument::*)(int);

const char IconPath[] = ":/KVXMainWindow/Resources/icon-einstellungen-suchen.png";

} // namespace

// One sub-table of a report as the search sees it: the model getter, the
// table and row type it stands for, and the columns searched, each marked
// when it holds a company id.
struct KVXSearchWidget::SubTable
{
    int key;
    ModelGetter getter;
    const char *table;
    int type; // 0: every row of the report
    QVector<QPair<const char *, bool>> columns;
};

namespace {

const bool Company = true;
const bool Plain = false;

} // namespace

static const QVector<KVXSearchWidget::SubTable> &subTables()
{
    static const QVector<KVXSearchWidget::SubTable> tables {
        { 0,
          &KVXDocument::modelEntryAcceptance,
          "entry_progress",
          3,
          { { "description", Plain }, { "company_id", Company } } },
        { 1,
          &KVXDocument::modelEntryAttendee,
          "entry_attendee",
          0,
          { { "company_id", Company }, { "comment", Plain } } },
        { 2,
          &KVXDocument::modelEntryWorkforce,
          "entry_workforce",
          0,
          { { "company_id", Company },
            { "comment", Plain },
            { "person_count", Plain },
            { "person_type", Plain },
            { "man_hours", Plain } } },
        { 3,
          &KVXDocument::modelEntryObstruction,
          "entry_progress",
          2,
          { { "description", Plain }, { "company_id", Company } } },
        { 4,
          &KVXDocument::modelEntryDfcy,
          "entry_progress",
          4,
          { { "description", Plain }, { "company_id", Company } } },
        { 5,
          &KVXDocument::modelEntryDelay,
          "entry_progress",
          1,
          { { "description", Plain }, { "company_id", Company } } },
        { 6,
          &KVXDocument::modelEntryConcern,
          "entry_concern",
          0,
          { { "description", Plain }, { "company_id", Company } } },
        { 7,
          &KVXDocument::modelEntryAuxiliaryservice,
          "entry_task",
          2,
          { { "description", Plain }, { "company_id", Company } } },
        { 8,
          &KVXDocument::modelEntryTelephoneNotice,
          "entry_telephone_notice",
          0,
          { { "description", Plain }, { "company_id", Company }, { "time", Plain } } },
        { 9,
          &KVXDocument::modelEntryConstructionmeasure,
          "entry_constructionmeasure",
          0,
          { { "description", Plain },
            { "timefrom", Plain },
            { "timeto", Plain },
            { "company_id", Company } } },
        { 10,
          &KVXDocument::modelEntryDirective,
          "entry_task",
          1,
          { { "description", Plain }, { "company_id", Company } } },
        { 11,
          &KVXDocument::modelEntryConstructionmaterial,
          "entry_constructionmaterial",
          0,
          { { "material", Plain },
            { "quantity", Plain },
            { "unit", Plain },
            { "process", Plain },
            { "company_id", Company },
            { "material_temperature", Plain },
            { "conditions", Plain },
            { "workflow", Plain },
            { "note", Plain } } },
        { 12,
          &KVXDocument::modelEntryScheduleddelivery,
          "entry_scheduleddelivery",
          0,
          { { "deliverynumber", Plain },
            { "deliveryindex", Plain },
            { "deliverydate", Plain },
            { "company_id", Company },
            { "comment", Plain } } },
        { 13,
          &KVXDocument::modelEntryEquipment,
          "entry_equipment",
          0,
          { { "equipment", Plain },
            { "operating_zone", Plain },
            { "company_id", Company },
            { "entry_time", Plain },
            { "exit_time", Plain },
            { "operating_time", Plain },
            { "downtime", Plain },
            { "downtime_reasons", Plain },
            { "comment", Plain } } },
    };
    return tables;
}

namespace {

struct Category
{
    const char *text;
    QVector<const char *> reportColumns;
    QVector<int> subTables;
};

// The eight sections in the order of the result tree; the texts are
// translated where the items are made.
const QVector<Category> &categories()
{
    static const QVector<Category> list {
        { QT_TRANSLATE_NOOP("KVXSearchWidget", "Bautenstand"),
          { "inspection_date", "inspection_time_from", "inspection_time_to", "env_time",
            "env_weather1", "env_weather2", "env_weather3", "env_temperature", "env_humidity",
            "progress", "special_incidents" },
          { 0 } },
        { QT_TRANSLATE_NOOP("KVXSearchWidget", "Anwesende"), {}, { 1, 2 } },
        { QT_TRANSLATE_NOOP("KVXSearchWidget", "Störungen"), { "deficiencies" }, { 3, 4, 5, 6 } },
        { QT_TRANSLATE_NOOP("KVXSearchWidget", "Vermerke"), { "tests", "notice" }, { 7, 8 } },
        { QT_TRANSLATE_NOOP("KVXSearchWidget", "Bauablauf"), { "interventions" }, { 9, 10 } },
        { QT_TRANSLATE_NOOP("KVXSearchWidget", "Baustoffe"), {}, { 11 } },
        { QT_TRANSLATE_NOOP("KVXSearchWidget", "Planlieferung"), {}, { 12 } },
        { QT_TRANSLATE_NOOP("KVXSearchWidget", "Geräte und Maschinen"), {}, { 13 } },
    };
    return list;
}

const int MaterialsCategory = 5;

// What a value reads as for the search: dates and times in the locale's short
// form, everything else in its plain text conversion.
QString searchText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (value.userType()) {
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QTime:
        return QLocale().toString(value.toTime(), QLocale::ShortFormat);
    default:
        return value.toString();
    }
}

// A raw value of the file as the table model hands it out with the edit role
// for a column of that type.
QVariant asModelValue(QVariant value, int type)
{
    if (type == 0 || !value.isValid())
        return value;
    if (value.isNull())
        return type == QVariant::Double ? QVariant() : QVariant(QVariant::Type(type));
    value.convert(type);
    return value;
}

} // namespace

KVXSearchWidget::KVXSearchWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::KVXSearchWidgetClass)
{
    m_ui->setupUi(this);
    setEnabled(false);
}

KVXSearchWidget::~KVXSearchWidget()
{
    delete m_ui;
}

void KVXSearchWidget::slotDocumentOpened(KVXDocument *document)
{
    m_document = document;
    setEnabled(true);
    m_ui->treeWidgetResult->setHeaderLabels({ tr("Ergebnis"), tr("Anzahl") });
    m_ui->treeWidgetResult->setColumnWidth(0, 170);
    m_ui->treeWidgetResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void KVXSearchWidget::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
    m_ui->treeWidgetResult->clear();
    setEnabled(false);
    m_document = nullptr;
}

void KVXSearchWidget::on_pushButtonSearch_clicked()
{
    m_ui->treeWidgetResult->clear();
    if (m_ui->lineEditSearchText->text().isEmpty()) {
        KVXMessage::warning(this, tr("Hinweis"), tr("Sie haben keinen Suchbegriff eingegeben!"),
                            QMessageBox::Ok);
        return;
    }
    runSearch();
}

void KVXSearchWidget::on_treeWidgetResult_itemClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(item)
    Q_UNUSED(column)
}

void KVXSearchWidget::on_treeWidgetResult_itemDoubleClicked(QTreeWidgetItem *item, int column)
{
    if (!item || column == -1)
        return;
    emit entryClicked(item->data(0, Qt::UserRole).toInt(), m_ui->lineEditSearchText->text(),
                      m_ui->checkBoxCaseSensitivity->isChecked(),
                      m_ui->checkBoxWholeWord->isChecked());
}

void KVXSearchWidget::runSearch()
{
    if (!m_document || !m_document->modelEntryAll())
        return;
    // Nothing can change the form while a search runs, so its state is read
    // once.
    m_text = m_ui->lineEditSearchText->text();
    m_caseSensitive = m_ui->checkBoxCaseSensitivity->isChecked();
    m_wholeWord = m_ui->checkBoxWholeWord->isChecked();
    m_wordPattern = QRegExp(QStringLiteral("\\b") + m_text + QStringLiteral("\\b"),
                            Qt::CaseSensitive, QRegExp::RegExp);
    m_companyHits.clear();
    searchReports(m_document->modelEntryAll());
    m_fileRows.clear();
    m_companyHits.clear();
}

void KVXSearchWidget::searchReports(KVXAllEntryTableModel *model)
{
    const int rows = model->rowCount(QModelIndex(), true);
    preloadRows(model);
    const QIcon icon(QString::fromLatin1(IconPath));
    for (int row = 0; row < rows; ++row) {
        const int id = model->fieldData(row, QStringLiteral("id"), Qt::EditRole).toInt();
        const QString number
            = model->fieldData(row, QStringLiteral("number"), Qt::EditRole).toString();
        auto *item = new QTreeWidgetItem(m_ui->treeWidgetResult);
        item->setIcon(0, icon);
        item->setText(0, tr("Bericht %1").arg(number));
        item->setData(0, Qt::UserRole, id);
        int total = searchProgress(model, row, item);
        total += searchAttendance(model, row, item);
        total += searchDisruptions(model, row, item);
        total += searchRemarks(model, row, item);
        total += searchWorkflow(model, row, item);
        total += searchMaterials(model, row, item);
        total += searchDeliveries(model, row, item);
        total += searchEquipment(model, row, item);
        if (item->childCount() > 0)
            item->setText(1, QString::number(total));
        else
            delete item;
    }
}

int KVXSearchWidget::searchProgress(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    return searchCategory(0, model, row, item);
}

int KVXSearchWidget::searchAttendance(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    return searchCategory(1, model, row, item);
}

int KVXSearchWidget::searchDisruptions(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    return searchCategory(2, model, row, item);
}

int KVXSearchWidget::searchRemarks(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    return searchCategory(3, model, row, item);
}

int KVXSearchWidget::searchWorkflow(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    return searchCategory(4, model, row, item);
}

int KVXSearchWidget::searchMaterials(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    return searchCategory(5, model, row, item);
}

int KVXSearchWidget::searchDeliveries(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    return searchCategory(6, model, row, item);
}

int KVXSearchWidget::searchEquipment(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    return searchCategory(7, model, row, item);
}

int KVXSearchWidget::searchCategory(int index, KVXAllEntryTableModel *model, int row,
                                    QTreeWidgetItem *item)
{
    const Category &category = categories().at(index);
    const int entryId = model->fieldData(row, QStringLiteral("id"), Qt::EditRole).toInt();
    int count = 0;
    for (const char *column : category.reportColumns) {
        if (valueMatches(model->fieldData(row, QString::fromLatin1(column), Qt::EditRole)))
            ++count;
    }
    for (int table : category.subTables)
        count += countSubTable(subTables().at(table), entryId);
    if (index == MaterialsCategory) {
        const bool sample
            = model->fieldData(row, QStringLiteral("construction_material_sample"), Qt::EditRole)
                  .toBool();
        if (valueMatches(sample ? tr("Probekörper") : QString()))
            ++count;
    }
    if (count > 0) {
        auto *child = new QTreeWidgetItem(item);
        child->setIcon(0, QIcon(QString::fromLatin1(IconPath)));
        child->setText(0, tr(category.text));
        child->setText(1, QString::number(count));
        child->setData(0, Qt::UserRole, entryId);
    }
    return count;
}

int KVXSearchWidget::countSubTable(const SubTable &table, int entryId)
{
    int count = 0;
    const Rows rows = subTableRows(table, entryId);
    for (const QVariantList &values : rows) {
        for (int i = 0; i < table.columns.size() && i < values.size(); ++i) {
            const bool hit = table.columns.at(i).second ? companyMatches(values.at(i))
                                                        : valueMatches(values.at(i));
            if (hit)
                ++count;
        }
    }
    return count;
}

KVXSearchWidget::Rows KVXSearchWidget::subTableRows(const SubTable &table, int entryId)
{
    if (!m_document->hasEntryModels(entryId))
        return m_fileRows.value(table.key).value(entryId);
    Rows rows;
    KVXSqlTableModel *model = (m_document->*table.getter)(entryId);
    if (!model)
        return rows;
    const int count = model->rowCount(QModelIndex(), true);
    rows.reserve(count);
    for (int row = 0; row < count; ++row) {
        QVariantList values;
        for (const auto &column : table.columns)
            values << model->fieldData(row, QString::fromLatin1(column.first), Qt::EditRole);
        rows << values;
    }
    return rows;
}

// Reads, with one query per sub-table, the rows of every report that has no
// models yet, converted as the models would hand them out.
void KVXSearchWidget::preloadRows(KVXAllEntryTableModel *model)
{
    m_fileRows.clear();
    const int rows = model->rowCount(QModelIndex(), true);
    QSet<int> unbuilt;
    int modelled = -1;
    for (int row = 0; row < rows; ++row) {
        const int id = model->fieldData(row, QStringLiteral("id"), Qt::EditRole).toInt();
        if (m_document->hasEntryModels(id))
            modelled = id;
        else
            unbuilt.insert(id);
    }
    if (unbuilt.isEmpty())
        return;
    // The column types come from the models of one report: that of a report
    // already built, or else the first one.
    if (modelled < 0)
        modelled = *unbuilt.begin();
    QSqlDatabase *db = KVXDocument::database();
    if (!db)
        return;
    for (const SubTable &table : subTables()) {
        KVXSqlTableModel *typed = (m_document->*table.getter)(modelled);
        unbuilt.remove(modelled);
        if (!typed)
            continue;
        QStringList columns;
        QVector<int> types;
        for (const auto &column : table.columns) {
            const QString name = QString::fromLatin1(column.first);
            columns << name;
            types << typed->columnType(typed->fieldIndex(name));
        }
        QString sql
            = QStringLiteral("SELECT entry_id, %1 FROM %2")
                  .arg(columns.join(QStringLiteral(", ")), QString::fromLatin1(table.table));
        if (table.type != 0)
            sql += QStringLiteral(" WHERE type = :type");
        QSqlQuery query(*db);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            continue;
        if (table.type != 0)
            query.bindValue(QStringLiteral(":type"), table.type);
        if (!query.exec())
            continue;
        QHash<int, Rows> &byEntry = m_fileRows[table.key];
        while (query.next()) {
            const int entryId = query.value(0).toInt();
            if (!unbuilt.contains(entryId))
                continue;
            QVariantList values;
            values.reserve(types.size());
            for (int i = 0; i < types.size(); ++i)
                values << asModelValue(query.value(i + 1), types.at(i));
            byEntry[entryId] << values;
        }
    }
}

bool KVXSearchWidget::valueMatches(const QVariant &value)
{
    return matchesText(searchText(value));
}

bool KVXSearchWidget::matchesText(const QString &text) const
{
    if (m_wholeWord)
        return m_wordPattern.isValid() && m_wordPattern.indexIn(text) >= 0;
    return text.contains(m_text, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

bool KVXSearchWidget::companyMatches(const QVariant &companyId)
{
    if (companyId.isNull() || !companyId.isValid())
        return false;
    bool ok = false;
    const int id = companyId.toInt(&ok);
    if (!ok)
        return false;
    const auto known = m_companyHits.constFind(id);
    if (known != m_companyHits.constEnd())
        return known.value();
    bool hit = false;
    KVXSqlTableModel *lists[] = { m_document->modelCompany1(), m_document->modelCompany2() };
    for (KVXSqlTableModel *list : lists) {
        const int row = list ? list->rowById(id) : -1;
        if (row < 0)
            continue;
        hit = valueMatches(list->fieldData(row, QStringLiteral("lastname"), Qt::EditRole))
            || valueMatches(list->fieldData(row, QStringLiteral("company"), Qt::EditRole))
            || valueMatches(list->fieldData(row, QStringLiteral("type"), Qt::EditRole));
        break;
    }
    m_companyHits.insert(id, hit);
    return hit;
}
