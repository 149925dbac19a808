#include "core/kvxdocumentmodified.h"

#include "core/kvxhooks.h"

#include <QVariant>
#include <QWidget>

namespace {

const char *const KeysEditNothing = "kvxKeysEditNothing";

} // namespace

KVXChangedFlag *KVXDocumentModified::flag()
{
    // Marked and cleared here alone: a reader of the mark elsewhere would
    // miss the document's own unsaved rows, a writer elsewhere would leave
    // the title behind.
    return KVXChangedFlag::owned(KVXChangedFlag::Owned::DocumentModified);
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
    if (isMarked())
        return true;
    const auto &unsavedRows = kvxHooks().documentHasUnsavedChanges;
    return unsavedRows && unsavedRows();
}

bool KVXDocumentModified::isMarked()
{
    return flag()->isSet();
}

KVXDocumentModified::Guard::Guard()
    : m_kept(isMarked())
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
    KVXDocumentModified::flag()->mark();
}

void clearDocumentModified()
{
    // Told even when the flag was clear: a save also ends the document's own
    // unsaved commits, which the title shows too.
    KVXDocumentModified::flag()->clear();
}
