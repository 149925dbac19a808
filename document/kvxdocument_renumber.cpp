// Report numbers that the user chooses: renumbering a report, and a new
// report inserted under a chosen number. Whether the number is free is the
// caller's question to the user; here the number is stored.
//
// A chosen number is digits with at most one index letter, without the draft
// suffix, which follows from the report's lock state.
#include "document/kvxdocument.h"

#include "document/kvxallentrytablemodel.h"
#include "document/kvxsqltablemodel.h"

namespace {
const QString NumberField = QStringLiteral("number");
const QString CounterField = QStringLiteral("entrycounter");
// The project table has one row.
constexpr int ProjectRowId = 1;
} // namespace

// The report counter follows the highest plain number handed out; a number
// with a letter is no count.
void KVXDocument::raiseEntryCounter(const QString &numberText)
{
    bool isNumber = false;
    const uint value = numberText.toUInt(&isNumber, 10);
    if (!isNumber || !m_modelKvx)
        return;
    const uint counter = m_modelKvx->dataById(ProjectRowId, CounterField).toUInt();
    if (counter < value)
        m_modelKvx->setDataById(ProjectRowId, CounterField, value);
}

int KVXDocument::renumberEntry(int row, const QString &numberText)
{
    if (!m_modelEntryAll || !m_modelKvx || row < 0
        || row >= m_modelEntryAll->rowCount(QModelIndex(), true))
        return ReportsNotStored;
    m_modelEntryAll->setFieldData(row, NumberField, numberText);
    updateDraftSuffix(row);
    raiseEntryCounter(numberText);
    int failures = 0;
    if (!m_modelKvx->submitAll())
        failures |= ProjectRowNotStored;
    if (!m_modelEntryAll->submitAll())
        failures |= ReportsNotStored;
    return failures;
}

KVXResult<int> KVXDocument::insertEntry(QString numberText, int *failures,
                                        const std::function<void(int row)> &beforeNumbering)
{
    int failed = 0;
    if (failures)
        *failures = 0;
    if (!m_modelEntryAll)
        return KVXError::failure(
            tr("Die Berichtsliste ist nicht geladen; der Bericht wurde nicht angelegt."));
    const KVXResult<int> appended = appendEntry();
    if (appended.isError())
        return appended;
    if (!m_modelEntryAll->submitAll())
        failed |= NewReportNotStored;
    // Ids only grow: the newest report has the largest.
    const int id = maxEntryId();
    const int row = m_modelEntryAll->rowById(id);
    if (row >= 0) {
        // The append has just widened every number to four or five digits:
        // the chosen number keeps step.
        const int value = entryNumberValue(row);
        if ((value == 1000 || value == 10000)
            && leadingDigitCount(numberText) < entryNumberDigitCount(row))
            numberText.prepend(QLatin1Char('0'));
        if (beforeNumbering)
            beforeNumbering(row);
        failed |= renumberEntry(row, numberText);
    }
    if (failures)
        *failures = failed;
    return id;
}
