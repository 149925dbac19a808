#include "document/allcompanymodel.h"

#include "document/kvxdocument.h"

#include <QSqlError>

namespace {
QSqlDatabase documentDatabase()
{
    QSqlDatabase *db = KVXDocument::database();
    return db ? *db : QSqlDatabase();
}
} // namespace

AllCompanyModel::AllCompanyModel(QObject *parent)
    : QSqlTableModel(parent, documentDatabase())
{
    if (!database().isOpen())
        return;
    setTable(QStringLiteral("company"));
    select();
}

Qt::ItemFlags AllCompanyModel::flags(const QModelIndex &index) const
{
    return QSqlTableModel::flags(index) & ~Qt::ItemIsEditable;
}

bool AllCompanyModel::refresh()
{
    if (tableName().isEmpty())
        return true;
    return select();
}

QString AllCompanyModel::lastErrorText() const
{
    return databaseErrorText(lastError());
}

QVariant AllCompanyModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || index.column() != 1)
        return QSqlTableModel::data(index, role);
    const auto field = [&](const char *name) {
        return QSqlTableModel::data(this->index(index.row(), fieldIndex(QString::fromLatin1(name))),
                                    Qt::EditRole)
            .toString();
    };
    QString text = field("firstname");
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    text += field("lastname");
    const QString company = field("company");
    if (!text.isEmpty() && !company.isEmpty())
        text += QStringLiteral(", ");
    text += company;
    const QString type = field("type");
    if (!type.isEmpty())
        text += QStringLiteral(" (%1)").arg(type);
    return text;
}

int AllCompanyModel::idForRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    return QSqlTableModel::data(index(row, fieldIndex(QStringLiteral("id"))), Qt::EditRole).toInt();
}

int AllCompanyModel::rowForId(int id) const
{
    const int column = fieldIndex(QStringLiteral("id"));
    if (column < 0)
        return -1;
    for (int row = 0; row < rowCount(); ++row) {
        if (QSqlTableModel::data(index(row, column), Qt::EditRole).toInt() == id)
            return row;
    }
    return -1;
}
