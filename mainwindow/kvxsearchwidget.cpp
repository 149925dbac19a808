#include "mainwindow/kvxsearchwidget.h"

#include "core/kvxmessage.h"
#include "core/kvxtextwidth.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "ui_kvxsearchwidget.h"

#include <QDate>
#include <QHeaderView>
#include <QLayout>
#include <QLocale>
#include <QMap>
#include <QScrollBar>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QTime>
#include <QTreeWidgetItem>

#include <algorithm>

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
const QChar Separator(0x0001);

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
    QTreeWidget *tree = m_ui->treeWidgetResult;
    tree->setHeaderLabels({ tr("Ergebnis"), tr("Anzahl") });
    // A category below its report, with its icon, and the count whole.
    const int icon = tree->iconSize().isValid()
        ? tree->iconSize().width()
        : tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
    int result = tree->indentation()
        + KVXTextWidth::cell(tree,
                             tr("Bericht %1").arg(QStringLiteral("000"))
                                 + KVXDocument::tr(" (Entwurf)"),
                             icon);
    for (const Category &category : categories())
        result = qMax(result,
                      2 * tree->indentation() + KVXTextWidth::cell(tree, tr(category.text), icon));
    result = qMax(170, result);
    const int count = qMax(KVXTextWidth::section(tree->header(), 1),
                           KVXTextWidth::cell(tree, QStringLiteral("0000")));
    tree->setColumnWidth(0, result);
    tree->setColumnWidth(1, count);
    tree->setMinimumWidth(result + count + tree->verticalScrollBar()->sizeHint().width()
                          + 2 * tree->frameWidth());
    // The form's own minimum is a floor only.
    setMinimumWidth(qMax(minimumWidth(), layout()->totalMinimumSize().width()));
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
    // Set up once for the whole search: contains() would build its tables
    // for every value anew.
    m_matcher = QStringMatcher(m_text, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    m_locale = QLocale();
    m_companyHits.clear();
    m_companyIdsReady = false;
    searchReports(m_document->modelEntryAll());
    m_fileHits.clear();
    m_companyHits.clear();
}

void KVXSearchWidget::searchReports(KVXAllEntryTableModel *model)
{
    const int rows = model->rowCount(QModelIndex(), true);
    countFileHits(model);
    // One icon for every item: each load of the resource would unpack it anew.
    m_icon = QIcon(QString::fromLatin1(IconPath));
    // Columns and texts looked up once for all reports.
    m_idColumn = model->fieldIndex(QStringLiteral("id"));
    m_sampleColumn = model->fieldIndex(QStringLiteral("construction_material_sample"));
    const int numberColumn = model->fieldIndex(QStringLiteral("number"));
    m_reportColumns.clear();
    m_categoryTexts.clear();
    for (const Category &category : categories()) {
        QVector<int> columns;
        for (const char *column : category.reportColumns)
            columns << model->fieldIndex(QString::fromLatin1(column));
        m_reportColumns << columns;
        m_categoryTexts << tr(category.text);
    }
    m_sampleText = tr("Probekörper");
    // The items join the tree together at the end: one by one, each would
    // make the view follow.
    QList<QTreeWidgetItem *> found;
    for (int row = 0; row < rows; ++row) {
        const int id = model->data(model->index(row, m_idColumn), Qt::EditRole).toInt();
        const QString number
            = model->data(model->index(row, numberColumn), Qt::EditRole).toString();
        auto *item = new QTreeWidgetItem;
        item->setIcon(0, m_icon);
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
        if (item->childCount() > 0) {
            item->setText(1, QString::number(total));
            found << item;
        } else {
            delete item;
        }
    }
    m_ui->treeWidgetResult->addTopLevelItems(found);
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
    const int entryId = model->data(model->index(row, m_idColumn), Qt::EditRole).toInt();
    int count = 0;
    for (int column : m_reportColumns.at(index)) {
        if (valueMatches(model->data(model->index(row, column), Qt::EditRole)))
            ++count;
    }
    for (int table : category.subTables)
        count += countSubTable(subTables().at(table), entryId);
    if (index == MaterialsCategory) {
        const bool sample = model->data(model->index(row, m_sampleColumn), Qt::EditRole).toBool();
        if (valueMatches(sample ? m_sampleText : QString()))
            ++count;
    }
    if (count > 0) {
        auto *child = new QTreeWidgetItem(item);
        child->setIcon(0, m_icon);
        child->setText(0, m_categoryTexts.at(index));
        child->setText(1, QString::number(count));
        child->setData(0, Qt::UserRole, entryId);
    }
    return count;
}

