#ifndef KVXPRINTTEXTMODEL_H
#define KVXPRINTTEXTMODEL_H

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// The print texts as rows of (template, printed text). A printed text belongs
// to its template, not to its row: rows that share a template (the four
// "(siehe Fotos)" rows and two other pairs) always show one text, so an edit
// in any of them reaches the printouts and all of them survive a reload.
// The exception are our own lines, whose template is empty: they print in
// different places (the footer's credit line, the line under the report
// number), so each row keeps its own text.
// Stored per language by PrintTextStore, one pair per row.
class KVXPrintTextModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    KVXPrintTextModel(const QStringList &templates, QObject *parent = nullptr);

    // The printed text of the template of that index; empty outside the table.
    QString printText(int index) const;
    void resetToTemplates(const QStringList &templates);
    QMap<QString, QString> textMap() const;

    // False (after a message) when the settings could not be written.
    bool saveTexts();
    // False when nothing usable was stored; the defaults remain then.
    bool loadTexts();
    bool isModified() const { return m_modified; }

    // What the editor needs to undo a run that ended without OK.
    QList<QPair<QString, QString>> pairs() const { return m_pairs; }
    void restorePairs(const QList<QPair<QString, QString>> &pairs);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The "%<digits>" placeholders of a text, in order of appearance.
    static QStringList placeholders(const QString &text);
    // True when both texts hold the same placeholders, each as often, in any order.
    static bool samePlaceholders(const QString &templateText, const QString &text);
    // The store's group of the language the program chose.
    static QString settingsGroup();

private:
    void setTextOfTemplate(const QString &templateText, const QString &text);
    // Row of the n-th own line (empty template), counted from 0; -1 if none.
    int ownLineRow(int occurrence) const;

    QList<QPair<QString, QString>> m_pairs;
    bool m_modified = false;
    QStringList m_templates;
};

#endif // KVXPRINTTEXTMODEL_H
