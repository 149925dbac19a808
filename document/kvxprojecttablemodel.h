#ifndef KVXPROJECTTABLEMODEL_H
#define KVXPROJECTTABLEMODEL_H

#include "document/kvxsqltablemodel.h"

#include <QHash>
#include <QPair>

// Table kvx, the one row of the project data. Its texts may be of any
// length (a log pasted into a headline, a runaway script), and the row is
// read at every open, after every new report and after every save. The
// model holds of each text at most HeldLength characters, read from the
// start of the stored value without loading the rest. The start of a
// longer text handed back counts as no change: the file keeps the whole
// text until a new value is set.
class KVXProjectTableModel : public KVXSqlTableModel
{
    Q_OBJECT

public:
    // The most a line edit holds.
    static constexpr int HeldLength = 32767;

    KVXProjectTableModel(const int &kind, KVXDocument *document, QSqlDatabase db);

    static bool isTextColumn(const QString &field);
    // False when the model hands out only the start of the field's stored text.
    bool isWholeById(int id, const QString &field);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool select() override;

protected:
    QString selectStatement() const override;

private:
    struct Held
    {
        QVariant value;
        bool whole = true;
        bool known = false;
    };
    Held held(const QModelIndex &index) const;
    QVariant rowId(int row) const;

    // By row id and column, for as long as the rows last selected.
    mutable QHash<QPair<qint64, int>, Held> m_held;
    // Whether the document keeps its texts in UTF-8: -1 not yet known.
    mutable int m_utf8 = -1;
};

#endif // KVXPROJECTTABLEMODEL_H
