/*
 * Keeps the wording of the print texts as a two-column table, template beside printed text, and
 * answers lookups from the same list. Construction first fills each row with its template and then
 * lays the stored texts of the current language over it, so a failed load leaves usable defaults.
 * An edit through setData changes the list in memory at once and raises the modified flag;
 * saveTexts writes the list and clears the flag, restorePairs puts an earlier list back. Rows with
 * a template are found by that text, rows without one by their order.
 */
#include "printout/kvxprinttextmodel.h"

#include "core/cwjsettings.h"
#include "core/kvxlanguage.h"
#include "core/kvxmessage.h"
#include "core/printtextstore.h"

#include <QColor>
#include <QRegularExpression>
#include <QSet>

KVXPrintTextModel::KVXPrintTextModel(const QStringList &templates, QObject *parent)
    : QAbstractTableModel(parent)
    , m_templates(templates)
{
    resetToTemplates(templates);
    loadTexts();
}

QString KVXPrintTextModel::printText(int index) const
{
    if (index < 0 || index >= m_templates.size())
        return QString();
    const QString &templateText = m_templates.at(index);
    // An own line has no template to look up, so the number of empty templates before index
    // selects its row: for the templates "", "A", "" and index 2 the count is 1, which is the
    // second own line.
    if (templateText.isEmpty()) {
        const int row = ownLineRow(m_templates.mid(0, index).count(QString()));
        return row >= 0 ? m_pairs.at(row).second : templateText;
    }
    for (const auto &pair : m_pairs) {
        if (pair.first == templateText)
            return pair.second;
    }
    return templateText;
}

int KVXPrintTextModel::ownLineRow(int occurrence) const
{
    for (int row = 0; row < m_pairs.size(); ++row) {
        // Short-circuiting lets only own lines count occurrence down: asked for 1, the first own
        // line takes it to 0 and the second is returned.
        if (m_pairs.at(row).first.isEmpty() && occurrence-- == 0)
            return row;
    }
    return -1;
}

void KVXPrintTextModel::resetToTemplates(const QStringList &templates)
{
    beginResetModel();
    m_pairs.clear();
    for (const QString &t : templates)
        m_pairs.append(qMakePair(t, t));
    endResetModel();
}

void KVXPrintTextModel::restorePairs(const QList<QPair<QString, QString>> &pairs)
{
    beginResetModel();
    m_pairs = pairs;
    m_modified = false;
    endResetModel();
}

// Rows that share a template give one entry. As insert replaces an existing key, only the last of
// the own lines, which share the empty key, is in the map.
QMap<QString, QString> KVXPrintTextModel::textMap() const
{
    QMap<QString, QString> map;
    for (const auto &pair : m_pairs)
        map.insert(pair.first, pair.second);
    return map;
}

QString KVXPrintTextModel::settingsGroup()
{
    return PrintTextStore::group(KVXLanguage::storedLanguage(CWjSettings()));
}

bool KVXPrintTextModel::saveTexts()
{
    CWjSettings settings;
    PrintTexts texts;
    texts.version = PrintTextStore::Version;
    texts.pairs = m_pairs;
    PrintTextStore::write(settings, KVXLanguage::storedLanguage(settings), texts);
    // QSettings writes lazily; without sync the status would not yet show a failed write.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        KVXMessage::critical(
            nullptr, tr("Fehler"),
            tr("Die Drucktexte konnten nicht gespeichert werden:\n%1").arg(settings.fileName()));
        return false;
    }
    m_modified = false;
    return true;
}

