// Daily reports of the open document: their numbers, new reports, the rows
// of their categories, copying, locking with frozen company copies, deleting.
//
// A report number is stored as digits (padded to the document's width), an
// optional index letter and, while the report is a draft, the translated
// suffix " (Entwurf)". Everything that compares numbers cuts the suffix off
// first (entryNumberText).
#include "document/kvxdocument.h"

#include "document/kvxallentrytablemodel.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "document/kvxtransactionguard.h"

#include <QDate>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QVector>

#include <limits>

using KVXReportSections::Section;

namespace {
const QString NumberField = QStringLiteral("number");
const QString IdField = QStringLiteral("id");
const QString EntryIdField = QStringLiteral("entry_id");
const QString Empty = QStringLiteral("");

QString numberAt(const KVXSqlTableModel *model, int row)
{
    return model ? model->fieldData(row, NumberField, Qt::EditRole).toString() : QString();
}

// Copies every column but the named ones from one model row to another of
// the same table (stored values, converted by the target's column types).
void copyColumns(KVXSqlTableModel *source, int sourceRow, KVXSqlTableModel *target, int targetRow,
                 const QStringList &skipped)
{
    const int columns = source->columnCount();
    for (int column = 0; column < columns; ++column) {
        if (skipped.contains(source->record().fieldName(column)))
            continue;
        target->setData(target->index(targetRow, column),
                        source->data(source->index(sourceRow, column), Qt::EditRole), Qt::EditRole);
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Numbers

int KVXDocument::leadingDigitCount(const QString &text)
{
    int count = 0;
    while (count < text.size() && text.at(count).isDigit())
        ++count;
    return count == 0 ? -1 : count;
}

// Digits and index letter without the draft suffix. A text that does not
// begin with a digit has no known shape and is returned as it is.
QString KVXDocument::numberTextWithoutSuffix(const QString &number)
{
    const int digits = leadingDigitCount(number);
    if (digits < 0 || number.size() <= digits + 1)
        return number;
    return number.left(number.at(digits).isSpace() ? digits : digits + 1);
}

int KVXDocument::entryNumberDigitCount(int row) const
{
    return leadingDigitCount(numberAt(m_modelEntryAll, row));
}

QString KVXDocument::entryNumberText(int row) const
{
    return numberTextWithoutSuffix(numberAt(m_modelEntryAll, row));
}

QString KVXDocument::externalNumberText(int row) const
{
    return numberTextWithoutSuffix(numberAt(m_modelExternalEntryNumber, row));
}

namespace {
// Read as atoi reads: leading decimal digits of the Latin-1 form.
int numberValue(const QString &numberText)
{
    const QByteArray text = numberText.toLatin1();
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }
    return int(value);
}
} // namespace

int KVXDocument::entryNumberValue(int row) const
{
    return numberValue(entryNumberText(row));
}

QChar KVXDocument::entryNumberLetter(int row) const
{
    const QString text = entryNumberText(row);
    const int digits = leadingDigitCount(text);
    if (digits < 0 || text.size() <= digits)
        return QChar();
    return text.at(digits);
}

int KVXDocument::maxEntryNumberValue()
{
    if (!m_modelEntryAll)
        return 0;
    const int rows = m_modelEntryAll->rowCount(QModelIndex(), true);
    const int column = m_modelEntryAll->fieldIndex(NumberField);
    if (column < 0)
        return 0;
    // Straight to the cells: a bounds check per cell counts the pending rows
    // each time, which adds up when many new reports wait for their submit.
    int highest = 0;
    for (int row = 0; row < rows; ++row) {
        const QString number = m_modelEntryAll->knownCellData(row, column).toString();
        highest = qMax(highest, numberValue(numberTextWithoutSuffix(number)));
    }
    return highest;
}

int KVXDocument::maxEntryId()
{
    return m_modelEntryAll ? m_modelEntryAll->maxId() : 0;
}

// Keeps the draft mark of a report number in step with its locked flag.
void KVXDocument::updateDraftSuffix(int row)
{
    if (!m_modelEntryAll)
        return;
    const QString number = numberAt(m_modelEntryAll, row);
    const bool locked
        = m_modelEntryAll->fieldData(row, QStringLiteral("locked"), Qt::EditRole).toInt() != 0;
    const QString wanted = numberForLockState(number, locked);
    if (wanted != number)
        m_modelEntryAll->setFieldData(row, NumberField, wanted, Qt::EditRole);
}

QString KVXDocument::numberForLockState(const QString &number, bool locked)
{
    const int digits = leadingDigitCount(number);
    if (digits < 0)
        return number;
    if (locked && number.size() > digits + 1)
        return numberTextWithoutSuffix(number);
    if (!locked && number.size() <= digits + 1)
        return number + tr(" (Entwurf)");
    return number;
}

// The draft marks of every report, set in the file before the all-reports
// model reads it. Through the model each change would walk the model's edit
// buffer, which grows with every change: a document of ten thousand drafts
// without their mark took over half a minute to open. False when the file
// could not be read this way.
bool KVXDocument::applyDraftSuffixesInSql()
{
    QSqlQuery read(*database());
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT rowid, number, locked FROM entry")))
        return false;
    QVector<QPair<qint64, QString>> changes;
    while (read.next()) {
        const QString number = read.value(1).toString();
        const QString wanted = numberForLockState(number, read.value(2).toInt() != 0);
        if (wanted != number)
            changes.append({ read.value(0).toLongLong(), wanted });
    }
    read.finish();
    if (changes.isEmpty())
        return true;
    KVXTransactionGuard guard(this);
    QSqlQuery write(*database());
    if (!write.prepare(QStringLiteral("UPDATE entry SET number = :number WHERE rowid = :row")))
        return false;
    for (const auto &change : qAsConst(changes)) {
        write.bindValue(QStringLiteral(":number"), change.second);
        write.bindValue(QStringLiteral(":row"), change.first);
        if (!write.exec())
            return false;
    }
    return guard.end();
}

void KVXDocument::widenEntryNumbers(int digits)
{
    if (!m_modelEntryAll || (digits != 4 && digits != 5) || digits == entryNumberDigitCount(0))
        return;
    // A notice the user cannot close: the rewrite runs without an event loop.
    const KVXMessage::Busy busy(
        user(),
        KVXMessage::BusyNotice(
            tr("Umstellung der Datenbank"),
            tr("Der Baubericht Nr. %1 wird angelegt. Die Datenbank wird jetzt auf "
               "%2-stellige Berichtsnummern umgestellt.\nDieser Vorgang kann einige "
               "Minuten dauern.")
                .arg(digits == 4 ? QStringLiteral("1000") : QStringLiteral("10000"))
                .arg(digits)));
    // Every number is padded to the new width, whatever width it had, so the
    // document never ends up with numbers of mixed widths.
    const int rows = m_modelEntryAll->rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row) {
        const QString number = numberAt(m_modelEntryAll, row);
        const int count = leadingDigitCount(number);
        if (count < 0 || count >= digits)
            continue;
        m_modelEntryAll->setFieldData(
            row, NumberField, QString(digits - count, QLatin1Char('0')) + number, Qt::EditRole);
    }
    m_modelEntryAll->submitAll();
}

bool KVXDocument::isEntryIdLocked(int entryId)
{
    if (!m_modelEntryAll)
        return false;
    const int row = m_modelEntryAll->rowById(entryId);
    return row >= 0
        && m_modelEntryAll->fieldData(row, QStringLiteral("locked"), Qt::EditRole).toInt() != 0;
}

// ---------------------------------------------------------------------------
// New report

KVXResult<int> KVXDocument::appendEntry()
{
    if (!m_modelEntryAll || !m_modelKvx)
        return KVXError::failure(
            tr("Die Berichtsliste ist nicht geladen; der Bericht wurde nicht angelegt."));
    // The widening, the counter and the new id reach the disk together.
    KVXTransactionGuard guard(this);
    const int highest = maxEntryNumberValue();
    if (highest == 999)
        widenEntryNumbers(4);
    else if (highest == 9999)
        widenEntryNumbers(5);
    if (highest >= 99999)
        return KVXError::critical(
            tr("Bauberichtnummer ungültig "),
            tr("Sie können keinen Baubericht mit einer Bauberichtnummer größer 99999 "
               "anlegen.\nReduzieren Sie die höchste Bauberichtnummer oder legen Sie "
               "eine neue Datei an."));
    const int width = qMax(3, entryNumberDigitCount(0));
    const QString number = QStringLiteral("%1").arg(highest + 1, width, 10, QLatin1Char('0'));

    if (m_modelExternalEntryNumber) {
        // Leading zeros do not count: both sides are padded to the wider one.
        QString candidate = number;
        int candidateWidth = width;
        QString takenIn;
        const int rows = m_modelExternalEntryNumber->rowCount(QModelIndex(), true);
        for (int row = 0; row < rows && takenIn.isNull(); ++row) {
            QString previous = externalNumberText(row);
            int previousWidth = leadingDigitCount(previous);
            if (previousWidth < 0)
                continue;
            if (previousWidth < candidateWidth) {
                previous.prepend(QString(candidateWidth - previousWidth, QLatin1Char('0')));
                previousWidth = candidateWidth;
            }
            if (candidateWidth < previousWidth) {
                candidate.prepend(QString(previousWidth - candidateWidth, QLatin1Char('0')));
                candidateWidth = previousWidth;
            }
            if (previous == candidate) {
                takenIn = m_modelExternalEntryNumber
                              ->fieldData(row, QStringLiteral("filepath"), Qt::EditRole)
                              .toString();
                if (takenIn.isNull())
                    takenIn = Empty;
            }
        }
        if (!takenIn.isNull()) {
            const auto answer = user().ask(
                KVXError::question(tr("Warnung"),
                                   tr("Die Nummer %1 ist bereits in der Vorgänger-Datei %2 "
                                      "vergeben!\nNummer trotzdem vergeben?")
                                       .arg(candidate, takenIn)),
                QMessageBox::Yes | QMessageBox::No);
            if (answer != QMessageBox::Yes)
                return KVXError::cancelled();
        }
    }

    // Checked before anything changes: a counter at its end must not leave
    // half a report behind.
    const qint64 counter
        = m_modelKvx->dataById(1, QStringLiteral("entrycounter"), Qt::EditRole).toLongLong();
    if (!idCounterHasRoom(counter))
        return exhaustedCounter(QStringLiteral("kvx"), counter);
    const KVXError noId = nextIdAvailable(QStringLiteral("entry"));
    if (noId.isError())
        return noId;
    m_modelKvx->setDataById(1, QStringLiteral("entrycounter"), int(counter + 1), Qt::EditRole);
    if (!m_modelKvx->submitAll()) {
        const QString error = databaseErrorText(m_modelKvx->lastError());
        m_modelKvx->revertAll();
        return storeError(tr("Der neue Bericht konnte nicht angelegt werden."), error);
    }

    const QHash<QString, QVariant> values {
        { QStringLiteral("locked"), 0 },
        { QStringLiteral("persistent_document"), QVariant(QVariant::ByteArray) },
        { QStringLiteral("persistent_document_ct"), QVariant(QVariant::String) },
        { NumberField, tr("%0 (Entwurf)").arg(number) },
        { QStringLiteral("inspection_date"), QDate::currentDate() },
        { QStringLiteral("inspection_time_from"), QTime::currentTime() },
        { QStringLiteral("inspection_time_to"), QTime::currentTime() },
        { QStringLiteral("env_time"), QTime::currentTime() },
        { QStringLiteral("env_weather1"), Empty },
        { QStringLiteral("env_weather2"), Empty },
        { QStringLiteral("env_weather3"), Empty },
        { QStringLiteral("env_temperature"), Empty },
        { QStringLiteral("env_humidity"), Empty },
        { QStringLiteral("progress"), Empty },
        { QStringLiteral("deficiencies"), Empty },
        { QStringLiteral("tests"), Empty },
        { QStringLiteral("interventions"), Empty },
        { QStringLiteral("special_incidents"), Empty },
        { QStringLiteral("construction_material_sample"), false },
        { QStringLiteral("notice"), Empty },
        { QStringLiteral("print_notice"), true },
        { QStringLiteral("print_telephone_notice"), true }
    };
    const KVXResult<int> appended = appendRowTo(m_modelEntryAll, values);
    m_modelEntryAll->submit();
    if (!guard.end()) {
        if (appended.isOk())
            m_modelEntryAll->revertRow(appended.value());
        return storeError(tr("Der neue Bericht konnte nicht angelegt werden."),
                          m_commitError.detail());
    }
    return appended;
}

// ---------------------------------------------------------------------------
// Category rows

// ---------------------------------------------------------------------------
// Copying

// A copy is made in SQL when no built model of the source holds edits of its
// own: the file then says what the models would, at a fraction of the cost
// of building and submitting twice fifteen models. A source whose models hold
// pending edits is copied through its models, so those edits are copied too.

bool KVXDocument::entryModelsDirty(int entryId) const
{
    for (const auto &map : m_entryModels) {
        if (const KVXSqlTableModel *model = map.value(entryId)) {
            if (model->isDirty())
                return true;
        }
    }
    return false;
}

// Hands out count ids of the table at once, as count single draws would.
KVXResult<int> KVXDocument::reserveIds(const QString &table, int count)
{
    QSqlQuery select(*database());
    select.prepare(
        QStringLiteral("SELECT id_counter FROM id_generator WHERE id_table = :tablename"));
    select.bindValue(QStringLiteral(":tablename"), table);
    if (!select.exec())
        return storeError(tr("Es konnte keine neue Nummer vergeben werden."),
                          select.lastError().text());
    const bool known = select.next();
    const qint64 counter = known ? select.value(0).toLongLong() : 0;
    select.finish();
    if (count < 0 || !idCounterHasRoom(counter)
        || counter + count > std::numeric_limits<int>::max())
        return exhaustedCounter(table, counter);
    const int first = int(counter + 1);
    QSqlQuery write(*database());
    write.prepare(known ? QStringLiteral("UPDATE id_generator SET id_counter = :newid WHERE "
                                         "id_table = :tablename")
                        : QStringLiteral("INSERT INTO id_generator (id_table, id_counter) "
                                         "VALUES (:tablename, :newid)"));
    write.bindValue(QStringLiteral(":tablename"), table);
    write.bindValue(QStringLiteral(":newid"), first + count - 1);
    if (!write.exec())
        return storeError(tr("Es konnte keine neue Nummer vergeben werden."),
                          write.lastError().text());
    return first;
}

// The stored rows of one category of a report, in the order its model shows them.
QList<QSqlRecord> KVXDocument::entryCategoryRows(int index, int entryId)
{
    const Section &source = KVXReportSections::at(index);
    // The table name is one of the program's own, never read from the document.
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE entry_id = :entry")
                      .arg(QLatin1String(source.table));
    if (source.type)
        sql += QStringLiteral(" AND type = :type");
    if (source.sortByPos)
        sql += QStringLiteral(" ORDER BY pos");
    QSqlQuery query(*database());
    query.setForwardOnly(true);
    query.prepare(sql);
    query.bindValue(QStringLiteral(":entry"), entryId);
    if (source.type)
        query.bindValue(QStringLiteral(":type"), source.type);
    QList<QSqlRecord> rows;
    if (!query.exec())
        return rows;
    while (query.next())
        rows << query.record();
    return rows;
}

bool KVXDocument::insertRow(const QString &table, const QSqlRecord &record)
{
    QStringList names;
    QStringList placeholders;
    for (int i = 0; i < record.count(); ++i) {
        // Column names as the file's own schema gives them, quoted.
        names << QLatin1Char('"')
                + record.fieldName(i).replace(QLatin1Char('"'), QLatin1String("\"\""))
                + QLatin1Char('"');
        placeholders << QStringLiteral(":v%1").arg(i);
    }
    QSqlQuery insert(*database());
    insert.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, names.join(QLatin1Char(',')), placeholders.join(QLatin1Char(','))));
    for (int i = 0; i < record.count(); ++i)
        insert.bindValue(placeholders.at(i), record.value(i));
    return insert.exec();
}

