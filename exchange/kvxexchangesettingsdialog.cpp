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
#include "core/kvxchangedflag.h"
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "core/kvxplainfile.h"
#include "core/wjconstants.h"
#include "document/kvxdocument.h"
#include "exchange/kvxcompleterexchange.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QPointer>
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
    // The program ends every id with ";"; a file written by hand may leave
    // the last one off, and its last id counts all the same.
    QStringList ids = line.split(QLatin1Char(';'));
    if (ids.last().trimmed().isEmpty())
        ids.removeLast();
    return ids;
}

QDate dateValue(const QString &line)
{
    return QDate::fromString(line, Qt::ISODate);
}

// The names in a warning, the first few of a long list.
QString listed(QStringList names)
{
    names.removeDuplicates();
    constexpr int Shown = 20;
    if (names.size() <= Shown)
        return names.join(QLatin1Char('\n'));
    return QStringList(names.mid(0, Shown)).join(QLatin1Char('\n')) + QLatin1Char('\n')
        + QCoreApplication::translate("KVXExchangeSettingsDialog", "… und %1 weitere")
              .arg(names.size() - Shown);
}

// A file can come from anyone: it may choose neither the script the album
// upload runs nor the server the album and the password go to.
bool isKeptOut(const QString &key, const QString &value)
{
    if (key == WjKey::PhotoAlbumLayout || key == WjKey::PhotoAlbumHost)
        return true;
    bool ok = false;
    const int index = value.trimmed().toInt(&ok);
    return key == WjKey::PhotoAlbumLayoutIndex && ok && index == 3;
}

QString rangeRefusal(const QString &key, const QString &value, const KVXRange &range)
{
    return QCoreApplication::translate("KVXExchangeSettingsDialog", "%1 = %2 (erlaubt: %3 bis %4)")
        .arg(key, value.left(40))
        .arg(range.minimum)
        .arg(range.maximum);
}

bool isInRange(const QString &text, const KVXRange &range)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok && range.contains(number);
}

bool isFontKey(const QString &key)
{
    return key == WjKey::PrintoutHeaderFont || key == WjKey::PrintoutTitleFont
        || key == WjKey::PrintoutContentsFont || key == WjKey::PrintoutFooterFont;
}

// Whether a value line says what the store holds. Fonts are compared by
// their fields: the stored defaults carry a blank before the size that the
// font's own description lacks, and either form names the same font.
bool isSameLine(const QString &key, const QString &value, const QString &current)
{
    if (value == current)
        return true;
    if (!isFontKey(key))
        return false;
    const QStringList a = value.split(QLatin1Char(','));
    const QStringList b = current.split(QLatin1Char(','));
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).trimmed() != b.at(i).trimmed())
            return false;
    }
    return true;
}

// A font as the program writes it (QFont's description): family, point size,
// pixel size (-1: the size is in points), style hint, weight, style,
// underline, strike-out, fixed pitch, raw mode and, where the font has one,
// its style name. Blanks around a number are read, as the stored defaults
// hold them. Anything else would be taken by the font parser as a family
// name with some size and reach the printouts unnoticed.
bool isFontDescription(const QString &value)
{
    const QStringList fields = value.split(QLatin1Char(','));
    if (fields.size() != 10 && fields.size() != 11)
        return false;
    if (fields.at(0).trimmed().isEmpty())
        return false;
    bool ok = false;
    const double points = fields.at(1).trimmed().toDouble(&ok);
    if (!ok || points < CWjRanges::FontPointSize.minimum
        || points > CWjRanges::FontPointSize.maximum)
        return false;
    // Pixel size, style hint (QFont::StyleHint), weight, style (QFont::Style)
    // and the four flags.
    static const KVXRange numbers[]
        = { { -1, -1 }, { 0, 8 }, { 0, 99 }, { 0, 2 }, { 0, 1 }, { 0, 1 }, { 0, 1 }, { 0, 1 } };
    for (int i = 0; i < 8; ++i) {
        if (!isInRange(fields.at(i + 2), numbers[i]))
            return false;
    }
    return true;
}

