/*
 * Stores the id as the event type and the values in argument order, so v1 is read with at(0) and a
 * receiver tells events apart by type().
 */
#include "core/wjevent.h"

WjEvent::WjEvent(int id)
    : QEvent(QEvent::Type(id))
{
}

WjEvent::WjEvent(int id, const QVariant &v1)
    : QEvent(QEvent::Type(id))
{
    // The list is exactly as long as the arguments given, so count() is 1 here.
    m_values.reserve(1);
    m_values << v1;
}

WjEvent::WjEvent(int id, const QVariant &v1, const QVariant &v2)
    : QEvent(QEvent::Type(id))
{
    m_values.reserve(2);
    m_values << v1 << v2;
}

WjEvent::WjEvent(int id, const QVariant &v1, const QVariant &v2, const QVariant &v3)
    : QEvent(QEvent::Type(id))
{
    m_values.reserve(3);
    m_values << v1 << v2 << v3;
}

WjEvent::WjEvent(int id, const QVariant &v1, const QVariant &v2, const QVariant &v3,
                 const QVariant &v4)
    : QEvent(QEvent::Type(id))
{
    m_values.reserve(4);
    m_values << v1 << v2 << v3 << v4;
}

WjEvent::~WjEvent() = default;
