#ifndef KVXDOCUMENTMODIFIED_H
#define KVXDOCUMENTMODIFIED_H

#include <QObject>

class QWidget;

// The one writer of g_documentModified. Everything that edits the open
// document marks it here, and new, open, save and discard clear it here, so
// that whoever shows the state (the window title) follows one signal instead
// of each writer remembering to refresh it.
void markDocumentModified();
void clearDocumentModified();

class KVXDocumentModified : public QObject
{
    Q_OBJECT

public:
    // Created on first use; lives as long as the program.
    static KVXDocumentModified *instance();

    // A widget that shows or finds things but stores nothing in the document
    // (a search field, a date to jump to): keys typed into it or its children
    // are no edit of the document.
    static void setKeysEditNothing(QWidget *widget);
    static bool keysEditNothing(const QObject *receiver);

signals:
    // Emitted when a mark turns the flag and on every clear.
    void changed(bool modified);

private:
    explicit KVXDocumentModified(QObject *parent = nullptr);
    friend void markDocumentModified();
    friend void clearDocumentModified();
};

#endif // KVXDOCUMENTMODIFIED_H
