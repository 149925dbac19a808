#include "core/kvxdocumentmodified.h"

#include "core/kvxglobals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

// Defined beside its only writer.
bool g_documentModified = false;

namespace {

const char *const KeysEditNothing = "kvxKeysEditNothing";

} // namespace

KVXDocumentModified::KVXDocumentModified(QObject *parent)
    : QObject(parent)
{
}

KVXDocumentModified *KVXDocumentModified::instance()
{
    // Parented to the application where there is one, so that connections
    // end with it; a program without one keeps it to the end.
    static QPointer<KVXDocumentModified> notifier;
    if (!notifier)
        notifier = new KVXDocumentModified(QCoreApplication::instance());
    return notifier;
}

void KVXDocumentModified::setKeysEditNothing(QWidget *widget)
{
    if (widget)
        widget->setProperty(KeysEditNothing, true);
}

bool KVXDocumentModified::keysEditNothing(const QObject *receiver)
{
    for (const QObject *object = receiver; object; object = object->parent()) {
        if (object->property(KeysEditNothing).toBool())
            return true;
        if (object->isWidgetType() && static_cast<const QWidget *>(object)->isWindow())
            break;
    }
    return false;
}

void markDocumentModified()
{
    // Every typed key marks: only the turn is news.
    if (g_documentModified)
        return;
    g_documentModified = true;
    emit KVXDocumentModified::instance()->changed(true);
}

void clearDocumentModified()
{
    // Told even when the flag was clear: a save also ends the document's own
    // unsaved commits, which the title shows too.
    g_documentModified = false;
    emit KVXDocumentModified::instance()->changed(false);
}
