#ifndef KVXITEMDELEGATE_H
#define KVXITEMDELEGATE_H

#include "core/kvxnumberinput.h"
#include "document/kvxcelleditortypes.h"
#include "widgets/kvxitemdelegatebase.h"

class CWjCompanyComboBox;
class QCompleter;
class KVXDocument;
class KVXSqlTableModel;

// The cell editors of every table view over a document table. A column is
// known only by its editor type, assigned from the model when the delegate
// is made for it (forModel). Editors live for
// one edit; the view deletes them with their suggestion lists and validators.
// The class stands in files by job: kvxitemdelegate_editors.cpp creates and
// fills the editors, kvxitemdelegate_values.cpp reads them back,
// kvxitemdelegate_equipment.h links the equipment rows' times and
// kvxitemdelegate_eventfilter.cpp decides on the keys and the focus.
class KVXItemDelegate : public KVXItemDelegateBase, public KVXCellEditorTypes
{
    Q_OBJECT

public:
    enum Family {
        NoFamily,
        CompanyFamily,
        CheckBoxFamily,
        LineFamily,
        TextFamily,
        DateFamily,
        TimeFamily,
        CountFamily,
        NoEditorFamily,
        DocumentFamily,
        ReadOnlyLineFamily,
        DecimalFamily,
        MinutesFamily,
        DurationFamily
    };
    static Family family(int type);

    explicit KVXItemDelegate(int registerIndex, QObject *parent = nullptr);
    // The cell editors of a view showing model: a new delegate owned by the
    // model, its editor types taken from the model's columns and section.
    static KVXItemDelegate *forModel(KVXSqlTableModel *model, int tabIndex);

    static KVXSqlTableModel *sqlModel(const QAbstractItemModel *model);
    static QString collapseSpaces(const QString &text);
    static void fillCompanyComboBox(KVXDocument *document, CWjCompanyComboBox *picker, int kind);

    QWidget *createTextEditor(QWidget *parent, const QModelIndex &index) const;
    QWidget *createLineEditor(QWidget *parent, const QModelIndex &index) const;

    bool eventFilter(QObject *object, QEvent *event) override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    // The text the cell shows: a quantity as the printouts print it, read
    // as stored (a text typed there shows as it was typed).
    QString shownText(const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    // What the editor shows, in a form to compare: taken as the cell's value
    // is put in, so that an editor left as it was shown writes nothing back.
    static QVariant shownState(QWidget *editor);
    static bool leftAsShown(QWidget *editor);
    void fillEditor(QWidget *editor, const QModelIndex &index) const;
    // False for an untyped cell; a typed cell may still carry a type outside 1-50.
    bool cellType(const QModelIndex &index, int *type) const;
    // Qt's editor for the value, with a suggestion list on a line edit.
    QWidget *createPlainEditor(QWidget *parent, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const;
    void commitOnCompletion(QCompleter *completer, QWidget *editor) const;
    // The warning of a refused value, shown once the commit is over; detail
    // names what was refused and the form wanted, after the cell's column.
    void showInvalidValue(const QModelIndex &index, const QString &detail) const;
    // What the decimal cells take: quantities and hours, never below 0.
    static KVXNumberRule decimalRule() { return { 0, KVXNumberRule::Unbounded, 2 }; }
    void setDecimal(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const;
    // A spin box cell's typed number written back, or refused with words;
    // false when the editor is none of ours or its text was refused.
    bool setNumber(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index,
                   bool zeroIsEmpty) const;
    void setDuration(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index,
                     int type) const;
};

#endif // KVXITEMDELEGATE_H
