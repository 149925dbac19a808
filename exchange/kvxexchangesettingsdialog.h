#ifndef KVXEXCHANGESETTINGSDIALOG_H
#define KVXEXCHANGESETTINGSDIALOG_H

#include <QDialog>
#include <QString>

class QTextStream;

// Saving, loading and restoring the settings exchange file (.sxf), the format
// that also carries the settings safety copies written at every save.
class KVXExchangeSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // Writes the whole file, replacing any file at the path (the old content
    // stays until the new one is complete). False for an empty path or when
    // the file cannot be written; also false, with the file written and
    // readable, when values had to be left out because the format cannot
    // hold them (a line break in a one-line value, a text with a line
    // "$KVX$StringEnd"). writeError() then says which, in German.
    static bool writeSettingsFile(const QString &path);
    static QString writeError();
    static void writePrintTexts(QTextStream &out, int language);
    static void writeCompleterTexts(QTextStream &out, int language);

    // The interface languages, in the order the file visits them.
    static const QList<int> &languageCodes();
};

#endif // KVXEXCHANGESETTINGSDIALOG_H
