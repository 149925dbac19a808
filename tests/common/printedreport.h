#ifndef KVX_TESTS_PRINTEDREPORT_H
#define KVX_TESTS_PRINTEDREPORT_H

#include "core/cwjconfig.h"
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "lists/cwjprintoutequipment.h"
#include "printout/cwjprintoutreport.h"
#include "printout/cwjprintouttimerecording.h"
#include "tests/common/documentfixture.h"
#include "tests/common/filledreport.h"
#include "tests/common/sqlrows.h"

#include <QBitArray>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace KvxTest {

// The base of the tests that fill the one report of a new document straight
// through SQL and print it at the margins they set: the document in a folder
// of the test's own, the report's id, and a recorder that answers what the
// document tells with Ok. Each test's init() calls openPrintedReport() and its
// cleanup() closePrintedReport(), which also puts the margins back.
class PrintedReport
{
protected:
    void openPrintedReport()
    {
        QVERIFY(openNewDocument(m_dir, m_document));
        m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
        QSqlQuery q(QStringLiteral("SELECT max(id) FROM entry"), *KVXDocument::database());
        QVERIFY(q.next());
        m_entry = q.value(0).toInt();
    }

    void closePrintedReport()
    {
        delete m_messages;
        m_messages = nullptr;
        CWjConfig *config = CWjConfig::instance();
        config->setLeftMargin(CWjConfig::defaultLeftMargin());
        config->setRightMargin(CWjConfig::defaultRightMargin());
        config->setTopMargin(CWjConfig::defaultTopMargin());
        config->setBottomMargin(CWjConfig::defaultBottomMargin());
        closeDocument(m_dir, m_document);
    }

    // The report as the workforce tests print it: number 001 of 5 March 2026,
    // beside the companies of the filled report (501 in list 1).
    void dateWorkforceReport()
    {
        setReportNumbers(m_document, { QStringLiteral("001") });
        insertFilledReportCompanies();
        QSqlQuery q(*KVXDocument::database());
        QVERIFY(
            q.exec(QStringLiteral("UPDATE entry SET inspection_date = '2026-03-05' WHERE id = %1")
                       .arg(m_entry)));
    }

    // A crew (id 7001) of company 501 in the report, first in its list.
    void insertCrew(const QString &comment, int persons, const QString &type)
    {
        insertRow(QStringLiteral("entry_workforce"),
                  { { "id", 7001 },
                    { "entry_id", m_entry },
                    { "company_id", 501 },
                    { "comment", comment },
                    { "person_count", persons },
                    { "person_type", type },
                    { "pos", 1 } });
    }

    // A time record of the crew insertCrew() wrote; from and to as "hh:mm:ss".
    void insertTimeRecord(qint64 persons, const QString &type, const QString &from,
                          const QString &to, int breaks, double hours)
    {
        insertRow(QStringLiteral("entry_time_recording"),
                  { { "entry_id", m_entry },
                    { "workforce_id", 7001 },
                    { "person_count", persons },
                    { "person_type", type },
                    { "time_from", from },
                    { "time_to", to },
                    { "breaks", breaks },
                    { "hours", hours } });
    }

    // A machine of company 501 in the report, at work in the pit from entry
    // to exit ("hh:mm:ss") for operating minutes, down for downtime minutes
    // by rain.
    void insertMachine(const QString &equipment, const QString &entry, const QString &exit,
                       int operating, int downtime, const QString &remark)
    {
        insertRow(QStringLiteral("entry_equipment"),
                  { { "entry_id", m_entry },
                    { "equipment", equipment },
                    { "operating_zone", "Baugrube" },
                    { "company_id", 501 },
                    { "entry_time", entry },
                    { "exit_time", exit },
                    { "operating_time", operating },
                    { "downtime", downtime },
                    { "downtime_reasons", "Regen" },
                    { "comment", remark } });
    }

    void setMargins(int margin)
    {
        CWjConfig *config = CWjConfig::instance();
        config->setLeftMargin(margin);
        config->setRightMargin(margin);
        config->setTopMargin(margin);
        config->setBottomMargin(margin);
    }

    // The report printout of the report into pdf; whether it was written.
    bool printReport(const QString &pdf)
    {
        CWjPrintoutReport report(nullptr, { m_entry });
        report.print(PrintoutPdf, pdf, false);
        return report.output_written();
    }

    // The workforce list (list 8) of the report into pdf, the companies'
    // list as companyListOutput (a Qt::CheckState); whether it was written.
    bool printWorkforceList(const QString &pdf, int companyListOutput)
    {
        CWjPrintoutTimeRecording list(nullptr, m_entry, QList<int>());
        return list.print(true, listScope(), listSort(), false, QDate(), QDate(), {},
                          companyListOutput, pdf)
            == KVXReportListPrintout::PrintResult::Printed;
    }

    // The equipment list (list 9) of the report into pdf, the companies'
    // list as companyListOutput (a Qt::CheckState); whether it was written.
    bool printEquipmentList(const QString &pdf, int companyListOutput)
    {
        CWjPrintoutEquipment list(nullptr, m_entry, QList<int>());
        return list.print(true, listScope(), listSort(), false, QDate(), QDate(), {},
                          companyListOutput, pdf)
            == KVXReportListPrintout::PrintResult::Printed;
    }

    // The lists' choice as the tests make it: every report's rows, also
    // those without a company, dates ascending.
    static QBitArray listScope()
    {
        QBitArray scope(3);
        scope.setBit(1);
        return scope;
    }
    static QBitArray listSort()
    {
        QBitArray sort(2);
        sort.setBit(0);
        return sort;
    }

    // The printout that print writes into the file it is given, under the
    // name the file dialog is answered with: that file, or none where
    // print says nothing was written.
    QString printedInto(const QString &name, const std::function<bool(const QString &)> &print)
    {
        const QString out = m_dir->filePath(name);
        KVXFileDialog::Recorder dialogs;
        dialogs.queueAnswer(out);
        return print(out) ? out : QString();
    }

    // The end of a test that gathers what it finds wrong on paper: none, or
    // the printout named with all of them, its folder kept as evidence.
    void verifyNoFaults(const QString &pdf, const QStringList &faults)
    {
        if (!faults.isEmpty())
            m_dir->setAutoRemove(false);
        QVERIFY2(faults.isEmpty(),
                 qPrintable(pdf + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
    }

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
    int m_entry = 0;
};

} // namespace KvxTest

#endif // KVX_TESTS_PRINTEDREPORT_H