// A wordless failure where a row could not be written: the caller names it
// with the connection's error.
KVXError KVXDocument::copyEntryRowsInSql(int sourceId, int newId)
{
    // Photos are not copied; time recordings go with their workforce rows.
    const int workforceIndex = KVXReportSections::indexOfKind(KVXSqlTableModel::Workforce);
    const int timeIndex = KVXReportSections::indexOfKind(KVXSqlTableModel::TimeRecording);
    bool ok = true;
    for (int index = 0; index < KVXReportSections::count(); ++index) {
        if (!KVXReportSections::at(index).addedAlone || index == workforceIndex)
            continue;
        const QString table = QLatin1String(KVXReportSections::at(index).table);
        QList<QSqlRecord> rows = entryCategoryRows(index, sourceId);
        if (rows.isEmpty())
            continue;
        const KVXResult<int> ids = reserveIds(table, rows.size());
        if (ids.isError())
            return ids.error();
        int id = ids.value();
        for (QSqlRecord &row : rows) {
            row.setValue(IdField, id++);
            row.setValue(EntryIdField, newId);
            ok = insertRow(table, row) && ok;
        }
    }
    const QList<QSqlRecord> workforce = entryCategoryRows(workforceIndex, sourceId);
    const QList<QSqlRecord> times = entryCategoryRows(timeIndex, sourceId);
    const QString workforceTable = QLatin1String(KVXReportSections::at(workforceIndex).table);
    const QString timeTable = QLatin1String(KVXReportSections::at(timeIndex).table);
    const QString workforceField = QStringLiteral("workforce_id");
    for (QSqlRecord row : workforce) {
        const int oldWorkforceId = row.value(IdField).toInt();
        const KVXResult<int> workforceId = reserveIds(workforceTable, 1);
        if (workforceId.isError())
            return workforceId.error();
        const int newWorkforceId = workforceId.value();
        row.setValue(IdField, newWorkforceId);
        row.setValue(EntryIdField, newId);
        ok = insertRow(workforceTable, row) && ok;
        for (QSqlRecord time : times) {
            if (time.value(workforceField).toInt() != oldWorkforceId)
                continue;
            const KVXResult<int> timeId = reserveIds(timeTable, 1);
            if (timeId.isError())
                return timeId.error();
            time.setValue(IdField, timeId.value());
            time.setValue(EntryIdField, newId);
            time.setValue(workforceField, newWorkforceId);
            ok = insertRow(timeTable, time) && ok;
        }
    }
    return ok ? KVXError()
              : storeError(tr("Die Zeiten des Berichts konnten nicht kopiert werden."), QString());
}

