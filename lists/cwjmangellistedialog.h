#ifndef CWJMANGELLISTEDIALOG_H
#define CWJMANGELLISTEDIALOG_H

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "lists/cwjtablelists.h"
#include "printout/kvxreportlistprintout.h"

class KVXDateEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QShowEvent;

// The one dialog behind the ten lists across reports: which reports, which
// companies, the order and (kinds 8 and 9) the totals by company; the
// choices are kept under "MangelPrintDialog" and shared by all kinds.
class CWjMangelListeDialog : public QDialog
{
    Q_OBJECT

public:
    CWjMangelListeDialog(QWidget *parent, int currentEntryId, CWjTableLists::Kind listKind,
                         bool pdf);

    QString projectName;

    // The ids of the checked companies with every company row of the same
    // name; false when there are none.
    bool selectedCompanyIds(QList<int> &ids);
    // The suggested PDF name of the list kind.
    QString fileName() const;
    // The result of the last printout of kinds 8 and 9.
    KVXReportListPrintout::PrintResult lastPrintResult() const { return m_lastPrintResult; }

    static QStringList toStringList(const QList<int> &ids);
    static QList<int> toIdList(const QStringList &texts);

public slots:
    void firma_changed(int state);
    void dateFilterChanged(int state);
    void print_clicked();
    void check_clicked();
    void uncheck_clicked();
    void reverse_clicked();
    void companyListOutputChanged(int state);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void read_data();
    void loadSettings();
    void saveSettings(const QList<int> &companyIds);
    void checkCompanies(const QList<int> &ids);
    QDate fieldDate(KVXDateEdit *field) const;
    void setFieldDate(KVXDateEdit *field, const QDate &date);
    void setKindTexts();

public:
    QGroupBox *selectionBox = nullptr;
    QGroupBox *companyBox = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *printButton = nullptr;
    QPushButton *checkAllButton = nullptr;
    QPushButton *uncheckAllButton = nullptr;
    QPushButton *invertButton = nullptr;
    QRadioButton *allReportsRadio = nullptr;
    QRadioButton *currentReportRadio = nullptr;
    QCheckBox *onlyCompanyCheck = nullptr;
    QCheckBox *withoutCompanyCheck = nullptr;
    QCheckBox *dateFilterCheck = nullptr;
    QLabel *fromLabel = nullptr;
    QLabel *toLabel = nullptr;
    KVXDateEdit *fromDateEdit = nullptr;
    KVXDateEdit *toDateEdit = nullptr;
    QRadioButton *sortByDateRadio = nullptr;
    QRadioButton *ascendingRadio = nullptr;
    QRadioButton *descendingRadio = nullptr;
    QRadioButton *sortByCompanyRadio = nullptr;
    QListWidget *companyList = nullptr;
    bool pdf = false;
    int currentEntryId = -1;
    CWjTableLists::Kind listKind = CWjTableLists::Deficiencies;
    QCheckBox *companyListOutputCheck = nullptr;
    int companyListOutput = 0;

private:
    bool m_filled = false;
    KVXReportListPrintout::PrintResult m_lastPrintResult
        = KVXReportListPrintout::PrintResult::NothingPrinted;
};

#endif // CWJMANGELLISTEDIALOG_H
