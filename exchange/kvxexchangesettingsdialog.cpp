// The settings exchange dialog and the reader of the settings exchange file.
//
// The reader works in two passes: the first reads the whole file and only
// collects what it would store, the second stores it. A file that ends too
// early is thereby refused before any setting changes, in restore mode too,
// where storing starts by removing the suggestion texts.
#include "exchange/kvxexchangesettingsdialog.h"

#include "core/companyoutputformat.h"
#include "core/completerstore.h"
#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxdocument.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTextCodec>
#include <QTextStream>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString FileFilter = QStringLiteral("Settings Exchange Files (*.sxf)");

// One stored value, collected while the file is read and run once all of it
// has been read.
using Store = std::function<void(CWjSettings &)>;

bool isLanguageGroup(const QString &name, const QString &prefix)
{
    if (!name.startsWith(prefix))
        return false;
    bool ok = false;
    const int code = name.midRef(prefix.size()).toInt(&ok);
    return ok && KVXExchangeSettingsDialog::languageCodes().contains(code)
        && name == prefix + QString::number(code);
}

// "completer_<code>/" with one of the interface languages, and a key below it.
bool isCompleterKey(const QString &key)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    return slash > 0 && slash < key.size() - 1
        && isLanguageGroup(key.left(slash), QStringLiteral("completer_"));
}

QStringList idList(const QString &line)
{
    // Every id is followed by ";", so the last part is that terminator's.
    QStringList ids = line.split(QLatin1Char(';'));
    ids.removeLast();
    return ids;
}

QDate dateValue(const QString &line)
{
    return QDate::fromString(line, Qt::ISODate);
}

} // namespace