KVXResult<int> KVXDocument::copyEntry(int row)
{
    if (!m_modelEntryAll)
        return KVXError::failure(
            tr("Die Berichtsliste ist nicht geladen; der Bericht wurde nicht kopiert."));
    const int sourceId = m_modelEntryAll->fieldData(row, IdField, Qt::EditRole).toInt();
    // One transaction for the whole copy: ids, counter and every submit.
    KVXTransactionGuard guard(this);
    const KVXResult<int> appended = appendEntry();
    if (appended.isError())
        return appended;
    const int newRow = appended.value();
    // A widening inside appendEntry re-reads the model; find the source again.
    const int sourceRow = m_modelEntryAll->rowById(sourceId);
    if (sourceRow < 0)
        return KVXError::failure(tr("Der zu kopierende Bericht wurde nicht mehr gefunden."));
    copyColumns(m_modelEntryAll, sourceRow, m_modelEntryAll, newRow,
                { IdField, NumberField, QStringLiteral("locked") });
    const int newId = m_modelEntryAll->fieldData(newRow, IdField, Qt::EditRole).toInt();
    const QString copyFailed = tr("Der Bericht konnte nicht kopiert werden.");
    if (!m_modelEntryAll->submitAll()) {
        const QString error = databaseErrorText(m_modelEntryAll->lastError());
        m_modelEntryAll->revertAll();
        return storeError(copyFailed, error);
    }
    if (!entryModelsDirty(sourceId)) {
        KVXError copied = copyEntryRowsInSql(sourceId, newId);
        if (copied.isError() && copied.fullText().isEmpty())
            copied = storeError(copyFailed, databaseErrorText(database()->lastError()));
        for (auto &map : m_entryModels) {
            if (KVXSqlTableModel *model = map.value(newId))
                model->select();
        }
        if (!guard.end()) {
            // The commit's failure comes after the copy's own.
            if (copied.isError())
                user().tell(copied);
            return storeError(copyFailed, m_commitError.detail());
        }
        if (copied.isError())
            return copied;
        return m_modelEntryAll->rowById(newId);
    }

    const QStringList ownColumns { IdField, EntryIdField };
    QString submitError;
    const auto submitted = [&submitError](KVXSqlTableModel *model) {
        if (!model->submitAll() && submitError.isEmpty())
            submitError = databaseErrorText(model->lastError());
    };
    // Photos are not copied; workforce rows go below, with their time recordings.
    for (const Section &category : KVXReportSections::all()) {
        if (!category.addedAlone || category.kind == KVXSqlTableModel::Workforce)
            continue;
        KVXSqlTableModel *source = modelOfSection(category, sourceId);
        KVXSqlTableModel *target = modelOfSection(category, newId);
        if (!source || !target)
            continue;
        const int rows = source->rowCount(QModelIndex(), true);
        for (int r = 0; r < rows; ++r) {
            // A row refused is told; the copy goes on without it.
            const KVXResult<int> added
                = appendToSection(KVXReportSections::indexOf(category), newId);
            if (toldOk(added))
                copyColumns(source, r, target, added.value(), ownColumns);
        }
        submitted(target);
    }

    KVXSqlTableModel *sourceWorkforce = modelEntryWorkforce(sourceId);
    KVXSqlTableModel *sourceTimes = modelEntryTimeRecording(sourceId);
    KVXSqlTableModel *targetWorkforce = modelEntryWorkforce(newId);
    KVXSqlTableModel *targetTimes = modelEntryTimeRecording(newId);
    if (sourceWorkforce && sourceTimes && targetWorkforce && targetTimes) {
        const int workforceRows = sourceWorkforce->rowCount(QModelIndex(), true);
        const int timeRows = sourceTimes->rowCount(QModelIndex(), true);
        const QStringList timeColumns { IdField, QStringLiteral("workforce_id"), EntryIdField };
        for (int r = 0; r < workforceRows; ++r) {
            const KVXResult<int> added = appendEntryWorkforce(newId);
            if (!toldOk(added))
                continue;
            copyColumns(sourceWorkforce, r, targetWorkforce, added.value(), ownColumns);
            const int oldWorkforceId = sourceWorkforce->fieldData(r, IdField, Qt::EditRole).toInt();
            const int newWorkforceId
                = targetWorkforce->fieldData(added.value(), IdField, Qt::EditRole).toInt();
            for (int t = 0; t < timeRows; ++t) {
                if (sourceTimes->fieldData(t, QStringLiteral("workforce_id"), Qt::EditRole).toInt()
                    != oldWorkforceId)
                    continue;
                const KVXResult<int> time = appendEntryTimeRecording(newId, newWorkforceId);
                if (toldOk(time))
                    copyColumns(sourceTimes, t, targetTimes, time.value(), timeColumns);
            }
        }
        submitted(targetWorkforce);
        submitted(targetTimes);
    }
    if (!guard.end() && submitError.isEmpty())
        submitError = m_commitError.detail();
    if (!submitError.isEmpty())
        return storeError(copyFailed, submitError);
    // The submits re-read the list: the copy's row is where its id is now.
    return m_modelEntryAll->rowById(newId);
}

