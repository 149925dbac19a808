#ifndef KVXEXPORTOPTIONSDIALOG_H
#define KVXEXPORTOPTIONSDIALOG_H

#include "exchange/kvxcompanyfilereader.h"

#include <QChar>
#include <QDialog>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class KVXDocument;
class QListWidgetItem;

namespace Ui {
class KVXExportoptionsDialogClass;
}

// The two company lists of a document as a separated text file (CSV/TXT),
// written or read in one modal run with the user's choice of lists, fields
// and separator; the choice is kept in the setting "exportoptions_companylist".
// Files are written with CR LF line ends, in Windows-1252 when it holds every
// value and in UTF-8 with a byte-order mark otherwise; a value that holds the
// separator or a line break, or begins with a quote, is quoted, inner quotes
// doubled, so every value comes back as it left.
class KVXExportoptionsDialog : public QDialog
{
    Q_OBJECT

public:
    // mode 0 exports, 1 imports.
    KVXExportoptionsDialog(KVXDocument *document, int mode, QWidget *parent = nullptr);
    ~KVXExportoptionsDialog() override;

    QString fieldTitle(const QString &fieldName) const;
    // The field name of a title and its index through index; an empty string
    // and -1 for a title that is not in the table.
    QString fieldNameOfTitle(const QString &title, int *index) const;

    // Both company lists in the five-line blocks of the mobile device's .wjm
    // file, in Windows-1252. False when the user cancelled or the file could
    // not be written, and when a company holds a character the code page
    // lacks: the warning names those companies and no file is written.
    static bool exportCompanyListMobile(QWidget *parent, KVXDocument *document);

    // One value as the export writes it: a value holding the separator or a
    // line break, or beginning with a quote, is quoted.
    static QString separatedValue(const QString &value, QChar separator);

    // The text of a company file: UTF-8 when it has a BOM or is valid UTF-8,
    // Windows-1252 otherwise.
    static QString decodeCompanyFile(const QByteArray &bytes);

private slots:
    void on_add_clicked();
    void on_substract_clicked();
    void on_up_clicked();
    void on_down_clicked();
    void on_ok_clicked();
    void on_cancel_clicked();
    void on_listWidgetAvail_itemDoubleClicked(QListWidgetItem *item);
    void on_listWidgetSelected_itemDoubleClicked(QListWidgetItem *item);

private:
    static QString boundsNote();
    // The index of the type in the field table.
    static constexpr int TypeField = 0;
    struct Field
    {
        QString name;
        QString title;
        int maxLength;
    };

    // One record of a company file as it will be imported.
    struct ImportLine
    {
        int line = 0; // where it starts in the file
        bool list1 = false;
        int fixedId = 0; // 1, 2, 3: the line overwrites that row of list 1
        QStringList values; // the chosen fields the line reaches, cut to their length
        enum Effect {
            Adds, // a new company
            Duplicate, // a company of the target list has these values
            ChangesFixed, // overwrites a fixed row with other values
            SameAsFixed // overwrites a fixed row with the values it has
        };
        Effect effect = Adds;
    };

    bool exportCompanyList();
    bool importCompanyList();
    bool readCompanyFile(const QString &path);
    ImportLine::Effect importEffect(const ImportLine &line);
    // Records why the import refused the file, for the message that says so.
    bool refuse(const QString &reason, int line = 0);
    bool submitImport();

    QVector<Field> m_fields;
    QVector<int> m_chosen;
    QChar m_separator = QLatin1Char(';');
    int m_lists = 3;
    bool m_importCancelled = false;
    // What the import did, for the message that ends it.
    struct ImportCounts
    {
        int lines = 0;
        int added[2] = { 0, 0 }; // by list
        // The fixed rows overwritten: each type with the fields changed.
        QStringList fixedChanged;
        int unchanged = 0; // lines whose values the list holds already
    };
    ImportCounts m_counts;
    QString m_importError;
    // The chosen values of the companies in each list, by list and number
    // of values, made once per import; a fixed row that the file overwrites
    // counts with the values it will have.
    QHash<int, QSet<QString>> m_knownCompanies;
    QHash<int, QStringList> m_fixedValues;
    KVXDocument *m_document;
    int m_mode;
    Ui::KVXExportoptionsDialogClass *m_ui;
};

#endif // KVXEXPORTOPTIONSDIALOG_H