// Empty when the value is one its own dialog could have stored; otherwise
// the line that names it in the warning.
QString outOfRange(const QString &key, const QString &value)
{
    static const QHash<QString, KVXRange> ranges {
        { WjKey::NumberOfBackups, CWjRanges::BackupCount },
        { WjKey::FileSize, CWjRanges::FileSizeWarning },
        { WjKey::ImageSize, CWjRanges::ImageSize },
        { WjKey::SketchWidth, CWjRanges::SketchSize },
        { WjKey::SketchHeight, CWjRanges::SketchSize },
        { QStringLiteral("tips/lastShownTip"), CWjRanges::TipIndex },
        { WjKey::PrintoutLeftMargin, CWjRanges::PrintoutMargin },
        { WjKey::PrintoutRightMargin, CWjRanges::PrintoutMargin },
        { WjKey::PrintoutTopMargin, CWjRanges::PrintoutMargin },
        { WjKey::PrintoutBottomMargin, CWjRanges::PrintoutMargin },
        { WjKey::PhotoAlbumLayoutIndex, CWjRanges::BuiltInAlbumLayout },
    };
    const auto range = ranges.constFind(key);
    if (range != ranges.constEnd())
        return isInRange(value, *range) ? QString() : rangeRefusal(key, value, *range);

    if (key == QLatin1String("language")) {
        bool ok = false;
        const int code = value.trimmed().toInt(&ok);
        if (ok && KVXExchangeSettingsDialog::languageCodes().contains(code))
            return QString();
        return QCoreApplication::translate("KVXExchangeSettingsDialog",
                                           "%1 = %2 (keine Sprache des Programms)")
            .arg(key, value.left(40));
    }
    if (isFontKey(key)) {
        const KVXRange &sizes = CWjRanges::FontPointSize;
        if (isFontDescription(value))
            return QString();
        return QCoreApplication::translate("KVXExchangeSettingsDialog",
                                           "%1 = %2 (keine Schriftangabe der Form "
                                           "\"Arial,10,-1,5,50,0,0,0,0,0\"; Schriftgröße "
                                           "erlaubt: %3 bis %4 Punkt)")
            .arg(key, value.left(60))
            .arg(sizes.minimum)
            .arg(sizes.maximum);
    }
    if (key == WjKey::Company1ColumnWidths || key == WjKey::Company2ColumnWidths) {
        const QStringList widths = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool valid = widths.size() <= companyFieldNames().size();
        for (const QString &width : widths)
            valid = valid && isInRange(width, CWjRanges::ColumnWidth);
        if (valid)
            return QString();
        return QCoreApplication::translate(
                   "KVXExchangeSettingsDialog",
                   "%1 = %2 (erlaubt: höchstens %3 Spalten von %4 bis %5 Pixel)")
            .arg(key, value.left(60))
            .arg(companyFieldNames().size())
            .arg(CWjRanges::ColumnWidth.minimum)
            .arg(CWjRanges::ColumnWidth.maximum);
    }
    return QString();
}