// ---------------------------------------------------------------------------
// Locking and frozen company copies

QList<KVXSqlTableModel *> KVXDocument::companyCategoryModels(int entryId)
{
    QList<KVXSqlTableModel *> models;
    for (const Section &section : KVXReportSections::all()) {
        if (section.companies)
            models << modelOfSection(section, entryId);
    }
    return models;
}

void KVXDocument::setEntryModelsReadOnly(int entryId, bool readOnly)
{
    for (auto &map : m_entryModels) {
        if (KVXSqlTableModel *model = map.value(entryId))
            model->setReadOnly(readOnly);
    }
}

KVXError KVXDocument::setEntryLocked(int row, bool locked)
{
    if (!m_modelEntryAll)
        return KVXError::failure(
            tr("Die Berichtsliste ist nicht geladen; der Bericht wurde nicht geändert."));
    const int entryId = m_modelEntryAll->fieldData(row, IdField, Qt::EditRole).toInt();
    // One transaction for the frozen copies, every category and the flag:
    // one write to the disk at the end instead of one per submit.
    KVXTransactionGuard guard(this);
    m_modelEntryAll->setFieldData(row, QStringLiteral("locked"), locked ? 1 : 0, Qt::EditRole);
    updateDraftSuffix(row);
    freezeEntryCompanies(row);
    const bool submitted = m_modelEntryAll->submitAll();
    const QString error = submitted ? QString() : databaseErrorText(m_modelEntryAll->lastError());
    const bool committed = guard.end();
    setEntryModelsReadOnly(entryId, isEntryIdLocked(entryId));
    if (!submitted || !committed)
        return storeError(locked ? tr("Der Bericht konnte nicht abgeschlossen werden.")
                                 : tr("Der Bericht konnte nicht wieder geöffnet werden."),
                          submitted ? m_commitError.detail() : error);
    return KVXError();
}

