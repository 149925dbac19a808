#ifndef KVX_TESTS_DROPBOXTESTUSER_H
#define KVX_TESTS_DROPBOXTESTUSER_H

#include "core/kvxmessage.h"
#include "exchange/kvxdropboxsync.h"
#include "tests/common/documentfixture.h"

#include <QList>
#include <QStringList>

namespace KvxTest {

// The window's part as a test plays it: the boxes go to the message
// recorder the test installs, the open document is a path and some flags,
// and what the synchronisation asked of it is counted.
class DropboxUser : public KVXDropboxSync::User
{
public:
    QString path;
    bool isNew = false;
    bool unsaved = false;
    bool upgraded = false;
    QString newPath; // the save dialog's answer for a new document
    QList<Save> saves;
    int closes = 0;
    QStringList reopened;

    void reset() { *this = DropboxUser(); }

    QString chooseDropboxFolder() override { return QString(); }
    QString chooseNewDocumentPath(const QString &) override { return newPath; }
    QString chooseDropboxDocument(const QString &) override { return QString(); }
    QString chooseTakeOverFolder() override { return QString(); }
    void openTakenDocument(const QString &) override { }
    bool authorize(const QString &) override { return false; }
    QString documentPath() override { return path; }
    bool documentIsNew() override { return isNew; }
    bool documentHasUnsavedWork() override { return unsaved; }
    bool documentUpgraded() override { return upgraded; }
    KVXDocument::SaveResult saveDocument(Save how, const QString &target) override
    {
        saves << how;
        if (how == Save::NewFile) {
            if (KvxTest::savedDocument(target).isEmpty())
                return KVXDocument::SaveFailed;
            path = target;
            isNew = false;
        }
        if (how == Save::CurrentFormat)
            upgraded = false;
        unsaved = false;
        return KVXDocument::Saved;
    }
    bool closeDocument() override
    {
        ++closes;
        return true;
    }
    bool reopenDocument(const QString &reopenedPath) override
    {
        reopened << reopenedPath;
        return true;
    }
};

} // namespace KvxTest

#endif // KVX_TESTS_DROPBOXTESTUSER_H
