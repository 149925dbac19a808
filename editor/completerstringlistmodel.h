#ifndef COMPLETERSTRINGLISTMODEL_H
#define COMPLETERSTRINGLISTMODEL_H

#include <QStringListModel>

// The editable texts of one suggestion list in the suggestion editor; it
// remembers whether anything was changed so that OK writes only such lists.
class CompleterStringListModel : public QStringListModel
{
    Q_OBJECT

public:
    CompleterStringListModel(const QStringList &strings, QObject *parent);

    bool isModified() const { return m_modified; }
    void setModified() { m_modified = true; }

public slots:
    void sl_dataChanged();

private:
    bool m_modified = false;
};

#endif // COMPLETERSTRINGLISTMODEL_H
