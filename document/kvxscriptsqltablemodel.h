#ifndef KVXSCRIPTSQLTABLEMODEL_H
#define KVXSCRIPTSQLTABLEMODEL_H

#include <QObject>
#include <QPointer>
#include <QScriptValue>
#include <QScriptable>
#include <QVariant>

class KVXSqlTableModel;
class QScriptEngine;

// How a stored model value reaches a script: null stays null (also a null
// text), dates and times become ISO texts rather than Date objects, so every
// printout and export script sees the values exactly as they are stored.
QScriptValue variantToScriptValue(QScriptEngine *engine, const QVariant &value);

// A script's handle on one of the document's table models. The model belongs
// to the document and is shared with the program's own views; this object only
// forwards to it (through the edit role) and is deleted with the script
// document object that handed it out, which never touches the model.
class KVXScriptSqlTableModel : public QObject, protected QScriptable
{
    Q_OBJECT

public:
    KVXScriptSqlTableModel(KVXSqlTableModel *model, QObject *parent);

    KVXSqlTableModel *model() const { return m_model; }

    Q_INVOKABLE int rowCount();
    Q_INVOKABLE int rowById(int id);
    Q_INVOKABLE int fieldIndex(const QString &field);
    Q_INVOKABLE bool setData(int row, const QString &field, const QScriptValue &value);
    Q_INVOKABLE QScriptValue data(int row, const QString &field);
    // The value as the store holds it, not converted to the column's type:
    // a text in a number column ("2 Paletten") stays that text.
    Q_INVOKABLE QScriptValue storedData(int row, const QString &field);
    Q_INVOKABLE bool setDataById(int id, const QString &field, const QScriptValue &value);
    Q_INVOKABLE QScriptValue dataById(int id, const QString &field);
    Q_INVOKABLE bool submitAll();
    Q_INVOKABLE bool revertAll();

private:
    // Guarded: the document releases its models when it is saved or closed,
    // which a script must not turn into a dangling pointer.
    QPointer<KVXSqlTableModel> m_model;
};

#endif // KVXSCRIPTSQLTABLEMODEL_H
