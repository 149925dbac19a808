#ifndef KVX_TESTS_LEFTNEWDOCUMENT_H
#define KVX_TESTS_LEFTNEWDOCUMENT_H

// A run killed after a word reached its new document's store, as a kill
// leaves it after a switch of report: what the next start offers. Needs the
// document floor, so it stays in its header.

#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/forkedchild.h"

#include <QFile>
#include <QMessageBox>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace KvxTest {

// The store's path, its finished journal beside it, with the weather of its
// report set to the text; an empty string where no run left one.
inline QString leaveNewDocument(const QString &weather = QStringLiteral("Graupel"))
{
    ChildPipe path;
    if (!path.isOpen())
        return QString();
    const pid_t child = forkAlone();
    if (child < 0)
        return QString();
    if (child == 0) {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        KVXDocument document;
        if (document.newDocument().isError())
            _exit(3);
        KVXSqlTableModel *reports = document.modelEntryAll();
        if (!reports->setData(
                reports->index(0, reports->fieldIndex(QStringLiteral("env_weather1"))), weather)
            || !reports->submitAll())
            _exit(4);
        path.say(QFile::encodeName(document.filepath_working_copy()));
        ::raise(SIGKILL);
        _exit(6);
    }
    const QByteArray store = path.hearAll();
    int status = 0;
    if (!waitForChild(child, &status) || !WIFSIGNALED(status))
        return QString();
    return QFile::decodeName(store);
}

} // namespace KvxTest

#endif // KVX_TESTS_LEFTNEWDOCUMENT_H
