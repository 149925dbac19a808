#ifndef KVXPROJECTDATAWIDGET_H
#define KVXPROJECTDATAWIDGET_H

#include "core/kvxdocumentmodified.h"
#include "document/kvxdocument.h"

#include <QDialog>
#include <QList>

#include <optional>

class AllCompanyModel;
class CWjCompanyComboBox;
class QCheckBox;
class KVXCompanyTableView;
class QComboBox;
class KVXDocument;
class KVXSqlTableModel;

namespace Ui {
class KVXProjectDataWidgetClass;
}

// The modal dialog "Projektdaten": the project row of the open document, its
// two company lists and the program's two company output formats. The main
// window keeps one instance for its whole life; between uses it is hidden
// and stays bound to the open document.
//
// While the dialog is open the company models list live rows only; every
// other time they carry the document's normal filters (live rows and the
// frozen copies of locked reports). A filter change re-reads a model, so
// buffered company edits are written before one, never dropped.
class KVXProjectDataWidget : public QDialog
{
    Q_OBJECT

public:
    explicit KVXProjectDataWidget(QWidget *parent = nullptr);
    ~KVXProjectDataWidget() override;

    // 0 project data, 1 company lists, anything else the output formats.
    void setCurrentTab(int tab);

    void readCompanyOutputFormat2Settings();
    void writeCompanyOutputFormat2Settings();
    void readCompanyOutputFormat1Settings();
    void writeCompanyOutputFormat1Settings();
    void syncFormatWidgets();
    void updateFormat2Example();
    void updateFormat1Example();
    static void initFormatExampleTexts();
    void saveGeometrySettings();

signals:
    void si_printProjectdata();
    void si_printCompanyList();

public slots:
    void slotDocumentOpened(KVXDocument *document);
    void slotDocumentClosed(KVXDocument *document);
    int exec() override;
    void slot_rehighlight();
    void actionRevert();
    void actionSubmit();
    void on_lineEditHeadlineLeft_editingFinished();
    void on_lineEditProjectname_editingFinished();
    void on_pushButtonOk_clicked();
    void on_pushButtonCancel_clicked();
    void on_tableViewCompanies1_signalButtonAddClicked();
    void on_tableViewCompanies1_signalButtonDeleteClicked();
    void on_tableViewCompanies2_signalButtonAddClicked();
    void on_tableViewCompanies2_signalButtonDeleteClicked();
    void sl_printProjectData();
    void slot_updateCompanyOutputFormat2FieldIdx1(int index);
    void slot_updateCompanyOutputFormat2FieldIdx2(int index);
    void slot_updateCompanyOutputFormat2FieldIdx3(int index);
    void slot_updateCompanyOutputFormat2FieldIdx4(int index);
    void slot_updateCompanyOutputFormat2Field3InBrackets(int state);
    void slot_updateCompanyOutputFormat2Field4InBrackets(int state);
    void slot_updateCompanyOutputFormat1FieldIdx1(int index);
    void slot_updateCompanyOutputFormat1FieldIdx2(int index);
    void slot_updateCompanyOutputFormat1FieldIdx3(int index);
    void slot_updateCompanyOutputFormat1Field2InBrackets(int state);
    void slot_updateCompanyOutputFormat1Field3InBrackets(int state);
    void slot_tabChanged(int index);
    void on_pbFormat2Defaults_clicked();
    void on_pbFormat1Defaults_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    quint64 checkBoxSnapshot() const;
    // Whether the fields or the company lists hold what the document does
    // not; and the program's end storing it as "OK" would, without a box.
    bool holdsEdits() const;
    bool keepAtEnd();
    // The three address choices, the company picker first.
    QList<QComboBox *> addressBoxes() const;
    QList<CWjCompanyComboBox *> addressPickers() const;
    QCheckBox *addressTick(const QComboBox *box) const;
    // False, with the user told which, when an address ticked here names no
    // company. A ticked address without one that the document already held
    // (an older file, a company removed, "Drucken") is left as it is: the
    // user did not make it, and it must not keep the other fields from OK.
    bool addressesNameCompanies();
    // Each address's tick and company as the document holds them.
    QList<QPair<bool, int>> addressesShown() const;
    void bindCompanyList(KVXCompanyTableView *view, KVXSqlTableModel *model, const QString &key);
    // False when the width key is absent (nothing applied).
    bool applyStoredWidths(KVXCompanyTableView *view, const QString &key, bool withDefaults);
    void setLiveFilters();
    void setNormalFilters();
    void removeCompany(KVXSqlTableModel *model, int row);
    void clearRemovedCompanies();
    int companyValueLimit(const QRect &area) const;
    void fitCompanyColumns();

    Ui::KVXProjectDataWidgetClass *m_ui;
    KVXDocument *m_document = nullptr;
    AllCompanyModel *m_allCompanyModel = nullptr;
    KVXSqlTableModel *m_modelCompany1 = nullptr;
    KVXSqlTableModel *m_modelCompany2 = nullptr;
    quint64 m_checkBoxSnapshot = 0;
    // The addresses as last loaded from or stored into the document.
    QList<QPair<bool, int>> m_addressesHeld;
    // The modified flag as the dialog found it, while it runs.
    std::optional<KVXDocumentModified::Guard> m_keptModified;
    // The document's written-row count when the dialog was opened: what
    // "Drucken" or a sorting header stored since then is no longer the
    // dialog's to cancel.
    qint64 m_writtenRowsAtOpening = 0;
    KVXDocument::CompanyIdMark m_companyIdMark;
    bool m_storedWidthsImported = false;
    // Companies removed from a list whose reports still name them.
    QList<int> m_removedCompanyIds;
};

#endif // KVXPROJECTDATAWIDGET_H
