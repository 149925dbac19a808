#ifndef PRINT_SCRIPTENV_SCRIPTFLOWTABLEITEM_H
#define PRINT_SCRIPTENV_SCRIPTFLOWTABLEITEM_H

#include <QObject>
#include <QScriptable>
#include <QVariantList>

namespace print {
namespace output {
class OutputItem;
namespace flow {
class FlowItemBase;
class FlowTableItem;
} // namespace flow
} // namespace output

namespace scriptenv {

// A flowing table as the scripts see it: columns first, then rows; every item
// goes into a cell of the last row.
//
// Ownership: the table normally belongs to the output or table cell that took
// it. A nested table that its outer table refused (no row yet, no such
// column) belongs to nobody else, so this wrapper keeps and deletes it: the
// script may go on calling it, and nothing of it is printed. A table taken by
// an output goes when that output has been drawn and retired; from then on
// every call does nothing (output is the output the table went into).
class ScriptFlowTableItem : public QObject, public QScriptable
{
    Q_OBJECT

public:
    ScriptFlowTableItem(output::flow::FlowTableItem *table, const output::OutputItem *output,
                        QObject *parent, bool ownsTable = false);
    ~ScriptFlowTableItem() override;

    Q_INVOKABLE void addColumn(const QVariantList &width);
    Q_INVOKABLE void setCellSpacing(const QVariantList &spacing);
    Q_INVOKABLE void setDrawBorder(bool d);
    Q_INVOKABLE void setDrawCellBorder(bool d);
    Q_INVOKABLE void setBorder(const QString &color, const QVariantList &thickness);
    Q_INVOKABLE void createExternalImage(uint col, uint pos, uint fitting,
                                         const QVariantList &width, const QVariantList &height,
                                         const QString &path);
    Q_INVOKABLE void createLine(uint col, uint pos, const QVariantList &width, const QString &color,
                                const QVariantList &thickness);
    Q_INVOKABLE void createNewSpace(uint col);
    Q_INVOKABLE void createSpace(uint col, uint pos, const QVariantList &width,
                                 const QVariantList &height);
    Q_INVOKABLE void createText(uint col, const QString &font, const QString &color,
                                const QString &content);
    Q_INVOKABLE void createTextRightAligned(uint col, const QString &font, const QString &color,
                                            const QString &content);
    Q_INVOKABLE print::scriptenv::ScriptFlowTableItem *createTable(uint col, uint pos,
                                                                   const QVariantList &width);
    Q_INVOKABLE void addRow();

    // Null once the output that took the table has retired it.
    output::flow::FlowTableItem *table() const;

private:
    bool addToCell(uint col, output::flow::FlowItemBase *item);

    output::flow::FlowTableItem *m_table;
    const output::OutputItem *m_output;
    bool m_ownsTable;
};

} // namespace scriptenv
} // namespace print

#endif // PRINT_SCRIPTENV_SCRIPTFLOWTABLEITEM_H
