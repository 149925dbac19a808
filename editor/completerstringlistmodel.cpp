#include "editor/completerstringlistmodel.h"

CompleterStringListModel::CompleterStringListModel(const QStringList &strings, QObject *parent)
    : QStringListModel(strings, parent)
{
    connect(this, &QAbstractItemModel::dataChanged, this,
            &CompleterStringListModel::sl_dataChanged);
    // A reorder by drag and drop is a change of the list too.
    connect(this, &QAbstractItemModel::rowsMoved, this, &CompleterStringListModel::sl_dataChanged);
}

void CompleterStringListModel::sl_dataChanged()
{
    m_modified = true;
}
