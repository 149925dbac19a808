#include "core/kvxdocumentmodified.h"

#include "core/kvxhooks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {

// Read and written here alone: a reader elsewhere would miss the document's
// own unsaved rows, a writer elsewhere would leave the title behind.
bool g_documentModified = false;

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

void KVXDocumentModified::setKeysEditNothing(QWidget *widget, bool nothing)
{
    if (widget)
        widget->setProperty(KeysEditNothing, nothing);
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

bool KVXDocumentModified::isModified()
{
    if (g_documentModified)
        return true;
    const auto &unsavedRows = kvxHooks().documentHasUnsavedChanges;
    return unsavedRows && unsavedRows();
}

bool KVXDocumentModified::isMarked()
{
    return g_documentModified;
}

KVXDocumentModified::Guard::Guard()
    : m_kept(g_documentModified)
{
}

KVXDocumentModified::Guard::~Guard()
{
    if (m_armed)
        restore();
}

void KVXDocumentModified::Guard::restore(bool markAnyway)
{
    m_armed = false;
    m_kept || markAnyway ? markDocumentModified() : clearDocumentModified();
}

void KVXDocumentModified::Guard::release()
{
    m_armed = false;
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
