/*
 * Holds a picture that flows as one unsplittable block, sized from its fitting mode and drawn
 * centred in the rectangle the area gives it.
 */
#ifndef PRINT_FLOWIMAGEITEM_H
#define PRINT_FLOWIMAGEITEM_H

#include "script/print/flowitembase.h"
#include "script/print/imageitem.h"

namespace print {
namespace output {
namespace flow {

class FlowImageItem : public common::ImageItem, public FlowItemBase
{
public:
    FlowImageItem(int position, int fitting, const helper::Scale &width,
                  const helper::Scale &height, const QString &path);

    int fitting() const { return m_fitting; }
    helper::Scale height() const { return m_height; }

    bool flow(FlowArea &area, PageOutput &page, PrintManager &manager, bool continued) override;

private:
    int m_fitting;
    // Read for manual fitting alone; under FITTING_AUTO the height follows from the width and the
    // picture's own proportions.
    helper::Scale m_height;
};

FlowImageItem *newFlowImage(int position, int fitting, const helper::Scale &width,
                            const helper::Scale &height, const QString &path);

} // namespace flow
} // namespace output
} // namespace print

#endif // PRINT_FLOWIMAGEITEM_H
