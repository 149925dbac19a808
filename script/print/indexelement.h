#ifndef PRINT_INDEXELEMENT_H
#define PRINT_INDEXELEMENT_H

#include <QString>

namespace print {
namespace elements {

// Something registered by name in one of the manager's or a layout's maps.
class IndexElement
{
public:
    explicit IndexElement(const QString &name)
        : m_name(name)
    {
    }
    virtual ~IndexElement() = default;

    QString name() const { return m_name; }

private:
    QString m_name;
};

} // namespace elements
} // namespace print

#endif // PRINT_INDEXELEMENT_H