bool KVXPrintTextModel::loadTexts()
{
    CWjSettings settings;
    const PrintTexts stored = PrintTextStore::read(settings, KVXLanguage::storedLanguage(settings));
    if (!PrintTextStore::isReadable(stored.version, PrintTextStore::arrayName())
        || stored.pairs.isEmpty())
        return false;
    // Rows stay in template order; the first stored text of a template wins,
    // entries of templates that no longer exist are dropped.
    // Own lines have no template to tell them apart: the n-th stored one
    // belongs to the n-th own line.
    QSet<QString> seen;
    int ownLines = 0;
    beginResetModel();
    for (const auto &storedPair : stored.pairs) {
        const QString &templateText = storedPair.first;
        const QString &text = storedPair.second;
        if (templateText.isEmpty()) {
            // The count advances even when no row is left, so surplus stored own lines are dropped
            // rather than landing in an earlier row.
            const int row = ownLineRow(ownLines++);
            if (row >= 0)
                m_pairs[row].second = text;
            continue;
        }
        if (seen.contains(templateText) || !m_templates.contains(templateText))
            continue;
        seen.insert(templateText);
        // Every row of the template gets the text here, since seen skips its later stored entries.
        for (auto &pair : m_pairs) {
            if (pair.first == templateText)
                pair.second = text;
        }
    }
    endResetModel();
    return true;
}

int KVXPrintTextModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_pairs.size();
}

int KVXPrintTextModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant KVXPrintTextModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_pairs.size() || index.column() > 1)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const auto &pair = m_pairs.at(index.row());
        return index.column() == 0 ? pair.first : pair.second;
    }
    if (role == Qt::ForegroundRole)
        return QColor(index.column() == 0 ? Qt::black : Qt::red);
    return QVariant();
}

QStringList KVXPrintTextModel::placeholders(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("(%[0-9]+)"));
    QStringList found;
    int from = 0;
    QRegularExpressionMatch match = placeholder.match(text, from);
    while (match.hasMatch()) {
        found << match.captured(1);
        // One past the percent sign is far enough, as the next match has to start with another
        // one: "%1 von %12" gives "%1" and "%12".
        from = match.capturedStart() + 1;
        match = placeholder.match(text, from);
    }
    return found;
}

bool KVXPrintTextModel::samePlaceholders(const QString &templateText, const QString &text)
{
    // Each template placeholder strikes out one equal entry, which checks the counts too: template
    // "%1 %1" against text "%1" fails at the second, "%2 %1" against "%1 %2" passes. Whatever is
    // left at the end is a surplus in the new text.
    QStringList rest = placeholders(text);
    for (const QString &p : placeholders(templateText)) {
        if (!rest.removeOne(p))
            return false;
    }
    return rest.isEmpty();
}

// dataChanged goes out for every row changed, not only the edited one, so a view also repaints the
// others that share the template.
void KVXPrintTextModel::setTextOfTemplate(const QString &templateText, const QString &text)
{
    for (int row = 0; row < m_pairs.size(); ++row) {
        if (m_pairs.at(row).first != templateText)
            continue;
        m_pairs[row].second = text;
        const QModelIndex cell = index(row, 1);
        emit dataChanged(cell, cell);
    }
}

bool KVXPrintTextModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 1 || role != Qt::EditRole
        || index.row() >= m_pairs.size())
        return false;
    const QString templateText = m_pairs.at(index.row()).first;
    const QString text = value.toString();
    if (!samePlaceholders(templateText, text)) {
        KVXMessage::critical(nullptr, tr("Fehler in Parametern"),
                             tr("Anzahl oder Format der Parameter stimmt nicht!"));
        return false;
    }
    // Own lines all have the same empty template, so setTextOfTemplate would overwrite every one
    // of them with this text.
    if (templateText.isEmpty()) {
        m_pairs[index.row()].second = text;
        emit dataChanged(index, index);
    } else {
        setTextOfTemplate(templateText, text);
    }
    m_modified = true;
    return true;
}

QVariant KVXPrintTextModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section;
    if (section == 0)
        return tr("Vorlage");
    if (section == 1)
        return tr("Druckausgabe");
    return QVariant();
}

Qt::ItemFlags KVXPrintTextModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == 1)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    return Qt::NoItemFlags;
}
