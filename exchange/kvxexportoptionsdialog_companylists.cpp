// The exchange of the company lists: the separated text file written and read
// through the dialog's choice, and the mobile device's file.
#include "exchange/kvxexportoptionsdialog.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "core/kvxplainfile.h"
#include "core/wjfiledialogs.h"
#include "document/kvxdocument.h"
#include "document/kvxsavepoint.h"
#include "document/kvxsqltablemodel.h"
#include "exchange/kvxcompanyfilereader.h"
#include "platform/kvxfileplacing.h"

#include <QTextCodec>

#include <cerrno>
#include <functional>

namespace {

using Bounds = KVXCompanyFileReader;

QString oneLine(QString value)
{
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

QTextCodec *codePage()
{
    return QTextCodec::codecForName("Windows-1252");
}

// The bytes of a text list: the 8-bit code page as before when it holds every
// character and the import reads the bytes back as the same text; UTF-8 with
// a byte-order mark otherwise, which the import reads as UTF-8 whatever the
// bytes look like.
QByteArray companyListBytes(const QString &text)
{
    const QByteArray bytes = codePage()->fromUnicode(text);
    if (KVXExportoptionsDialog::decodeCompanyFile(bytes) == text)
        return bytes;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool fitsCodePage(const QString &text)
{
    return codePage()->toUnicode(codePage()->fromUnicode(text)) == text;
}

// Writes the whole file; the old file stays until the new one is complete.
// A name that cannot be written (a folder, a FIFO, a file the user may not
// write, a folder that takes no new file) is said before anything is
// written, naming what lies there where it is no file; a failed write is
// said too.
bool writeCompanyFile(QWidget *parent, const QString &path, const QByteArray &bytes)
{
    KVXFilePlacing::SaveFile file(path);
    if (!file.open()) {
        const int error = file.error();
        QString text = QCoreApplication::translate("KVXExportoptionsDialog",
                                                   "Die Datei %1 kann nicht geschrieben werden.")
                           .arg(path);
        if (error == EISDIR || error == EINVAL)
            text += QLatin1Char('\n') + KVXPlainFile::notPlainReason(path);
        KVXMessage::warning(parent, QStringLiteral("Export"), text);
        return false;
    }
    if (!file.write(bytes) || !file.commit()) {
        KVXMessage::warning(parent, QStringLiteral("Export"),
                            QCoreApplication::translate("KVXExportoptionsDialog",
                                                        "Die Datei %1 konnte nicht geschrieben "
                                                        "werden.")
                                .arg(path));
        return false;
    }
    return true;
}

QList<KVXSqlTableModel *> companyModels(KVXDocument *document)
{
    return { document->modelCompany1(), document->modelCompany2() };
}

// Visits the rows of the company lists in `lists` (1, 2 or both as 3), the
// first list first, leaving out the rows with a category of 0 or less.
void forEachCompanyRow(KVXDocument *document, int lists,
                       const std::function<void(int list, KVXSqlTableModel *model, int row)> &visit)
{
    const QList<KVXSqlTableModel *> models = companyModels(document);
    for (int list = 1; list <= 2; ++list) {
        KVXSqlTableModel *model = models.at(list - 1);
        if (!(lists & list) || !model)
            continue;
        const int rows = model->rowCount(QModelIndex(), true);
        for (int row = 0; row < rows; ++row) {
            if (model->fieldData(row, QStringLiteral("category")).toInt() > 0)
                visit(list, model, row);
        }
    }
}

// Writes an export and says that it succeeded; a failure has been said by
// writeCompanyFile already.
bool writeExport(QWidget *parent, const QString &path, const QByteArray &bytes,
                 const QString &title, const QString &success)
{
    if (!writeCompanyFile(parent, path, bytes))
        return false;
    KVXMessage::information(parent, title, success, QMessageBox::Ok);
    return true;
}

} // namespace

QString KVXExportoptionsDialog::separatedValue(const QString &value, QChar separator)
{
    // A line break stays in the value: quoted, it does not end the line. A
    // value of blanks alone is quoted too: a line of blanks reads as none.
    const bool blanksOnly = !value.isEmpty() && value.trimmed().isEmpty();
    if (!value.contains(separator) && !value.startsWith(QLatin1Char('"'))
        && !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')) && !blanksOnly)
        return value;
    QString text = value;
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString KVXExportoptionsDialog::boundsNote()
{
    return KVXCompanyFileReader::boundsNote();
}

bool KVXExportoptionsDialog::exportCompanyList()
{
    // A name typed without a suffix gets ".csv", so that the import's file
    // dialog, which lists *.txt and *.csv, shows the file.
    const QString path = getSaveFileName(
        this, tr("Firmenliste exportieren"), QString(), tr("Export-Dateien (*.txt *.csv)"), nullptr,
        QFileDialog::Options(), FileDialogImportExport, QStringLiteral("csv"));
    if (path.isEmpty() || !m_document)
        return false;

    // What the import would not read back as it left is said before anything
    // is written. Without the type a fixed person (Bauherr, Bauleitung,
    // Architekt) cannot be told from the others: it would come back as a new
    // row beside its own.
    if ((m_lists & 1) && !m_chosen.contains(TypeField) && !m_chosen.isEmpty()) {
        bool fixedRowWritten = false;
        forEachCompanyRow(m_document, 1, [&](int, KVXSqlTableModel *model, int row) {
            const int id = model->fieldData(row, QStringLiteral("id")).toInt();
            if (id < 1 || id > 3 || model->rowById(id) != row)
                return;
            // A line that holds nothing is no record, unless the list
            // number or a separator stands in it.
            fixedRowWritten = fixedRowWritten || m_lists == 3 || m_chosen.size() > 1
                || !model->fieldData(row, m_fields.at(m_chosen.first()).name, Qt::DisplayRole)
                        .toString()
                        .isEmpty();
        });
        if (fixedRowWritten) {
            KVXMessage::Request question;
            question.icon = QMessageBox::Warning;
            question.title = tr("Export");
            question.text
                = tr("Unter den gewählten Feldern fehlt \"Typ\". Ein Import der Datei erkennt "
                     "daher Bauherr, Bauleitung und Architekt nicht wieder: sie kämen als neue "
                     "Einträge in die Liste \"Am Bau beteiligte Personen\", und ihre eigenen "
                     "Zeilen blieben, wie sie sind.\n\n"
                     "Trotzdem exportieren: die Datei ohne den Typ schreiben.\n"
                     "Abbrechen: nichts exportieren; fügen Sie \"Typ\" den Feldern hinzu.");
            question.buttons = QMessageBox::Yes | QMessageBox::Cancel;
            question.defaultButton = QMessageBox::Cancel;
            question.buttonTexts.insert(QMessageBox::Yes, tr("Trotzdem exportieren"));
            if (KVXMessage::show(this, question) != QMessageBox::Yes)
                return false;
        }
    }

    // The file as the lists hold it, or with each value cut to its column's
    // width as a later import would read it back.
    QString text;
    int lines = 0;
    int longestLine = 0;
    QStringList cut;
    const auto writeRows = [this, &text, &lines, &longestLine, &cut](bool cutValues) {
        text.clear();
        lines = 0;
        longestLine = 0;
        cut.clear();
        forEachCompanyRow(m_document, m_lists, [&](int list, KVXSqlTableModel *model, int row) {
            const int lineStart = text.size();
            if (m_lists == 3)
                text += QString::number(list) + m_separator;
            for (int k = 0; k < m_chosen.size(); ++k) {
                if (k > 0)
                    text += m_separator;
                const Field &field = m_fields.at(m_chosen.at(k));
                const QString value = model->fieldData(row, field.name, Qt::DisplayRole).toString();
                text += separatedValue(cutValues ? Bounds::cut(value, field.maxLength) : value,
                                       m_separator);
                if (value.size() > field.maxLength)
                    cut << tr("%1 \"%2\": %3 Zeichen, das Feld fasst %4")
                               .arg(field.title,
                                    value.size() > 60
                                        ? Bounds::cut(oneLine(value), 60) + QStringLiteral("…")
                                        : oneLine(value))
                               .arg(value.size())
                               .arg(field.maxLength);
            }
            longestLine = qMax(longestLine, text.size() - lineStart);
            text += QLatin1String("\r\n");
            ++lines;
        });
    };
    writeRows(false);
    // What the import would refuse is not written: the file must come back.
    const auto refuseExport = [this](const QString &refusal) {
        KVXMessage::warning(this, tr("Export"),
                            tr("Die Firmenliste wurde nicht exportiert, da sie so nicht wieder "
                               "importiert werden könnte.\n")
                                + refusal);
        return false;
    };
    if (lines > Bounds::MaxLines)
        return refuseExport(
            tr("Die Liste hat %1 Einträge; eine Datei darf höchstens %2 Zeilen haben.")
                .arg(lines)
                .arg(Bounds::MaxLines));
    // The columns are as wide as the import takes a value; the lists the
    // user typed are not, and such a list must still leave the program:
    // whole, for a reader of its own, or as an import would take it back.
    bool writtenCut = false;
    if (!cut.isEmpty()) {
        KVXMessage::Request question;
        question.icon = QMessageBox::Warning;
        question.title = tr("Export");
        question.text
            = tr("Diese Werte (%1) sind länger als ihr Feld; ein Import der Datei würde sie "
                 "kürzen:\n%2\n\n"
                 "Unverändert exportieren: die Datei enthält diese Werte ganz; ein späterer "
                 "Import kürzt sie.\n"
                 "Gekürzt exportieren: die Datei enthält diese Werte so gekürzt, wie ein Import "
                 "sie übernähme.\nAbbrechen: nichts exportieren.")
                  .arg(cut.size())
                  .arg(QStringList(cut.mid(0, 10)).join(QLatin1Char('\n'))
                       + (cut.size() > 10 ? tr("\n… und %1 weitere").arg(cut.size() - 10)
                                          : QString()));
        question.buttons = QMessageBox::No | QMessageBox::Yes | QMessageBox::Cancel;
        question.defaultButton = QMessageBox::Cancel;
        question.buttonTexts.insert(QMessageBox::No, tr("Unverändert exportieren"));
        question.buttonTexts.insert(QMessageBox::Yes, tr("Gekürzt exportieren"));
        const QMessageBox::StandardButton answer = KVXMessage::show(this, question);
        if (answer != QMessageBox::Yes && answer != QMessageBox::No)
            return false;
        writtenCut = answer == QMessageBox::Yes;
        if (writtenCut)
            writeRows(true);
    }
    // A line of values no longer than their columns stays far below the
    // bound of a line's length; whole values may not, and the file as a
    // whole may still pass its bound.
    if (longestLine > Bounds::MaxLineLength)
        return refuseExport(tr("Eine Zeile der Datei hätte %1 Zeichen.").arg(longestLine)
                            + QLatin1Char(' ') + boundsNote());
    const QByteArray bytes = companyListBytes(text);
    if (bytes.size() > Bounds::MaxFileBytes)
        return refuseExport(
            tr("Die Datei würde größer als %1 MB.").arg(Bounds::MaxFileBytes / 1000000)
            + QLatin1Char(' ') + boundsNote());
    QString note;
    if (!cut.isEmpty() && writtenCut)
        note = cut.size() == 1 ? tr("1 Wert steht gekürzt in der Datei.")
                               : tr("%1 Werte stehen gekürzt in der Datei.").arg(cut.size());
    else if (!cut.isEmpty())
        note = cut.size() == 1 ? tr("1 Wert steht ungekürzt in der Datei; ein späterer Import "
                                    "kürzt ihn auf die Länge seines Feldes.")
                               : tr("%1 Werte stehen ungekürzt in der Datei; ein späterer Import "
                                    "kürzt sie auf die Länge ihrer Felder.")
                                     .arg(cut.size());
    return writeExport(this, path, bytes, tr("Export"),
                       note.isEmpty() ? tr("Export wurde erfolgreich abgeschlossen!")
                                      : tr("Export wurde erfolgreich abgeschlossen!")
                               + QStringLiteral("\n\n") + note);
}

QString KVXExportoptionsDialog::decodeCompanyFile(const QByteArray &bytes)
{
    return KVXCompanyFileReader::decode(bytes);
}

bool KVXExportoptionsDialog::importCompanyList()
{
    const QString path = getOpenFileName(this, tr("Firmenliste Importieren"), QString(),
                                         tr("csv dateien (*.txt *.csv)"), nullptr,
                                         QFileDialog::Options(), FileDialogImportExport);
    if (path.isEmpty() || !m_document || !m_document->modelCompany1()
        || !m_document->modelCompany2())
        return false;

    // All of the import or nothing of it: a failure takes back what reached
    // the file and what waits in the models.
    KVXSavepoint savepoint(m_document, QStringLiteral("company_import"));
    bool done = readCompanyFile(path) && submitImport() && savepoint.commit();
    if (!done) {
        savepoint.rollback();
        for (KVXSqlTableModel *model : companyModels(m_document)) {
            model->revertAll();
            // A list submitted before the other failed shows rows the
            // rollback took back.
            model->select();
            model->fetchAll();
        }
        return false;
    }
    const int changed = m_counts.added[0] + m_counts.added[1] + m_counts.fixedChanged.size();
    if (changed == 0) {
        // Closing asks to save only where the import changed something.
        KVXMessage::information(this, tr("Import"),
                                m_counts.lines == 0
                                    ? tr("Es wurde nichts importiert: die Datei enthält keine "
                                         "Firmen.")
                                    : tr("Es wurde nichts importiert: die Firmen der Datei stehen "
                                         "schon in der Liste."));
        return true;
    }
    markDocumentModified();
    QStringList what;
    if (m_counts.added[0] > 0)
        what << tr("Neu in \"Am Bau beteiligte Personen\": %1").arg(m_counts.added[0]);
    if (m_counts.added[1] > 0)
        what << tr("Neu in \"Gewerke / Baufirmen\": %1").arg(m_counts.added[1]);
    if (!m_counts.fixedChanged.isEmpty())
        what << tr("Überschrieben: %1").arg(m_counts.fixedChanged.join(QLatin1String(", ")));
    if (m_counts.unchanged > 0)
        what << tr("Nicht importiert, da schon in der Liste: %1").arg(m_counts.unchanged);
    KVXMessage::information(this, tr("Import"),
                            tr("Import wurde erfolgreich abgeschlossen!") + QStringLiteral("\n\n")
                                + what.join(QLatin1Char('\n')));
    return true;
}

bool KVXExportoptionsDialog::refuse(const QString &reason, int line)
{
    m_importError = line > 0 ? tr("Zeile %1: %2").arg(line).arg(reason) : reason;
    return false;
}

bool KVXExportoptionsDialog::readCompanyFile(const QString &path)
{
    m_counts = ImportCounts();
    QVector<int> maxLengths;
    for (int chosen : qAsConst(m_chosen))
        maxLengths << m_fields.at(chosen).maxLength;
    // Where the type is chosen, its value names a fixed row, wherever the
    // field stands: the program's own export in any field order comes back.
    KVXCompanyFileReader reader(m_lists, m_separator, maxLengths, qMax(0, m_chosen.indexOf(0)));
    const KVXResult<KVXCompanyFileReader::Rows> read = reader.read(path);
    if (read.isError()) {
        if (reader.lacksListNumber())
            KVXMessage::information(this, tr("Import"), KVXCompanyFileReader::listNumberHint());
        return refuse(read.error().userText());
    }
    QList<ImportLine> parsedLines;
    m_fixedValues.clear();
    for (const KVXCompanyFileReader::Row &row : read.value()) {
        ImportLine parsed;
        parsed.line = row.line;
        parsed.list1 = row.list1;
        parsed.fixedId = row.fixedId;
        parsed.values = row.values;
        parsedLines << parsed;
        if (row.fixedId > 0)
            m_fixedValues.insert(row.fixedId, row.values);
    }
    m_counts.lines = parsedLines.size();
    m_knownCompanies.clear();
    for (ImportLine &line : parsedLines)
        line.effect = importEffect(line);
    m_knownCompanies.clear();

    // Importing a file exported before would add every company a second
    // time: the user decides before anything is added, knowing what each
    // answer does.
    int duplicates = 0;
    int adds = 0;
    int changesFixed = 0;
    for (const ImportLine &line : qAsConst(parsedLines)) {
        duplicates += line.effect == ImportLine::Duplicate;
        adds += line.effect == ImportLine::Adds;
        changesFixed += line.effect == ImportLine::ChangesFixed;
    }
    bool skipKnown = false;
    if (duplicates > 0) {
        QString no;
        if (adds == 0 && changesFixed == 0) {
            no = tr("Nein: nichts importieren; die übrigen Zeilen stimmen mit der Liste schon "
                    "überein.");
        } else {
            QStringList does;
            if (adds == 1)
                does << tr("fügt 1 Firma hinzu");
            else if (adds > 1)
                does << tr("fügt %1 Firmen hinzu").arg(adds);
            if (changesFixed > 0)
                does << tr("ändert %1 der festen Einträge (Bauherr, Bauleitung, Architekt)")
                            .arg(changesFixed);
            no = tr("Nein: nur die übrigen Zeilen importieren; das %1.")
                     .arg(does.join(tr(" und ")));
        }
        const QMessageBox::StandardButton answer = KVXMessage::question(
            this, tr("Import"),
            tr("%1 von %2 Zeilen der Datei nennen Firmen, die es in der Liste schon gibt.\n\n"
               "Ja: alle Zeilen importieren; diese Firmen stehen danach zweimal in der Liste.\n")
                    .arg(duplicates)
                    .arg(parsedLines.size())
                + no + QLatin1Char('\n') + tr("Abbrechen: nichts importieren."),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
        if (answer == QMessageBox::Cancel || answer == QMessageBox::Escape
            || answer == QMessageBox::NoButton) {
            m_importCancelled = true;
            return false;
        }
        skipKnown = answer == QMessageBox::No;
    }

    // The new companies go in together, in the order of the file; appended
    // one by one to a model, each would cost as much as all before it. A
    // fixed row that holds the line's values already is left alone, so that
    // the unchanged list read back changes nothing.
    QList<KVXDocument::NewCompany> added;
    QList<int> fixedLines;
    KVXSqlTableModel *list1 = m_document->modelCompany1();
    for (int i = 0; i < parsedLines.size(); ++i) {
        const ImportLine &line = parsedLines.at(i);
        if (line.effect == ImportLine::SameAsFixed
            || (skipKnown && line.effect == ImportLine::Duplicate)) {
            ++m_counts.unchanged;
            continue;
        }
        if (line.fixedId > 0 && list1->rowById(line.fixedId) >= 0) {
            fixedLines << i;
            continue;
        }
        KVXDocument::NewCompany company;
        company.list = line.list1 ? 1 : 2;
        for (int k = 0; k < line.values.size(); ++k)
            company.values.insert(m_fields.at(m_chosen.at(k)).name, line.values.at(k));
        added << company;
        ++m_counts.added[line.list1 ? 0 : 1];
    }
    // The lists are read anew after the new rows: what the user changed in
    // them and did not store yet goes first.
    for (KVXSqlTableModel *model : companyModels(m_document)) {
        if (model->isDirty() && !model->submitAll())
            return refuse(tr("Die Firmen konnten nicht in das Dokument geschrieben werden.\n%1")
                              .arg(model->lastErrorText()));
    }
    const KVXResult<int> appended = m_document->appendCompanies(added);
    if (appended.isError())
        return refuse(tr("Die Firmen konnten nicht in das Dokument geschrieben werden.\n%1")
                          .arg(appended.error().fullText()));
    const QStringList fixedTypes = KVXDocument::fixedCompanyTypes();
    for (int i : qAsConst(fixedLines)) {
        const ImportLine &line = parsedLines.at(i);
        const int row = list1->rowById(line.fixedId);
        // The fields the line reaches, but the type: a fixed person keeps it,
        // as the persons list lets no one change it.
        QStringList changed;
        for (int k = 0; k < line.values.size(); ++k) {
            const Field &field = m_fields.at(m_chosen.at(k));
            if (m_chosen.at(k) == TypeField)
                continue;
            if (row < 0)
                return refuse(tr("Die Zeile konnte nicht in die Liste übernommen werden."),
                              line.line);
            if (list1->fieldData(row, field.name, Qt::EditRole).toString() == line.values.at(k))
                continue;
            if (!list1->setFieldData(row, field.name, line.values.at(k)))
                return refuse(tr("Die Zeile konnte nicht in die Liste übernommen werden."),
                              line.line);
            changed << field.title;
        }
        if (!changed.isEmpty())
            m_counts.fixedChanged << tr("%1 (%2)").arg(fixedTypes.value(line.fixedId - 1),
                                                       changed.join(QLatin1String(", ")));
    }
    return true;
}

KVXExportoptionsDialog::ImportLine::Effect
KVXExportoptionsDialog::importEffect(const ImportLine &line)
{
    KVXSqlTableModel *model
        = line.list1 ? m_document->modelCompany1() : m_document->modelCompany2();
    if (!model)
        return ImportLine::Adds;
    // A line for one of the three fixed rows overwrites it; it adds nothing.
    if (line.fixedId > 0) {
        const int row = m_document->modelCompany1()->rowById(line.fixedId);
        if (row >= 0) {
            for (int k = 0; k < line.values.size(); ++k) {
                if (m_chosen.at(k) != TypeField
                    && model->fieldData(row, m_fields.at(m_chosen.at(k)).name, Qt::EditRole)
                            .toString()
                        != line.values.at(k))
                    return ImportLine::ChangesFixed;
            }
            return ImportLine::SameAsFixed;
        }
    }
    bool anyText = false;
    for (const QString &value : line.values)
        anyText = anyText || !value.isEmpty();
    if (!anyText)
        return ImportLine::Adds;
    // The companies a list held before the import, by their first values;
    // a set keeps a long file from comparing every line with every row.
    const QChar unitSeparator(0x1f);
    const int key = (line.list1 ? 1000 : 2000) + line.values.size();
    auto known = m_knownCompanies.find(key);
    if (known == m_knownCompanies.end()) {
        known = m_knownCompanies.insert(key, QSet<QString>());
        const int rows = model->rowCount(QModelIndex(), true);
        for (int row = 0; row < rows; ++row) {
            if (model->fieldData(row, QStringLiteral("category")).toInt() <= 0)
                continue;
            QStringList values;
            const int id = model->fieldData(row, QStringLiteral("id")).toInt();
            // A fixed row the file overwrites counts with the values it will
            // have: the file's where the line reaches, its own elsewhere.
            const QStringList fixed
                = line.list1 && model->rowById(id) == row ? m_fixedValues.value(id) : QStringList();
            for (int k = 0; k < line.values.size(); ++k) {
                values << (k < fixed.size() && m_chosen.at(k) != TypeField
                               ? fixed.at(k)
                               : model
                                     ->fieldData(row, m_fields.at(m_chosen.at(k)).name,
                                                 Qt::EditRole)
                                     .toString());
            }
            known->insert(values.join(unitSeparator));
        }
    }
    return known->contains(line.values.join(unitSeparator)) ? ImportLine::Duplicate
                                                            : ImportLine::Adds;
}

bool KVXExportoptionsDialog::submitImport()
{
    for (int list = 1; list <= 2; ++list) {
        KVXSqlTableModel *model
            = list == 1 ? m_document->modelCompany1() : m_document->modelCompany2();
        if ((m_lists & list) && !model->submitAll())
            return refuse(tr("Die Firmen konnten nicht in das Dokument geschrieben werden.\n%1")
                              .arg(model->lastErrorText()));
    }
    return true;
}

bool KVXExportoptionsDialog::exportCompanyListMobile(QWidget *parent, KVXDocument *document)
{
    const QString path = getSaveFileName(
        parent,
        QCoreApplication::translate("QMainWindow", "Firmenliste nach Pocket PC exportieren"),
        QString(), QCoreApplication::translate("QMainWindow", "Export-Dateien (*.wjm)"), nullptr,
        QFileDialog::Options(), FileDialogImportExport);
    if (path.isEmpty() || !document)
        return false;

    // A line break inside a value would shift every block after it.
    QString text;
    QStringList unwritable;
    forEachCompanyRow(document, 3, [&](int list, KVXSqlTableModel *model, int row) {
        QStringList values;
        for (const char *field : { "type", "company", "lastname" }) {
            values << oneLine(
                model->fieldData(row, QLatin1String(field), Qt::DisplayRole).toString());
            text += values.last() + QLatin1String("\r\n");
        }
        text += QString::number(list) + QLatin1String("\r\n\r\n");
        if (!fitsCodePage(values.join(QString()))) {
            values.removeAll(QString());
            unwritable << values.join(QLatin1String(" / "));
        }
    });
    // The device reads the 8-bit code page only: a name it cannot hold would
    // reach it as question marks.
    if (!unwritable.isEmpty()) {
        constexpr int Shown = 20;
        QString names = QStringList(unwritable.mid(0, Shown)).join(QLatin1Char('\n'));
        if (unwritable.size() > Shown)
            names += QLatin1Char('\n')
                + QCoreApplication::translate("QMainWindow", "… und %1 weitere")
                      .arg(unwritable.size() - Shown);
        KVXMessage::warning(
            parent, QCoreApplication::translate("QMainWindow", "Export"),
            QCoreApplication::translate(
                "QMainWindow",
                "Die Firmenliste für das mobile Gerät kann nur Zeichen des westeuropäischen "
                "Zeichensatzes (Windows-1252) aufnehmen. Diese Firmen enthalten andere "
                "Zeichen; die Datei wurde daher nicht geschrieben:\n%1")
                .arg(names));
        return false;
    }
    return writeExport(
        parent, path, codePage()->fromUnicode(text),
        QCoreApplication::translate("QMainWindow", "Export"),
        QCoreApplication::translate("QMainWindow", "Export wurde erfolgreich abgeschlossen!"));
}
