#ifndef ALLCOMPANYMODEL_H
#define ALLCOMPANYMODEL_H

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QSqlTableModel>

class KVXSqlTableModel;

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

    // The company lists being edited beside the choices: a company added to
    // one is offered at once, after the stored rows, under the id it is
    // stored with; every company reads as its list holds it now. Nothing is
    // stored here.
    void followLists(const QList<KVXSqlTableModel *> &lists);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Reads the table again, every row of it; false on failure.
    bool select() override;
    bool refresh();
    QString lastErrorText() const;

    // Under this role a row gives the names it is found by beside its text:
    // the person's and the firm's, as a list of strings.
    static constexpr int NamesRole = Qt::UserRole + 1;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // 0 for a row the model does not have.
    int idForRow(int row) const;
    // The first row with that id, or -1.
    int rowForId(int id) const;

private:
    struct ListRow
    {
        QPointer<KVXSqlTableModel> list;
        int row = -1;
    };
    int storedRowCount() const { return QSqlTableModel::rowCount(QModelIndex()); }
    int storedId(int row) const;
    QVariant value(int row, const QString &field) const;
    // Follows the lists' rows: the ids they hold, and those not stored yet.
    void takeUpLists();

    QList<QPointer<KVXSqlTableModel>> m_lists;
    QHash<int, ListRow> m_listRows;
    QSet<int> m_storedIds;
    // Ids of list rows not in the file yet, in the order they came.
    QList<int> m_unstored;
};

#endif // ALLCOMPANYMODEL_H
