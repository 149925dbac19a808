#ifndef KVXEXCHANGESETTINGSDIALOG_H
#define KVXEXCHANGESETTINGSDIALOG_H

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class KVXChangedFlag;
class KVXError;
class QRadioButton;
class QSettings;

// Saving, loading and restoring the settings exchange file (.sxf), the format
// that also carries the settings safety copies written at every save.
class KVXExchangeSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KVXExchangeSettingsDialog(QWidget *parent = nullptr);

    // Writes the whole file, replacing any file at the path (the old content
    // stays until the new one is complete). An error for an empty path (without
    // words) and, saying so, when the file cannot be written; also, with the
    // file written and readable, when values had to be left out because the
    // format cannot hold them (a line break in a one-line value, a text with
    // a line "$KVX$StringEnd"): its text then names them.
    static KVXError writeSettingsFile(const QString &path);

    // A one-line value as the writer would put it into the file now; empty
    // for a key the file does not carry on a line of its own.
    static QString currentLine(QSettings &settings, const QString &key);

    bool saveSettingsFile();
    // Asks, lets the user pick a file and reads it. The whole file is checked
    // before anything is stored, so a damaged file changes nothing; a file
    // over 8 MiB, one with more suggestion records than the suggestion
    // exchange takes, and one without a single section are refused with a
    // message. With restore, the stored suggestion texts are replaced by the
    // file's.
    bool readSettingsFile(bool restore);
    // Reads one file without asking (KVXSettingsFileReader); the messages are
    // those of readSettingsFile.
    bool readSettingsFrom(const QString &path, bool restore);

    // Marked when a read has stored new column widths of the company lists;
    // the project data dialog applies them when it next shows and clears it.
    // Lives as long as the application.
    static KVXChangedFlag *companyColumnWidthsImported();

    static void clearCompleterTexts(int language);
    static void clearAllCompleterTexts();

    QRadioButton *saveChoice() const { return m_save; }
    QRadioButton *loadChoice() const { return m_load; }
    QRadioButton *restoreChoice() const { return m_restore; }

public slots:
    void accept_clicked();

private:
    QRadioButton *m_save = nullptr;
    QRadioButton *m_load = nullptr;
    QRadioButton *m_restore = nullptr;
};

#endif // KVXEXCHANGESETTINGSDIALOG_H
