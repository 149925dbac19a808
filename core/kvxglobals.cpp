/*
 * Keeps its state in function-local statics made on first use; callers change the title and sample
 * lists by reference, but the sorts only through a checked setter.
 */
#include "core/kvxglobals.h"

#include "core/companyoutputformat.h"

namespace {

struct CompanyListSort
{
    QString column = QStringLiteral("category");
    int order = 0;
};

CompanyListSort &companyListSort(int list)
{
    static CompanyListSort sorts[2];
    // Any number but 2 lands on the first entry, so reading list 3 gives list 1's sort.
    return sorts[list == 2 ? 1 : 0];
}

bool isCompanyColumn(const QString &column)
{
    return column == QLatin1String("id") || column == QLatin1String("category")
        || companyFieldNames().contains(column);
}

} // namespace

namespace WjGlobals {

QStringList &entryTabTitles()
{
    static QStringList titles;
    return titles;
}

QString entryTabTitle(int index)
{
    return entryTabTitles().value(index);
}

QStringList &companySampleFields()
{
    static QStringList fields;
    return fields;
}

QString companyListSortColumn(int list)
{
    return companyListSort(list).column;
}

int companyListSortOrder(int list)
{
    return companyListSort(list).order;
}

bool setCompanyListSort(int list, const QString &column, int order)
{
    // Checked before either write, so a refusal leaves column and order as a pair; list 3 must
    // stop here, or the lookup would overwrite list 1's sort.
    if ((list != 1 && list != 2) || !isCompanyColumn(column) || (order != 0 && order != 1))
        return false;
    companyListSort(list).column = column;
    companyListSort(list).order = order;
    return true;
}

} // namespace WjGlobals
