#ifndef COMPLETERINFO_H
#define COMPLETERINFO_H

#include <QObject>
#include <QStringList>

class CompleterStringListModel;

// One suggestion list as the suggestion editor read it. The table and field
// are the names as the user sees them.
class CompleterInfo : public QObject
{
public:
    CompleterInfo(int regIdx, const QString &table, const QString &field, bool enabled,
                  const QStringList &values, QObject *parent);

    int regIdx() const { return m_regIdx; }
    QString table() const { return m_table; }
    QString field() const { return m_field; }
    QString tableTitle() const;
    QString fieldTitle() const;
    // The title of the report editor's tab the list belongs to; empty when
    // there is no such tab.
    QString registerTitle() const;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    bool isSimple() const { return m_simple; }
    bool isModified() const { return m_modified; }
    void setModified() { m_modified = true; }

    QStringList values() const { return m_values; }
    void setValues(const QStringList &values) { m_values = values; }
    CompleterStringListModel *valuesModel() const { return m_valuesModel; }
    void setValuesModel(CompleterStringListModel *model) { m_valuesModel = model; }

private:
    int m_regIdx;
    QString m_table;
    QString m_field;
    bool m_enabled;
    bool m_simple;
    bool m_modified = false;
    QStringList m_values;
    CompleterStringListModel *m_valuesModel = nullptr;
};

#endif // COMPLETERINFO_H