// A suggestion record whose list size or entry number goes beyond what a
// list may hold: the readers of the lists walk every entry up to the size.
QString completerRecordRefusal(const QString &key, const QString &type, const QString &value)
{
    const QStringList parts = key.split(QLatin1Char('/'));
    const int max = KVXCompleterExchange::MaxListEntries;
    // As deep as the suggestion exchange takes a key, and every part one
    // level of it inside its own group: ".." would name another group.
    if (parts.size() > KVXCompleterExchange::MaxDepth)
        return QCoreApplication::translate("KVXExchangeSettingsDialog",
                                           "%1 (%2 Ebenen; erlaubt: höchstens %3)")
            .arg(key.left(200))
            .arg(parts.size())
            .arg(KVXCompleterExchange::MaxDepth);
    for (int i = 1; i < parts.size(); ++i) {
        if (!KVXCompleterExchange::isKeyPart(parts.at(i)))
            return QCoreApplication::translate("KVXExchangeSettingsDialog",
                                               "%1 (ungültiger Schlüsselteil \"%2\")")
                .arg(key.left(200), parts.at(i).left(40));
    }
    for (int i = 1; i + 1 < parts.size(); ++i) {
        if (parts.at(i - 1) != QLatin1String("values"))
            continue;
        bool ok = false;
        const qlonglong number = parts.at(i).toLongLong(&ok);
        if (ok && (number < 1 || number > max))
            return QCoreApplication::translate("KVXExchangeSettingsDialog",
                                               "%1 (erlaubt: Eintrag 1 bis %2)")
                .arg(key.left(200))
                .arg(max);
    }
    if (type == QLatin1String("QString") && value.size() > KVXCompleterExchange::MaxTextLength)
        return QCoreApplication::translate("KVXExchangeSettingsDialog",
                                           "%1 (%2 Zeichen; erlaubt: höchstens %3)")
            .arg(key.left(200))
            .arg(value.size())
            .arg(KVXCompleterExchange::MaxTextLength);
    if (type == QLatin1String("int") && key.endsWith(QLatin1String("size"))) {
        bool ok = false;
        const qlonglong size = value.trimmed().toLongLong(&ok);
        if (!ok || size < 0 || size > max)
            return QCoreApplication::translate("KVXExchangeSettingsDialog",
                                               "%1 = %2 (erlaubt: 0 bis %3)")
                .arg(key.left(200), value.left(40))
                .arg(max);
    }
    return QString();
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
    const KVXError written = writeSettingsFile(path);
    if (written.isOk())
        return true;
    // The user would otherwise not learn why the dialog stayed open.
    KVXMessage::showError(this, written);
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

KVXChangedFlag *KVXExchangeSettingsDialog::companyColumnWidthsImported()
{
    // Parented to the application, so that connections end with it.
    static QPointer<KVXChangedFlag> flag;
    if (!flag)
        flag = new KVXChangedFlag(QCoreApplication::instance());
    return flag;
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
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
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
    QFile file;
    QString reason;
    if (!KVXPlainFile::open(file, path, QIODevice::ReadOnly, &reason)) {
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Die Datei %1 konnte nicht geladen werden.\n%2")
                                 .arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    // No settings file comes near the size the suggestion exchange allows;
    // one beyond it is not read at all, so it can neither keep the program
    // busy nor fill the store that every save copies twice.
    QByteArray bytes = file.read(KVXCompleterExchange::MaxFileSize + 1);
    file.close();
    if (bytes.size() > KVXCompleterExchange::MaxFileSize) {
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Die Datei %1 ist größer als %2 MiB und wurde nicht geladen; "
                                "eine Einstellungsdatei ist nie so groß.")
                                 .arg(QDir::toNativeSeparators(path))
                                 .arg(KVXCompleterExchange::MaxFileSize / (1024 * 1024)));
        return false;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream in(&buffer);
    in.setCodec(QTextCodec::codecForName("utf-8"));

    // What the store holds now, to leave alone what the file repeats.
    CWjSettings current;
    QList<Store> stores;
    QStringList skipped;
    QStringList refused;
    QStringList keptOut;
    int lineNumber = 0;
    QString line;
    // Suggestion records: all of them and those of each list's entries.
    int records = 0;
    bool tooManyRecords = false;
    QHash<QString, int> listRecords;
    bool settingsFile = false;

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
            if (++records > KVXCompleterExchange::MaxKeys) {
                tooManyRecords = true;
                return false;
            }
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
            const QString refusal = completerRecordRefusal(key, type, value);
            if (!refusal.isEmpty()) {
                refused << refusal;
                continue;
            }
            // The entries of one list: a list holds one text per entry, so
            // more records than a list may hold entries are refused.
            const int values = key.indexOf(QLatin1String("/values/"));
            if (values > 0 && !key.endsWith(QLatin1String("/values/size"))
                && ++listRecords[key.left(values)] > KVXCompleterExchange::MaxListEntries) {
                refused << tr("%1 (erlaubt: höchstens %2 Einträge je Liste)")
                               .arg(key.left(200))
                               .arg(KVXCompleterExchange::MaxListEntries);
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
            } else {
                const QString text = type == QLatin1String("QString") ? value : value.trimmed();
                // The suggestion texts already here stay untouched (a restore
                // has removed them first, so it stores every text).
                if (restore || current.value(key).toString() != text || !current.contains(key))
                    setText(key, text);
            }
        }
    };

    // How the reader stores each one-line value: text, integer, date, id
    // list or width list.
    static const QHash<QString, char> kinds = [] {
        QHash<QString, char> k;
        for (const auto &section : sections()) {
            for (const QString &key : section.second)
                k.insert(key, 'T');
        }
        for (const QString &key :
             { WjKey::NumberOfBackups, WjKey::FileSize, WjKey::ImageSize, WjKey::SketchWidth,
               WjKey::SketchHeight, QStringLiteral("tips/lastShownTip"), QStringLiteral("language"),
               WjKey::PrintoutLeftMargin, WjKey::PrintoutRightMargin, WjKey::PrintoutTopMargin,
               WjKey::PrintoutBottomMargin })
            k.insert(key, 'I');
        k.insert(QStringLiteral("MangelPrintDialog/fromDate"), 'D');
        k.insert(QStringLiteral("MangelPrintDialog/toDate"), 'D');
        k.insert(QStringLiteral("MangelPrintDialog/Firms"), 'L');
        k.insert(WjKey::Company1ColumnWidths, 'W');
        k.insert(WjKey::Company2ColumnWidths, 'W');
        return k;
    }();

    bool formatsRead = false;
    // One value line of a section: nothing happens when it says what the
    // store already holds, so loading one's own file changes nothing.
    auto consider = [&](const QString &key, const QString &value) {
        if (isSameLine(key, value, currentLine(current, key)))
            return;
        if (key == QLatin1String("language") && value.trimmed().isEmpty())
            return; // the other PC never chose one
        if (isKeptOut(key, value)) {
            keptOut << key;
            return;
        }
        const QString refusal = outOfRange(key, value);
        if (!refusal.isEmpty()) {
            refused << refusal;
            return;
        }
        switch (kinds.value(key, 'T')) {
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
    };

    while (!in.atEnd()) {
        if (!readLineChecked(in, lineNumber, line))
            return false;
        const QString token = line.trimmed();
        if (token == WjToken::UserTexts) {
            settingsFile = true;
            if (!readPrintTexts())
                return false;
            continue;
        }
        if (token == WjToken::CompleterTexts) {
            settingsFile = true;
            if (readCompleterTexts())
                continue;
            if (tooManyRecords) {
                KVXMessage::critical(this, tr("Fehler"),
                                     tr("Die Datei %1 enthält mehr als %2 Vorschlagstexte und "
                                        "wurde nicht geladen.")
                                         .arg(QDir::toNativeSeparators(path))
                                         .arg(KVXCompleterExchange::MaxKeys));
            }
            return false;
        }
        for (const auto &section : sections()) {
            if (token != section.first || section.second.isEmpty())
                continue;
            settingsFile = true;
            QStringList values;
            if (!readLines(section.second.size(), values))
                return false;
            for (int i = 0; i < values.size(); ++i)
                consider(section.second.at(i), values.at(i));
            formatsRead = formatsRead || token == WjToken::CompanyFormatSettings;
            break;
        }
    }
    // Read to its end without one section: whatever it is, loading it would
    // look like a success and change nothing.
    if (!settingsFile) {
        KVXMessage::critical(
            this, tr("Fehler"),
            tr("Die Datei %1 ist keine Einstellungsdatei.").arg(QDir::toNativeSeparators(path)));
        return false;
    }

    {
        CWjSettings settings;
        for (const Store &store : qAsConst(stores))
            store(settings);
        settings.sync();
    }
    if (formatsRead)
        loadCompanyOutputFormats();
    // The configuration keeps the printout fonts and margins in memory and
    // stores them again when a printout ends and at exit; without reading
    // them anew the imported ones would be overwritten.
    CWjConfig::instance()->readSettings();
    updateCompletersInUse();
    companyColumnWidthsImported()->mark();
    // Everything left out, in one warning.
    QStringList parts;
    if (!skipped.isEmpty()) {
        parts << tr("Diese Einträge der Datei gehören nicht zu den Vorschlagstexten "
                    "oder Drucktexten und wurden nicht übernommen:\n%1")
                     .arg(listed(skipped));
    }
    if (!refused.isEmpty()) {
        parts << tr("Diese Werte liegen außerhalb des Bereichs, den ihr Dialog erlaubt, und "
                    "wurden nicht übernommen:\n%1")
                     .arg(listed(refused));
    }
    if (!keptOut.isEmpty()) {
        parts << tr("Layout-Script und FTP-Server des Fotoalbums werden nicht aus einer Datei "
                    "übernommen. Bitte wählen Sie sie im Dialog \"Fotoalbum hochladen\" "
                    "selbst:\n%1")
                     .arg(listed(keptOut));
    }
    if (!parts.isEmpty())
        KVXMessage::warning(this, tr("Einstellungen laden"), parts.join(QStringLiteral("\n\n")));
    return true;
}