KVXError KVXDocument::storeError(const QString &what, const QString &detail)
{
    QString text = what + QLatin1Char('\n')
        + tr("Die Änderung konnte nicht in die Arbeitskopie des Dokuments geschrieben werden "
             "(zum Beispiel, weil der Datenträger voll oder die Datei beschädigt ist).");
    if (!detail.trimmed().isEmpty())
        text += QStringLiteral("\n\n") + detail.trimmed();
    return KVXError::critical(tr("Datenbankfehler"), text);
}

void KVXDocument::freezeEntryCompanies(int row)
{
    QMap<int, int> companyMap;
    collectEntryCompanies(row, companyMap);
    freezeCompanies(companyMap);
    replaceEntryCompanies(row, companyMap);
}

void KVXDocument::collectEntryCompanies(int row, QMap<int, int> &companyMap)
{
    if (!m_modelEntryAll)
        return;
    const int entryId = m_modelEntryAll->fieldData(row, IdField, Qt::EditRole).toInt();
    for (KVXSqlTableModel *model : companyCategoryModels(entryId)) {
        if (model)
            model->collectCompanyIds(companyMap);
    }
}

void KVXDocument::freezeCompanies(QMap<int, int> &companyMap)
{
    if (!m_modelCompany1 || !m_modelCompany2)
        return;
    m_modelCompany1->fetchAll();
    m_modelCompany2->fetchAll();
    // List 2 first, then list 1; copies appended on the way are not visited.
    for (const int list : { 2, 1 }) {
        KVXSqlTableModel *model = list == 1 ? m_modelCompany1 : m_modelCompany2;
        const int frozenCategory = -list;
        // Each copy's submit re-reads the list, and a sorted list puts the copy
        // among the rows still to visit: go by the ids the list held before.
        QList<int> ids;
        const int rows = model->rowCount();
        for (int row = 0; row < rows; ++row)
            ids.append(model->fieldData(row, IdField, Qt::EditRole).toInt());
        for (const int id : qAsConst(ids)) {
            if (!companyMap.contains(id))
                continue;
            const int row = model->rowById(id);
            if (row < 0)
                continue;
            if (model->fieldData(row, QStringLiteral("category"), Qt::EditRole).toInt()
                == frozenCategory)
                continue;
            const int copy = freezeCompany(row, list);
            if (copy >= 0)
                companyMap.insert(id, copy);
        }
    }
}

