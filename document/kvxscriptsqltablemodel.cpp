/*
 * Lets scripts read and write a KVXSqlTableModel by row or by id. Values read go through
 * variantToScriptValue(), which leaves a script with only null, booleans, numbers and texts;
 * values written reach the model through toVariant(). The methods test m_model before using it, so
 * a wrapper without a model answers with 0 rows, -1, false or null.
 */
#include "document/kvxscriptsqltablemodel.h"

#include "document/kvxsqltablemodel.h"

#include <QDate>
#include <QDateTime>
#include <QScriptEngine>
#include <QTime>

namespace {

// engine() is null when C++ code calls outside a script run, and the value is then created without
// an engine.
QScriptValue makeValue(QScriptEngine *engine, const QString &text)
{
    return engine ? QScriptValue(engine, text) : QScriptValue(text);
}

QScriptValue makeValue(QScriptEngine *engine, double number)
{
    return engine ? QScriptValue(engine, number) : QScriptValue(number);
}

} // namespace

QScriptValue variantToScriptValue(QScriptEngine *engine, const QVariant &value)
{
    // A database NULL stays distinct from 0 and from an empty text, so scripts can test for it.
    if (!value.isValid() || value.isNull())
        return engine ? engine->nullValue() : QScriptValue(QScriptValue::NullValue);

    switch (value.userType()) {
    case QMetaType::Bool:
        return engine ? QScriptValue(engine, value.toBool()) : QScriptValue(value.toBool());
    case QMetaType::Int:
        return makeValue(engine, double(value.toInt()));
    case QMetaType::LongLong:
        // A script number holds every integer up to 2^53 exactly; cutting to
        // 32 bits would hand scripts wrong ids and sums.
        return makeValue(engine, double(value.toLongLong()));
    case QMetaType::UInt:
        return makeValue(engine, double(value.toUInt()));
    case QMetaType::Double:
        return makeValue(engine, value.toDouble());
    case QMetaType::QString:
        return makeValue(engine, value.toString());
    case QMetaType::QDate:
        // Dates leave as ISO text, the form KVXScriptDocument::date2Locale() reads.
        return makeValue(engine, value.toDate().toString(Qt::ISODate));
    case QMetaType::QTime:
        return makeValue(engine, value.toTime().toString(QStringLiteral("hh:mm:ss")));
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        // Put together by hand to end at the seconds, as in 2024-03-05T14:30:00, with no zone.
        return makeValue(engine,
                         dateTime.date().toString(Qt::ISODate) + QLatin1Char('T')
                             + dateTime.time().toString(QStringLiteral("hh:mm:ss")));
    }
    // Types not listed go out as text, which is empty when the variant cannot be converted.
    default:
        return makeValue(engine, value.toString());
    }
}

KVXScriptSqlTableModel::KVXScriptSqlTableModel(KVXSqlTableModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
}

int KVXScriptSqlTableModel::rowCount()
{
    return m_model ? m_model->rowCount(QModelIndex(), true) : 0;
}

int KVXScriptSqlTableModel::rowById(int id)
{
    return m_model ? m_model->rowById(id) : -1;
}

int KVXScriptSqlTableModel::fieldIndex(const QString &field)
{
    return m_model ? m_model->fieldIndex(field) : -1;
}

bool KVXScriptSqlTableModel::setData(int row, const QString &field, const QScriptValue &value)
{
    // A script number arrives here as a double, even for a whole number.
    return m_model && m_model->setFieldData(row, field, value.toVariant(), Qt::EditRole);
}

QScriptValue KVXScriptSqlTableModel::data(int row, const QString &field)
{
    return variantToScriptValue(
        engine(), m_model ? m_model->fieldData(row, field, Qt::EditRole) : QVariant());
}

QScriptValue KVXScriptSqlTableModel::storedData(int row, const QString &field)
{
    return variantToScriptValue(engine(), m_model ? m_model->storedValue(row, field) : QVariant());
}

bool KVXScriptSqlTableModel::setDataById(int id, const QString &field, const QScriptValue &value)
{
    return m_model && m_model->setDataById(id, field, value.toVariant(), Qt::EditRole);
}

QScriptValue KVXScriptSqlTableModel::dataById(int id, const QString &field)
{
    return variantToScriptValue(engine(),
                                m_model ? m_model->dataById(id, field, Qt::EditRole) : QVariant());
}

bool KVXScriptSqlTableModel::submitAll()
{
    return m_model && m_model->submitAll();
}

bool KVXScriptSqlTableModel::revertAll()
{
    // The answer is true even without a model, so it does not show that anything was reverted.
    if (m_model)
        m_model->revertAll();
    return true;
}
