#ifndef COMPLETERMODEL_H
#define COMPLETERMODEL_H

#include <QAbstractTableModel>
#include <QList>

class CompleterInfo;

// The suggestion lists of one language in reading order: column 0 names the
// list, column 1 switches it on or off.
class CompleterModel : public QAbstractTableModel
{
public:
    static constexpr int RegIdxRole = Qt::UserRole + 1;

    CompleterModel(const QList<CompleterInfo *> &infos, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    CompleterInfo *infoAt(int row) const;
    void setAllEnabled(bool on);

private:
    QList<CompleterInfo *> m_infos;
};

#endif // COMPLETERMODEL_H
