/*
 * Switches a node's tracking by the trail on and off as the visible flag changes.
 */
#include "kite/particle3d/renders/FxRibbonTrailVisualData.h"

#include "kite/particle3d/renders/FxRibbonTrail.h"

namespace kite {

FxRibbonTrailVisualData::FxRibbonTrailVisualData(Node* node, FxRibbonTrail* trail, size_t index)
    : _node(node)
    , _visible(false)
    , _trail(trail)
    , _index(index)
{
}

FxRibbonTrailVisualData::~FxRibbonTrailVisualData() {}

void FxRibbonTrailVisualData::setVisible(bool visible)
{
    // Repeated calls stop here, since each addNode would take another free chain.
    if (visible == _visible)
        return;
    if (visible)
        _trail->addNode(_node);
    else
        _trail->removeNode(_node);
    _visible = visible;
}

} // namespace kite
