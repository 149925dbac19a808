/*
 * Carries what a backend needs to draw one picture on a page: the path in the image base, the
 * place in the fixed base, and the fitting details here. Nothing is computed; render() passes the
 * whole item on and the backend reads it back through the getters.
 */
#ifndef PRINT_FIXEDIMAGEITEM_H
#define PRINT_FIXEDIMAGEITEM_H

#include "script/print/fixeditembase.h"
#include "script/print/imageitem.h"
#include "script/print/scale.h"

namespace print {
namespace output {
namespace fixed {

class FixedImageItem : public common::ImageItem, public FixedItemBase
{
public:
    FixedImageItem(const helper::Position &pos, const QString &path, int align, int valign,
                   int fitting, const helper::Scale &width, const helper::Scale &height)
        : ImageItem(path)
        , FixedItemBase(pos)
        , m_align(align)
        , m_valign(valign)
        , m_fitting(fitting)
        , m_width(width)
        , m_height(height)
    {
    }

    int align() const { return m_align; }
    int valign() const { return m_valign; }
    int fitting() const { return m_fitting; }
    helper::Scale width() const { return m_width; }
    helper::Scale height() const { return m_height; }

    bool render(PrintManager &manager) override;

private:
    // Plain codes, stored as given without a range check.
    int m_align;
    int m_valign;
    int m_fitting;
    helper::Scale m_width;
    helper::Scale m_height;
};

} // namespace fixed
} // namespace output
} // namespace print

#endif // PRINT_FIXEDIMAGEITEM_H
