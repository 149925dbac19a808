#ifndef PRINT_IMAGEITEM_H
#define PRINT_IMAGEITEM_H

#include <QString>

namespace print {
namespace output {
namespace common {

// Every image the engine makes is an image file.
class ImageItem
{
public:
    explicit ImageItem(const QString &path)
        : m_path(path)
    {
    }

    bool fromFile() const { return m_fromFile; }
    QString path() const { return m_path; }

private:
    bool m_fromFile = true;
    QString m_path;
};

} // namespace common
} // namespace output
} // namespace print

#endif // PRINT_IMAGEITEM_H
