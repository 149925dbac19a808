/*
 * Takes any answer but NoButton to mean an error was shown.
 */
#include "printout/cwjreaderror.h"

#include "core/kvxerror.h"
#include "core/kvxmessage.h"

bool showReadError(const KVXError &error)
{
    return KVXMessage::showError(nullptr, error) != QMessageBox::NoButton;
}