int KVXDocument::freezeCompany(int row, int list)
{
    KVXSqlTableModel *model = list == 1 ? m_modelCompany1 : list == 2 ? m_modelCompany2 : nullptr;
    if (!model)
        return -1;
    if (model->fieldData(row, IdField, Qt::EditRole).toInt() <= 0)
        return -1;
    // A copy refused is told; the lock goes on without it.
    const KVXResult<int> added = list == 1 ? appendCompany1(QString()) : appendCompany2();
    if (!toldOk(added))
        return -1;
    copyColumns(model, row, model, added.value(), { IdField });
    model->setFieldData(added.value(), QStringLiteral("category"), -list, Qt::EditRole);
    const int id = model->fieldData(added.value(), IdField, Qt::EditRole).toInt();
    model->submitAll();
    return id;
}

void KVXDocument::replaceEntryCompanies(int row, const QMap<int, int> &companyMap)
{
    if (!m_modelEntryAll)
        return;
    const int entryId = m_modelEntryAll->fieldData(row, IdField, Qt::EditRole).toInt();
    for (KVXSqlTableModel *model : companyCategoryModels(entryId)) {
        if (!model)
            continue;
        // The rows of a finished report change here and nowhere else.
        const bool readOnly = model->isReadOnly();
        model->setReadOnly(false);
        model->replaceCompanyIds(companyMap);
        model->setReadOnly(readOnly);
    }
}

