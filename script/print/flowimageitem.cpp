#include "script/print/flowimageitem.h"

#include "script/print/backendinterface.h"
#include "script/print/flowarea.h"
#include "script/print/pageoutput.h"
#include "script/print/printadapter.h"
#include "script/print/printmanager.h"

#include <algorithm>

namespace print {
namespace output {
namespace flow {

FlowImageItem::FlowImageItem(int position, int fitting, const helper::Scale &width,
                             const helper::Scale &height, const QString &path)
    : ImageItem(path)
    , FlowItemBase(position, width)
    , m_fitting(fitting)
    , m_height(height)
{
}

bool FlowImageItem::flow(FlowArea &area, PageOutput &page, PrintManager &manager, bool continued)
{
    helper::Scale pixelWidth, pixelHeight;
    if (!manager.adapter().backend().imageSize(manager, *this, pixelWidth, pixelHeight)) {
        setFailed();
        return false;
    }

    int w = 0;
    int h = 0;
    if (m_fitting == FITTING_AUTO) {
        if (width().value() != 0) {
            w = manager.toUnitRelative(width(), area.width());
            if (pixelWidth.value() > 0)
                h = static_cast<int>(static_cast<long long>(w) * pixelHeight.value()
                                     / pixelWidth.value());
        } else {
            w = pixelWidth.value();
            h = pixelHeight.value();
        }
    } else {
        // A manual image takes the size it was given: its width against the
        // area's width and its height against the area's height.
        w = manager.toUnitRelative(width(), area.width());
        h = manager.toUnitRelative(m_height,
                                   helper::Scale(area.rect().unit(), area.rect().height()));
    }

    helper::Position r;
    const bool placed = area.place(position(), w, h, r);
    if (!placed && !continued)
        return false;
    if (continued && r.bottom() > area.rect().bottom())
        r.setBottom(area.rect().bottom());
    area.occupy(r);
    if (m_fitting != FITTING_AUTO) {
        // A manual image is drawn at its own size around the middle of its
        // block; where the block was clamped to the area or cut at its bottom,
        // the image would reach over its neighbours and out of the area.
        w = std::min(w, r.width());
        h = std::min(h, r.height());
    }
    if (fromFile()) {
        page.createFileImage(r, path(), ALIGN_CENTER, VALIGN_MIDDLE, m_fitting,
                             helper::Scale(manager.unit(), w), helper::Scale(manager.unit(), h));
    }
    return true;
}

FlowImageItem *newFlowImage(int position, int fitting, const helper::Scale &width,
                            const helper::Scale &height, const QString &path)
{
    return new FlowImageItem(position, fitting, width, height, path);
}

} // namespace flow
} // namespace output
} // namespace print
