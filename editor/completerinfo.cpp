/*
 * Holds one suggestion list for the table and the text view; its setters change only memory.
 */
#include "editor/completerinfo.h"

#include "core/completerstore.h"
#include "core/kvxglobals.h"

// A field named exactly "simple" marks the list as simple, and its row then shows no field name.
CompleterInfo::CompleterInfo(int regIdx, const QString &table, const QString &field, bool enabled,
                             const QStringList &values, QObject *parent)
    : QObject(parent)
    , m_regIdx(regIdx)
    , m_table(table)
    , m_field(field)
    , m_enabled(enabled)
    , m_simple(field == QLatin1String("simple"))
    , m_values(values)
{
}

QString CompleterInfo::tableTitle() const
{
    return m_table;
}

QString CompleterInfo::fieldTitle() const
{
    return m_field;
}

QString CompleterInfo::registerTitle() const
{
    return WjGlobals::entryTabTitle(m_regIdx);
}