KVXExchangeSettingsDialog::KVXExchangeSettingsDialog(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Einstellungen speichern/laden"));

    auto *cancel = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-cancel.png")),
        tr("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *ok = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png")), tr("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    m_save = new QRadioButton(tr("Einstellungen speichern"), this);
    m_load = new QRadioButton(tr("Einstellungen laden"), this);
    m_restore
        = new QRadioButton(tr("automatische Sicherung der Einstellungen wiederherstellen"), this);
    m_save->setChecked(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_save);
    layout->addWidget(m_load);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(m_restore);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &KVXExchangeSettingsDialog::accept_clicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void KVXExchangeSettingsDialog::accept_clicked()
{
    bool done = false;
    if (m_save->isChecked())
        done = saveSettingsFile();
    else if (m_load->isChecked())
        done = readSettingsFile(false);
    else if (m_restore->isChecked())
        done = readSettingsFile(true);
    if (done)
        accept();
}

bool KVXExchangeSettingsDialog::saveSettingsFile()
{
    const QString path = KVXFileDialog::getSaveFileName(
        this, tr("Einstellungen speichern"), QCoreApplication::applicationDirPath(), FileFilter,
        QStringLiteral("sxf"), QFileDialog::Options());
    if (path.isEmpty())
        return false;
    if (writeSettingsFile(path))
        return true;
    // The user would otherwise not learn why the dialog stayed open.
    if (!writeError().isEmpty())
        KVXMessage::warning(this, tr("Einstellungen speichern"), writeError());
    return false;
}

bool KVXExchangeSettingsDialog::readLineChecked(QTextStream &in, int &lineNumber, QString &line)
{
    line = in.readLine();
    ++lineNumber;
    if (line.isNull()) {
        KVXMessage::critical(this, tr("Fehler"),
                             tr("unerwartetes Dateiende in Zeile %1!").arg(lineNumber));
        return false;
    }
    return true;
}

void KVXExchangeSettingsDialog::clearCompleterTexts(int language)
{
    CWjSettings settings;
    settings.beginGroup(QStringLiteral("completer_%1").arg(language));
    settings.remove(QString());
    settings.endGroup();
}

void KVXExchangeSettingsDialog::clearAllCompleterTexts()
{
    for (int language : languageCodes())
        clearCompleterTexts(language);
}

bool KVXExchangeSettingsDialog::readSettingsFile(bool restore)
{
    if (KVXMessage::question(this, tr("Einstellungen laden"),
                             tr("Vorhandene Einstellungen werden überschrieben und gehen "
                                "verloren.\nMöchten Sie dennoch Einstellungen laden?"),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton)
        != QMessageBox::Ok)
        return false;

    QString start = QCoreApplication::applicationDirPath();
    if (restore) {
        start = KVXDocument::settingsBackupFolder();
        if (!QFileInfo(start).isDir()) {
            KVXMessage::critical(this, tr("Fehler"),
                                 tr("Es existieren keine gespeicherten Einstellungen."));
            return false;
        }
    }
    const QString path = KVXFileDialog::getOpenFileName(
        this, tr("Einstellungen laden"), start, FileFilter, nullptr, QFileDialog::Options());
    if (path.isEmpty())
        return false;
    return readSettingsFrom(path, restore);
}

bool KVXExchangeSettingsDialog::readSettingsFrom(const QString &path, bool restore)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setCodec(QTextCodec::codecForName("utf-8"));

    QList<Store> stores;
    QStringList skipped;
    int lineNumber = 0;
    QString line;

    auto readText = [&](QString &text) {
        QStringList lines;
        for (;;) {
            if (!readLineChecked(in, lineNumber, line))
                return false;
            if (line == WjToken::StringEnd)
                break;
            lines << line;
        }
        text = lines.join(QLatin1Char('\n'));
        return true;
    };
    // Reads count lines for a section; false (after the message) when the file ends first.
    auto readLines = [&](int count, QStringList &lines) {
        lines.clear();
        for (int i = 0; i < count; ++i) {
            if (!readLineChecked(in, lineNumber, line))
                return false;
            lines << line;
        }
        return true;
    };
    auto setText = [&](const QString &key, const QString &value) {
        stores << [key, value](CWjSettings &s) { s.setValue(key, value); };
    };
    auto setInt = [&](const QString &key, const QString &value) {
        const int number = value.toInt();
        stores << [key, number](CWjSettings &s) { s.setValue(key, number); };
    };

    auto readPrintTexts = [&]() {
        do {
            if (!readLineChecked(in, lineNumber, line))
                return false;
            if (!line.startsWith(QLatin1String("printTexts_")))
                continue;
            const QString group = line;
            QStringList head;
            if (!readLines(3, head))
                return false;
            const int version = head.at(0).toInt();
            const QString arrayName = head.at(1);
            const int count = head.at(2).toInt();
            QList<QPair<QString, QString>> entries;
            for (int i = 0; i < count; ++i) {
                QString entry, translation;
                if (!readText(entry) || !readText(translation))
                    return false;
                entries.append({ entry, translation });
            }
            if (!isLanguageGroup(group, QStringLiteral("printTexts_")) || arrayName.isEmpty()) {
                skipped << group;
                continue;
            }
            stores << [group, version, arrayName, entries](CWjSettings &s) {
                s.beginGroup(group);
                s.setValue(QStringLiteral("version"), version);
                s.beginWriteArray(arrayName);
                for (int i = 0; i < entries.size(); ++i) {
                    s.setArrayIndex(i);
                    s.setValue(QStringLiteral("centry"), entries.at(i).first);
                    s.setValue(QStringLiteral("transEntry"), entries.at(i).second);
                }
                s.endArray();
                s.endGroup();
            };
        } while (line != WjToken::UserTextsEnd);
        return true;
    };

    auto readCompleterTexts = [&]() {
        if (restore)
            stores << [](CWjSettings &) { clearAllCompleterTexts(); };
        for (;;) {
            if (!readLineChecked(in, lineNumber, line))
                return false;
            if (line == WjToken::CompleterTextsEnd)
                return true;
            const QString key = line.trimmed();
            if (!readLineChecked(in, lineNumber, line))
                return false;
            const QString type = line.trimmed();
            const int typeLine = lineNumber;
            QString value;
            if (type == QLatin1String("int") || type == QLatin1String("bool")) {
                if (!readLineChecked(in, lineNumber, line))
                    return false;
                value = line;
            } else if (type == QLatin1String("QString")) {
                if (!readText(value))
                    return false;
            } else {
                KVXMessage::critical(
                    nullptr, tr("Fehler"),
                    tr("unbekannter Datentyp im Abschnitt Completertexte (Zeile %1).")
                        .arg(typeLine));
                continue;
            }
            // A file may come from anyone: its records reach the suggestion
            // texts and nothing else of the store.
            if (!isCompleterKey(key)) {
                skipped << key;
                continue;
            }
            if (type == QLatin1String("int")) {
                const int number = value.toInt();
                if (key.endsWith(QLatin1String("size"))) {
                    stores << [key, number](CWjSettings &s) {
                        if (s.value(key, 0).toInt() < number)
                            s.setValue(key, number);
                    };
                } else if (restore) {
                    // The removal before took them; without them the lists
                    // lose their table, field and register.
                    stores << [key, number](CWjSettings &s) { s.setValue(key, number); };
                }
            } else if (type == QLatin1String("QString")) {
                setText(key, value);
            } else {
                setText(key, value.trimmed());
            }
        }
    };

    const QList<QPair<QString, QStringList>> simpleSections {
        { WjToken::ExportCompanylistSettings, { "T:exportoptions_companylist" } },
        { WjToken::PrintoutTableSettings,
          { "T:MangelPrintDialog/Current Report", "T:MangelPrintDialog/Selected Firma",
            "T:MangelPrintDialog/Anonymous", "T:MangelPrintDialog/Sort By Date",
            "T:MangelPrintDialog/Sort Ascending", "T:MangelPrintDialog/dateFilter",
            "D:MangelPrintDialog/fromDate", "D:MangelPrintDialog/toDate" } },
        { WjToken::SelectedCompanies, { "L:MangelPrintDialog/Firms" } },
        { WjToken::NumberOfBackups, { "I:" + WjKey::NumberOfBackups } },
        { WjToken::FileSize4Warning, { "I:" + WjKey::FileSize } },
        { WjToken::ImageSize, { "I:" + WjKey::ImageSize } },
        { WjToken::SketchSize, { "I:" + WjKey::SketchWidth, "I:" + WjKey::SketchHeight } },
        { WjToken::TipSetting, { "T:tips/showTipsOnStart", "I:tips/lastShownTip" } },
        { WjToken::PhotoalbumUploadSettings,
          { "T:" + WjKey::PhotoAlbumLayoutIndex, "T:" + WjKey::PhotoAlbumLayout,
            "T:" + WjKey::PhotoAlbumHost, "T:" + WjKey::PhotoAlbumUserId,
            "T:" + WjKey::PhotoAlbumFilename } },
        { WjToken::Language, { "I:language" } },
        { WjToken::PrintSettings,
          { "T:" + WjKey::PrintoutHeaderFont, "T:" + WjKey::PrintoutTitleFont,
            "T:" + WjKey::PrintoutContentsFont, "T:" + WjKey::PrintoutFooterFont,
            "I:" + WjKey::PrintoutLeftMargin, "I:" + WjKey::PrintoutRightMargin,
            "I:" + WjKey::PrintoutTopMargin, "I:" + WjKey::PrintoutBottomMargin } },
        { WjToken::Company1Columnwidths, { "W:" + WjKey::Company1ColumnWidths } },
        { WjToken::Company2Columnwidths, { "W:" + WjKey::Company2ColumnWidths } },
    };
    const QStringList formatKeys { WjKey::Format1Field1,           WjKey::Format1Field2,
                                   WjKey::Format1Field3,           WjKey::Format1Field2InBrackets,
                                   WjKey::Format1Field3InBrackets, WjKey::Format2Field1,
                                   WjKey::Format2Field2,           WjKey::Format2Field3,
                                   WjKey::Format2Field4,           WjKey::Format2Field3InBrackets,
                                   WjKey::Format2Field4InBrackets };

    while (!in.atEnd()) {
        if (!readLineChecked(in, lineNumber, line))
            return false;
        const QString token = line.trimmed();
        bool handled = false;
        for (const auto &section : simpleSections) {
            if (token != section.first)
                continue;
            handled = true;
            QStringList values;
            if (!readLines(section.second.size(), values))
                return false;
            for (int i = 0; i < values.size(); ++i) {
                const QString &spec = section.second.at(i);
                const QString key = spec.mid(2);
                const QString &value = values.at(i);
                switch (spec.at(0).toLatin1()) {
                case 'T':
                    setText(key, value);
                    break;
                case 'I':
                    setInt(key, value);
                    break;
                case 'D': {
                    const QDate date = dateValue(value);
                    stores << [key, date](CWjSettings &s) { s.setValue(key, date); };
                    break;
                }
                case 'L': {
                    const QStringList ids = idList(value);
                    stores << [key, ids](CWjSettings &s) { s.setValue(key, ids); };
                    break;
                }
                case 'W': {
                    const QStringList widths = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    stores << [key, widths](CWjSettings &s) { s.writeValue(key, widths); };
                    break;
                }
                }
            }
            break;
        }
        if (handled)
            continue;
        if (token == WjToken::UserTexts) {
            if (!readPrintTexts())
                return false;
        } else if (token == WjToken::CompleterTexts) {
            if (!readCompleterTexts())
                return false;
        } else if (token == WjToken::CompanyFormatSettings) {
            QStringList values;
            if (!readLines(formatKeys.size(), values))
                return false;
            stores << [formatKeys, values](CWjSettings &s) {
                s.beginGroup(WjKey::CompanyOutputFormats);
                for (int i = 0; i < formatKeys.size(); ++i)
                    s.setValue(formatKeys.at(i), values.at(i));
                s.endGroup();
                s.sync();
                loadCompanyOutputFormats();
            };
        }
    }
    file.close();

    {
        CWjSettings settings;
        for (const Store &store : qAsConst(stores))
            store(settings);
        settings.sync();
    }
    // The configuration keeps the printout fonts and margins in memory and
    // stores them again when a printout ends and at exit; without reading
    // them anew the imported ones would be overwritten.
    CWjConfig::instance()->readSettings();
    updateCompletersInUse();
    g_companyColumnWidthsImported = true;
    if (!skipped.isEmpty()) {
        skipped.removeDuplicates();
        KVXMessage::warning(this, tr("Einstellungen laden"),
                            tr("Diese Einträge der Datei gehören nicht zu den Vorschlagstexten "
                               "oder Drucktexten und wurden nicht übernommen:\n%1")
                                .arg(skipped.join(QLatin1Char('\n'))));
    }
    return true;
}
