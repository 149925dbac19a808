/*
 * Presents the suggestion lists as a flat table of names and check boxes, working directly on
 * infos that the dialog owns. A changed check box goes straight into its info and flags it as
 * modified, which OK later looks for. The infos have to outlive the model, since only their
 * pointers are copied.
 */
#include "editor/completermodel.h"

#include "editor/completerinfo.h"

#include <QCoreApplication>

CompleterModel::CompleterModel(const QList<CompleterInfo *> &infos, QObject *parent)
    : QAbstractTableModel(parent)
    , m_infos(infos)
{
}

int CompleterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_infos.size();
}

int CompleterModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CompleterModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, so infoAt returns null and the check below catches it.
    const CompleterInfo *info = infoAt(index.row());
    if (!index.isValid() || !info)
        return QVariant();
    // Answered for either column, so the proxy can sort by it whichever column it is given.
    if (role == RegIdxRole)
        return info->regIdx();
    if (role == Qt::DisplayRole && index.column() == 0) {
        // Tab "A", table "B" and field "C" give "A - B - C", a simple list just "A - B". Passing
        // the names in one arg call keeps a "%1" inside a name from being replaced.
        if (info->isSimple())
            return QStringLiteral("%1 - %2").arg(info->registerTitle(), info->tableTitle());
        return QStringLiteral("%1 - %2 - %3")
            .arg(info->registerTitle(), info->tableTitle(), info->fieldTitle());
    }
    if (role == Qt::CheckStateRole && index.column() == 1)
        return info->isEnabled() ? Qt::Checked : Qt::Unchecked;
    return QVariant();
}

bool CompleterModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    CompleterInfo *info = infoAt(index.row());
    if (!index.isValid() || index.column() != 1 || !info)
        return false;
    // A check state arrives as 0 or 2; both read right as a bool.
    info->setEnabled(value.toBool());
    // Set on each click, so a list switched off and on again still counts as modified.
    info->setModified();
    emit dataChanged(index, index);
    return true;
}

QVariant CompleterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return QCoreApplication::translate("QAbstractTableModel", "Feld");
    if (section == 1)
        return QCoreApplication::translate("QAbstractTableModel", "Aktiv");
    return QVariant();
}

Qt::ItemFlags CompleterModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 1)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

CompleterInfo *CompleterModel::infoAt(int row) const
{
    // The range check lets callers pass the row of an invalid index and test for null.
    return row >= 0 && row < m_infos.size() ? m_infos.at(row) : nullptr;
}

void CompleterModel::setAllEnabled(bool on)
{
    for (int row = 0; row < m_infos.size(); ++row) {
        CompleterInfo *info = m_infos.at(row);
        // Lists already in the wanted state stay unflagged, so OK does not write them: with on,
        // on, off and all switched on, only row 2 is marked.
        if (info->isEnabled() == on)
            continue;
        info->setEnabled(on);
        info->setModified();
        emit dataChanged(index(row, 1), index(row, 1));
    }
}
