#ifndef CWJCOMPANYCOMBOBOX_H
#define CWJCOMPANYCOMBOBOX_H

#include "core/kvxerror.h"

#include <QComboBox>
#include <QElapsedTimer>

class KVXDocument;

// Picks a person or firm of the document's company lists for one cell edit.
// Entry 0, "Neu...", creates a new one on the spot: it is stored in the
// document at once, whether or not the cell edit is committed.
class CWjCompanyComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CWjCompanyComboBox(QWidget *parent = nullptr);

    void setDocument(KVXDocument *document) { m_document = document; }
    KVXDocument *document() const { return m_document; }
    void setKind(int kind) { m_kind = kind; }
    int kind() const { return m_kind; }
    // Whether the picker unfolds its list when it is shown (a cell editor
    // does). A picker among the fields of a form keeps it folded.
    void setOpensOnShow(bool opens) { m_opensOnShow = opens; }
    bool opensOnShow() const { return m_opensOnShow; }

    // While one lives, pickers shown as cell editors stay folded: the keys
    // that opened the cell go on into it, not into a list that swallows
    // them. GUI thread only.
    class OpenedByKeys
    {
    public:
        OpenedByKeys();
        ~OpenedByKeys();
        OpenedByKeys(const OpenedByKeys &) = delete;
        OpenedByKeys &operator=(const OpenedByKeys &) = delete;

    private:
        bool m_before;
    };

signals:
    void clear();

public slots:
    void slot_selectedCompanyChanged(int index);
    void slot_selectedPersonChanged(int index);
    void slot_selectedEntryChanged(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    enum Target { Persons, Firms, ByCategory };
    void createEntry(Target target);
    bool storePerson(int entryIndex, const QString &company, const QString &name,
                     const QString &type);
    bool storeFirm(int entryIndex, const QString &company, const QString &name,
                   const QString &type);
    // Says why where the document gave a reason.
    void dropEntry(int entryIndex, const KVXError &why = KVXError());

    KVXDocument *m_document = nullptr;
    int m_kind = 0;
    bool m_opensOnShow = true;
    // Typed letters while folded, to find an entry by.
    QString m_typed;
    QElapsedTimer m_lastTyped;
};

#endif // CWJCOMPANYCOMBOBOX_H
