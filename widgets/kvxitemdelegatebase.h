#ifndef KVXITEMDELEGATEBASE_H
#define KVXITEMDELEGATEBASE_H

#include <QMap>
#include <QStyledItemDelegate>

class KVXSqlTableModel;

// What the table views and the models decide about a table's cells: which
// editor type each column takes, the register index of the suggestion texts
// and whether the cells are editable at all. The editors behind the types are
// KVXItemDelegate's, which derives from this class; this class alone edits
// every cell with Qt's standard editors.
class KVXItemDelegateBase : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit KVXItemDelegateBase(int registerIndex, QObject *parent = nullptr);

    int registerIndex() const { return m_registerIndex; }

    // Editor types of the columns; 0 is no type (default editing).
    void setColumnType(int column, int editorType);
    // By field name of the model; a field the model does not have is ignored.
    void setFieldType(KVXSqlTableModel *model, const QString &field, int editorType);
    int columnType(int column) const { return m_columnTypes.value(column, 0); }
    const QMap<int, int> &columnTypes() const { return m_columnTypes; }

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

signals:
    void hoursChangedByUser(const QModelIndex &index);
    void timeRecordingTimeChangedByUser(const QModelIndex &index, bool fromChanged);

private:
    int m_registerIndex;
    bool m_editable = true;
    QMap<int, int> m_columnTypes;
};

#endif // KVXITEMDELEGATEBASE_H