int KVXSearchWidget::countSubTable(const SubTable &table, int entryId)
{
    if (!m_document->hasEntryModels(entryId))
        return m_fileHits.value(table.key).value(entryId);
    KVXSqlTableModel *model = (m_document->*table.getter)(entryId);
    if (!model)
        return 0;
    QVector<int> columns;
    for (const auto &column : table.columns)
        columns << model->fieldIndex(QString::fromLatin1(column.first));
    int count = 0;
    const int rows = model->rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = model->data(model->index(row, columns.at(i)), Qt::EditRole);
            if (table.columns.at(i).second ? companyMatches(value) : valueMatches(value))
                ++count;
        }
    }
    return count;
}

// Counts, with one query per sub-table, the hits in the rows of every report
// that has no models yet, each value converted as the models would hand it
// out.
void KVXSearchWidget::countFileHits(KVXAllEntryTableModel *model)
{
    m_fileHits.clear();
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
    // already built, or else any other.
    if (modelled < 0)
        modelled = *unbuilt.begin();
    QSqlDatabase *db = KVXDocument::database();
    if (!db)
        return;
    // SQLite's instr() finds exactly what a case-sensitive search finds, and
    // its LIKE what a case-blind one finds for a search text of ASCII
    // characters, in every text without a long s or a Kelvin sign (the only
    // characters that fold to ASCII): such searches are counted by SQLite.
    const bool ascii
        = std::all_of(m_text.cbegin(), m_text.cend(), [](QChar c) { return c.unicode() < 128; });
    if (!m_wholeWord && (m_caseSensitive || ascii)) {
        for (const SubTable &table : subTables()) {
            KVXSqlTableModel *typed = (m_document->*table.getter)(modelled);
            unbuilt.remove(modelled);
            if (typed)
                countInSql(table, typed, unbuilt, *db);
        }
        return;
    }
    // Rows whose joined text cannot hold the search text leave it out, so it
    // is never converted for the program. SQLite's LIKE folds ASCII letters
    // only: beside it, the only characters that fold to ASCII (long s and
    // the Kelvin sign) let a row through.
    QString prefilter;
    QMap<QString, QVariant> prefilterValues;
    const bool asciiText
        = std::all_of(m_text.cbegin(), m_text.cend(), [](QChar c) { return c.unicode() < 128; });
    if (!m_wholeWord && !m_text.contains(Separator)) {
        if (m_caseSensitive) {
            prefilter = QStringLiteral("instr(%1, :needle) > 0");
            prefilterValues.insert(QStringLiteral(":needle"), m_text);
        } else if (asciiText) {
            QString pattern = m_text;
            pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                .replace(QLatin1Char('%'), QLatin1String("\\%"))
                .replace(QLatin1Char('_'), QLatin1String("\\_"));
            prefilter = QStringLiteral("(%1 LIKE :pattern ESCAPE '\\' OR instr(%1, :longs) > 0 "
                                       "OR instr(%1, :kelvin) > 0)");
            prefilterValues.insert(QStringLiteral(":pattern"),
                                   QLatin1Char('%') + pattern + QLatin1Char('%'));
            prefilterValues.insert(QStringLiteral(":longs"), QString(QChar(0x017F)));
            prefilterValues.insert(QStringLiteral(":kelvin"), QString(QChar(0x212A)));
        }
    }
    for (const SubTable &table : subTables()) {
        KVXSqlTableModel *typed = (m_document->*table.getter)(modelled);
        unbuilt.remove(modelled);
        if (!typed)
            continue;
        // Text columns come joined into one text per row: reading fewer, longer
        // values from the file costs far less, and a row whose joined text
        // lacks the search text has no hit in any of them. The separator
        // ends a word, so whole-word matches inside one column are kept.
        QVector<int> textColumns;
        QVector<int> otherColumns;
        QVector<int> types;
        QStringList other;
        QStringList joined;
        QStringList texts;
        for (int i = 0; i < table.columns.size(); ++i) {
            const QString name = QString::fromLatin1(table.columns.at(i).first);
            const int type = typed->columnType(typed->fieldIndex(name));
            types << type;
            if (!table.columns.at(i).second && type == QVariant::String) {
                textColumns << i;
                texts << name;
                joined << QStringLiteral("coalesce(%1, '')").arg(name);
            } else {
                otherColumns << i;
                other << name;
            }
        }
        QStringList selected { QStringLiteral("rowid"), QStringLiteral("entry_id") };
        selected << other;
        const QString all = joined.join(QStringLiteral(" || char(1) || "));
        if (!joined.isEmpty() && prefilter.isEmpty())
            selected << all;
        else if (!joined.isEmpty())
            selected << QStringLiteral("CASE WHEN %1 THEN %2 END").arg(prefilter.arg(all), all);
        const QString tableName = QString::fromLatin1(table.table);
        QString sql = QStringLiteral("SELECT %1 FROM %2")
                          .arg(selected.join(QStringLiteral(", ")), tableName);
        if (table.type != 0)
            sql += QStringLiteral(" WHERE type = :type");
        QSqlQuery query(*db);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            continue;
        if (table.type != 0)
            query.bindValue(QStringLiteral(":type"), table.type);
        if (!prefilter.isEmpty() && !joined.isEmpty()) {
            for (auto it = prefilterValues.cbegin(); it != prefilterValues.cend(); ++it)
                query.bindValue(it.key(), it.value());
        }
        if (!query.exec())
            continue;
        // A text that holds the separator itself is read again on its own.
        QSqlQuery single(*db);
        const bool singleReady = !texts.isEmpty()
            && single.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = :rowid")
                                  .arg(texts.join(QStringLiteral(", ")), tableName));
        const bool joinedSkips = !m_wholeWord && !m_text.contains(Separator);

        QHash<int, int> &hits = m_fileHits[table.key];
        // Dates, times and numbers repeat: the verdict on a stored text of a
        // column type is kept instead of converting and formatting it again.
        QVector<QHash<QString, bool>> verdicts(types.size());
        while (query.next()) {
            const int entryId = query.value(1).toInt();
            if (!unbuilt.contains(entryId))
                continue;
            int count = 0;
            for (int k = 0; k < otherColumns.size(); ++k) {
                const int i = otherColumns.at(k);
                const QVariant raw = query.value(k + 2);
                bool hit;
                if (table.columns.at(i).second) {
                    hit = companyMatches(raw);
                } else if (raw.isNull() || raw.userType() != QMetaType::QString) {
                    hit = valueMatches(asModelValue(raw, types.at(i)));
                } else {
                    const QString text = raw.toString();
                    const auto known = verdicts.at(i).constFind(text);
                    if (known != verdicts.at(i).constEnd()) {
                        hit = known.value();
                    } else {
                        hit = valueMatches(asModelValue(raw, types.at(i)));
                        verdicts[i].insert(text, hit);
                    }
                }
                if (hit)
                    ++count;
            }
            if (!textColumns.isEmpty()) {
                const QString texts = query.value(otherColumns.size() + 2).toString();
                if (!joinedSkips || m_matcher.indexIn(texts) >= 0) {
                    QVector<QStringRef> parts = texts.splitRef(Separator);
                    if (parts.size() == textColumns.size()) {
                        for (const QStringRef &part : qAsConst(parts)) {
                            const bool hit = m_wholeWord
                                ? matchesText(part.toString())
                                : m_matcher.indexIn(part.constData(), part.size()) >= 0;
                            if (hit)
                                ++count;
                        }
                    } else if (singleReady) {
                        single.bindValue(QStringLiteral(":rowid"), query.value(0));
                        if (single.exec() && single.next()) {
                            for (int k = 0; k < textColumns.size(); ++k) {
                                if (matchesText(single.value(k).toString()))
                                    ++count;
                            }
                        }
                        single.finish();
                    }
                }
            }
            if (count > 0)
                hits[entryId] += count;
        }
    }
}

