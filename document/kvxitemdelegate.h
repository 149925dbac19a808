#ifndef KVXITEMDELEGATE_H
#define KVXITEMDELEGATE_H

#include <QMap>
#include <QStyledItemDelegate>

#include <functional>

class KVXSqlTableModel;

// The cell editors of a table view. This class holds what the table views and
// the models decide about a table's cells: which editor type each column
// takes, the register index of the suggestion texts and whether the cells
// are editable at all. The editors behind the types belong to the report
// editor, which derives from this class and installs its factory; until one
// is installed the delegate edits every cell with Qt's standard editors.
class KVXItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using Factory = std::function<KVXItemDelegate *(int registerIndex, QObject *parent)>;

    explicit KVXItemDelegate(int registerIndex, QObject *parent = nullptr);

    // A delegate from the installed factory, or a plain one.
    static KVXItemDelegate *create(int registerIndex, QObject *parent);
    // Returns the previous factory; an empty function restores plain delegates.
    static Factory setFactory(Factory factory);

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

#endif // KVXITEMDELEGATE_H
