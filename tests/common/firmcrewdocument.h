#ifndef KVX_TESTS_FIRMCREWDOCUMENT_H
#define KVX_TESTS_FIRMCREWDOCUMENT_H

#include "tests/common/documentfixture.h"

#include <QDate>
#include <QString>

namespace KvxTest {

// A saved document of one report of 3 December 2026 with one crew of the
// firm "Maurer Stein", made through the program's own appends: the path, or
// nothing where it could not be made. The keyboard tests of the report's
// tables start from it.
inline QString firmCrewDocument(const QString &path)
{
    KVXDocument document;
    if (shown(document.newDocument()))
        return QString();
    KVXAllEntryTableModel *all = document.modelEntryAll();
    if (all->rowCount(QModelIndex(), true) < 1 && shown(document.appendEntry()))
        return QString();
    if (!all->setFieldData(0, QStringLiteral("inspection_date"), QDate(2026, 12, 3))
        || !all->submitAll())
        return QString();
    const int entryId = all->fieldData(0, QStringLiteral("id")).toInt();
    KVXSqlTableModel *firms = document.modelCompany2();
    const KVXResult<int> firm = document.appendCompany2();
    if (shown(firm)
        || !firms->setFieldData(firm.value(), QStringLiteral("company"),
                                QStringLiteral("Maurer Stein"))
        || !firms->submitAll())
        return QString();
    const int firmId = firms->fieldData(firms->rowCount() - 1, QStringLiteral("id")).toInt();
    KVXSqlTableModel *workforce = document.modelEntryWorkforce(entryId);
    const KVXResult<int> row = document.appendEntryWorkforce(entryId);
    if (shown(row) || !workforce->setFieldData(row.value(), QStringLiteral("company_id"), firmId)
        || !workforce->submitAll())
        return QString();
    if (shown(document.save(path)) || shown(document.close()))
        return QString();
    return path;
}

} // namespace KvxTest

#endif // KVX_TESTS_FIRMCREWDOCUMENT_H