// ---------------------------------------------------------------------------
// Deleting

int KVXDocument::imageUseCount(int imageId)
{
    QSqlQuery query(*database());
    query.prepare(QStringLiteral(
        "SELECT count(photo_image_id) FROM entry_photo WHERE photo_image_id = :imageID"));
    query.bindValue(QStringLiteral(":imageID"), imageId);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

// The rows of every category go in one statement per category, in one
// transaction. Through the models, each removed row is looked up in the
// model's growing edit buffer and deleted with a statement of its own, and
// each photo re-read its whole category: a report of 100,000 rows took over a
// minute.
bool KVXDocument::deleteEntry(int row)
{
    if (!m_modelEntryAll)
        return false;
    // A finished report is part of the record; nothing deletes it, whoever asks.
    if (m_modelEntryAll->isRowReadOnly(row))
        return false;
    const int entryId = m_modelEntryAll->fieldData(row, IdField, Qt::EditRole).toInt();
    KVXTransactionGuard guard(this);

    // Pictures of this report's photos, also of photos not yet stored.
    QSet<int> imageIds;
    {
        QSqlQuery photos(*database());
        photos.prepare(QStringLiteral("SELECT photo_image_id FROM entry_photo WHERE entry_id = "
                                      ":entry AND type BETWEEN 1 AND 5"));
        photos.bindValue(QStringLiteral(":entry"), entryId);
        if (!photos.exec())
            return false;
        while (photos.next())
            imageIds.insert(photos.value(0).toInt());
    }
    for (int index = 0; index < KVXReportSections::count(); ++index) {
        KVXSqlTableModel *model = m_entryModels[index].value(entryId);
        if (!model || !model->isDirty() || !KVXReportSections::at(index).photoCategory)
            continue;
        const int column = model->fieldIndex(QStringLiteral("photo_image_id"));
        const int rows = model->rowCount(QModelIndex(), true);
        for (int r = 0; column >= 0 && r < rows; ++r)
            imageIds.insert(model->knownCellData(r, column).toInt());
    }

    for (const Section &source : KVXReportSections::all()) {
        // The table name is one of the program's own, never read from the document.
        QString sql = QStringLiteral("DELETE FROM %1 WHERE entry_id = :entry")
                          .arg(QLatin1String(source.table));
        if (source.type)
            sql += QStringLiteral(" AND type = :type");
        QSqlQuery remove(*database());
        remove.prepare(sql);
        remove.bindValue(QStringLiteral(":entry"), entryId);
        if (source.type)
            remove.bindValue(QStringLiteral(":type"), source.type);
        if (!remove.exec())
            return false;
    }
    // Models already built show the file again, without rows or pending edits.
    for (auto &map : m_entryModels) {
        if (KVXSqlTableModel *model = map.value(entryId))
            model->select();
    }
    for (const int imageId : qAsConst(imageIds)) {
        // An unknown count (-1) may hide other users: the picture stays.
        // A picture that could not go costs only room in the file; the
        // report is deleted all the same.
        if (imageId > 0 && imageUseCount(imageId) == 0)
            (void)deleteImage(imageId);
    }
    m_modelEntryAll->removeRows(row, 1);
    const bool submitted = m_modelEntryAll->submitAll();
    return guard.end() && submitted;
}
