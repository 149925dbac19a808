#ifndef KVXDROPBOXUSER_H
#define KVXDROPBOXUSER_H

#include "document/kvxdocument.h"

#include <QString>

class QWidget;

// What only the window with the open document can give the Dropbox
// synchronisation: the dialogs that choose folders and files, the document
// itself and the grant with the service. The window implements it and tests
// play it. Questions and notices are no part of it: they are boxes like every
// other, through KVXMessage (KVXDropboxNotice::box), which tests answer with
// their message recorder.
class KVXDropboxUser
{
public:
    virtual ~KVXDropboxUser() = default;
    // The Dropbox main folder the user picks when host.db names none;
    // empty when cancelled.
    virtual QString chooseDropboxFolder() = 0;
    // Where a new document is saved before it can be synchronised; empty
    // when cancelled.
    virtual QString chooseNewDocumentPath(const QString &suggested) = 0;
    // A document another device put into the app folder, and the local
    // folder it is copied to; empty when cancelled.
    virtual QString chooseDropboxDocument(const QString &appFolder) = 0;
    virtual QString chooseTakeOverFolder() = 0;
    // Opens a document just taken over, as the user asked.
    virtual void openTakenDocument(const QString &path) = 0;
    // The one-time grant with the Dropbox service; true when the app
    // folder exists afterwards.
    virtual bool authorize(const QString &appFolder) = 0;
    // Parent of the synchronisation's boxes and of its non-modal progress
    // boxes; may be null.
    virtual QWidget *boxParent() { return nullptr; }

    // The open document. Its path is empty when none is open.
    virtual QString documentPath() = 0;
    virtual bool documentIsNew() = 0;
    virtual bool documentHasUnsavedWork() = 0;
    virtual bool documentUpgraded() = 0;
    enum class Save {
        CurrentFormat, // in place, in this version's file format
        NewFile, // under target, which the user chose
        WithEdits // in place, with the editor's pending edits
    };
    // Refused: not saved and the user knows why; failed: the caller tells.
    virtual KVXDocument::SaveResult saveDocument(Save how, const QString &target) = 0;
    // Closes the document without asking, dropping its edits.
    virtual bool closeDocument() = 0;
    virtual bool reopenDocument(const QString &path) = 0;
    // The list of synchronised documents changed.
    virtual void syncListChanged() { }
};

#endif // KVXDROPBOXUSER_H
