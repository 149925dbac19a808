#include "printout/cwjreaderror.h"

#include "core/kvxerror.h"
#include "core/kvxmessage.h"

bool showReadError(const KvxError &error)
{
    if (error.isOk())
        return false;
    KVXMessage::critical(nullptr, QString(), error.fullText(), QMessageBox::Ok);
    return true;
}
