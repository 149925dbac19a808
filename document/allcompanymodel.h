#ifndef ALLCOMPANYMODEL_H
#define ALLCOMPANYMODEL_H

#include <QSqlTableModel>

// Every row of table company, live rows and frozen copies of both lists, for
// the project's address choices. Column 1 shows a row as one line of text.
// It is read only: the company lists are edited through their own models,
// and this one is read again after they are stored.
class AllCompanyModel : public QSqlTableModel
{
    Q_OBJECT

public:
    // On the open document's connection; empty without one.
    explicit AllCompanyModel(QObject *parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Reads the table again; false on failure.
    bool refresh();
    QString lastErrorText() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // 0 for a row the model does not have.
    int idForRow(int row) const;
    // The first fetched row with that id, or -1.
    int rowForId(int id) const;
};

#endif // ALLCOMPANYMODEL_H