// One sub-table counted by SQLite, one result row per report: texts through
// instr() or LIKE, company ids and the stored values of dates, times and
// numbers through the lists of those that match, each decided here once.
void KVXSearchWidget::countInSql(const SubTable &table, KVXSqlTableModel *typed,
                                 const QSet<int> &unbuilt, QSqlDatabase &db)
{
    const QString tableName = QString::fromLatin1(table.table);
    const QString typeFilter = table.type != 0 ? QStringLiteral(" WHERE type = :type") : QString();
    QMap<QString, QVariant> values;
    if (table.type != 0)
        values.insert(QStringLiteral(":type"), table.type);

    if (!m_companyIdsReady) {
        QStringList ids;
        for (KVXSqlTableModel *list :
             { m_document->modelCompany1(), m_document->modelCompany2() }) {
            if (!list)
                continue;
            const int rows = list->rowCount(QModelIndex(), true);
            for (int row = 0; row < rows; ++row) {
                const QVariant id = list->fieldData(row, QStringLiteral("id"), Qt::EditRole);
                if (companyMatches(id))
                    ids << QString::number(id.toInt());
            }
        }
        m_companyIdList = ids.join(QLatin1Char(','));
        m_companyIdsReady = true;
    }

    // A long s or a Kelvin sign in a text matters only to a search text with
    // the letter it folds to.
    QStringList foldedChars;
    if (!m_caseSensitive && m_text.contains(QLatin1Char('s'), Qt::CaseInsensitive))
        foldedChars << QStringLiteral(":longs");
    if (!m_caseSensitive && m_text.contains(QLatin1Char('k'), Qt::CaseInsensitive))
        foldedChars << QStringLiteral(":kelvin");
    QStringList hitTerms;
    QStringList flagTerms;
    QStringList texts;
    for (int i = 0; i < table.columns.size(); ++i) {
        const QString name = QString::fromLatin1(table.columns.at(i).first);
        const int type = typed->columnType(typed->fieldIndex(name));
        if (table.columns.at(i).second) {
            if (!m_companyIdList.isEmpty())
                hitTerms << QStringLiteral("coalesce(%1 IN (%2), 0)").arg(name, m_companyIdList);
        } else if (type == QVariant::String) {
            texts << name;
            const QString text = QStringLiteral("coalesce(%1, '')").arg(name);
            if (m_caseSensitive) {
                hitTerms << QStringLiteral("(instr(%1, :needle) > 0)").arg(text);
            } else if (foldedChars.isEmpty()) {
                hitTerms << QStringLiteral("(%1 LIKE :pattern ESCAPE '\\')").arg(text);
            } else {
                QStringList found;
                for (const QString &holder : qAsConst(foldedChars))
                    found << QStringLiteral("instr(%1, %2) > 0").arg(text, holder);
                const QString flag
                    = QLatin1Char('(') + found.join(QStringLiteral(" OR ")) + QLatin1Char(')');
                flagTerms << flag;
                hitTerms << QStringLiteral("(CASE WHEN %1 THEN 0 ELSE %2 LIKE :pattern ESCAPE "
                                           "'\\' END)")
                                .arg(flag, text);
            }
        } else {
            // The stored values that match, decided by the value test.
            QSqlQuery distinct(db);
            distinct.setForwardOnly(true);
            if (!distinct.prepare(QStringLiteral("SELECT DISTINCT %1 FROM %2%3")
                                      .arg(name, tableName, typeFilter)))
                continue;
            if (table.type != 0)
                distinct.bindValue(QStringLiteral(":type"), table.type);
            if (!distinct.exec())
                continue;
            QStringList holders;
            bool nullMatches = false;
            while (distinct.next()) {
                const QVariant raw = distinct.value(0);
                if (!valueMatches(asModelValue(raw, type)))
                    continue;
                if (raw.isNull()) {
                    nullMatches = true;
                    continue;
                }
                const QString holder = QStringLiteral(":v%1_%2").arg(i).arg(holders.size());
                holders << holder;
                values.insert(holder, raw);
            }
            QStringList term;
            if (!holders.isEmpty())
                term << QStringLiteral("coalesce(%1 IN (%2), 0)").arg(name, holders.join(','));
            if (nullMatches)
                term << QStringLiteral("(%1 IS NULL)").arg(name);
            if (!term.isEmpty())
                hitTerms << QLatin1Char('(') + term.join(QLatin1Char('+')) + QLatin1Char(')');
        }
    }
    if (hitTerms.isEmpty())
        return;
    if (m_caseSensitive) {
        values.insert(QStringLiteral(":needle"), m_text);
    } else if (!texts.isEmpty()) {
        QString pattern = m_text;
        pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('%'), QLatin1String("\\%"))
            .replace(QLatin1Char('_'), QLatin1String("\\_"));
        values.insert(QStringLiteral(":pattern"), QLatin1Char('%') + pattern + QLatin1Char('%'));
        if (foldedChars.contains(QStringLiteral(":longs")))
            values.insert(QStringLiteral(":longs"), QString(QChar(0x017F)));
        if (foldedChars.contains(QStringLiteral(":kelvin")))
            values.insert(QStringLiteral(":kelvin"), QString(QChar(0x212A)));
    }
    const QString flags
        = flagTerms.isEmpty() ? QStringLiteral("0") : flagTerms.join(QStringLiteral(" OR "));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(
            QStringLiteral("SELECT entry_id, total(%1), total(%2) FROM %3%4 "
                           "GROUP BY entry_id")
                .arg(hitTerms.join(QStringLiteral(" + ")), flags, tableName, typeFilter)))
        return;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec())
        return;
    QHash<int, int> &hits = m_fileHits[table.key];
    bool flagged = false;
    while (query.next()) {
        const int entryId = query.value(0).toInt();
        if (!unbuilt.contains(entryId))
            continue;
        const int count = int(query.value(1).toDouble());
        if (count > 0)
            hits[entryId] += count;
        flagged = flagged || query.value(2).toDouble() > 0;
    }
    if (!flagged)
        return;
    // Texts with a long s or a Kelvin sign are left to the value test.
    QSqlQuery rest(db);
    rest.setForwardOnly(true);
    if (!rest.prepare(QStringLiteral("SELECT entry_id, %1 FROM %2%3")
                          .arg(texts.join(QStringLiteral(", ")), tableName, typeFilter)))
        return;
    if (table.type != 0)
        rest.bindValue(QStringLiteral(":type"), table.type);
    if (!rest.exec())
        return;
    while (rest.next()) {
        const int entryId = rest.value(0).toInt();
        if (!unbuilt.contains(entryId))
            continue;
        for (int k = 0; k < texts.size(); ++k) {
            const QString text = rest.value(k + 1).toString();
            const bool folded
                = (foldedChars.contains(QStringLiteral(":longs")) && text.contains(QChar(0x017F)))
                || (foldedChars.contains(QStringLiteral(":kelvin"))
                    && text.contains(QChar(0x212A)));
            if (folded && matchesText(text))
                ++hits[entryId];
        }
    }
}

bool KVXSearchWidget::valueMatches(const QVariant &value)
{
    // Dates and times read in the locale's short form, everything else in
    // its plain text conversion.
    if (value.isNull())
        return matchesText(QString());
    switch (value.userType()) {
    case QMetaType::QDate:
        return matchesText(m_locale.toString(value.toDate(), QLocale::ShortFormat));
    case QMetaType::QTime:
        return matchesText(m_locale.toString(value.toTime(), QLocale::ShortFormat));
    default:
        return matchesText(value.toString());
    }
}

bool KVXSearchWidget::matchesText(const QString &text) const
{
    if (m_wholeWord)
        return m_wordPattern.isValid() && m_wordPattern.indexIn(text) >= 0;
    return m_matcher.indexIn(text) >= 0;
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
