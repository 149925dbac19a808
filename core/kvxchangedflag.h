#ifndef KVXCHANGEDFLAG_H
#define KVXCHANGEDFLAG_H

#include <QObject>

// A "something changed here" state with one owner. The owner hands out its
// one flag; writers mark it, the one who acts on the change clears it, and
// whoever must follow it connects to changed instead of reading it when it
// happens to look. The document's modified state is one
// (KVXDocumentModified::flag()).
class KVXChangedFlag : public QObject
{
    Q_OBJECT

public:
    enum class Tell {
        // changed is emitted when the state turns: writers may mark as
        // often as they write.
        OnTurn,
        // ... and on every clear too, for followers that show more than the
        // flag (a save ends the document's own unsaved rows as well).
        OnTurnAndEveryClear,
    };

    // The program's flags. Each is made here on first use and lives as long
    // as the application (parented to it, so that connections end with it;
    // a program without one keeps it to the end); its owner hands it out.
    enum class Owned {
        DocumentModified, // KVXDocumentModified::flag()
        CompleterTexts, // completerTextsChanged()
        CompanyColumnWidthsImported, // KVXExchangeSettingsDialog::companyColumnWidthsImported()
    };
    static KVXChangedFlag *owned(Owned which);

    explicit KVXChangedFlag(QObject *parent = nullptr, Tell tell = Tell::OnTurn);

    bool isSet() const { return m_set; }
    void mark();
    void clear();

signals:
    void changed(bool set);

private:
    bool m_set = false;
    Tell m_tell;
};

#endif // KVXCHANGEDFLAG_H
