/*
 * Hands an error, its parent widget and the button choice unchanged to KVXMessage::showError() and
 * returns the button reported by that call.
 */
#include "document/kvxdocument.h"

#include "core/kvxmessage.h"

QMessageBox::StandardButton KVXDocument::showMessage(QWidget *parent, const KvxError &message,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    return KVXMessage::showError(parent, message, buttons, defaultButton);
}
