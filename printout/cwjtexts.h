#ifndef CWJTEXTS_H
#define CWJTEXTS_H

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class KVXPrintTextModel;

// The 76 fixed texts of the printouts (headings, labels, units, captions, the
// page text and the signature line), each printed in the user's wording for
// the current language. Created on first use, never deleted.
class CWjTexts : public QObject
{
    Q_OBJECT

public:
    static CWjTexts *instance();

    // The printed text of default text number index; empty outside 0..75.
    QString text(int index) const;
    // Every printed text back to its template (nothing is stored).
    void reset();

    KVXPrintTextModel *model() const { return m_model; }
    static const QStringList &templates();
    static int count();

private:
    CWjTexts();

    KVXPrintTextModel *m_model = nullptr;
};

// Template -> printed text, for the script function tr; empty without texts.
QMap<QString, QString> printTextsMap();

#endif // CWJTEXTS_H
