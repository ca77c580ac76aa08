/*
 * Shows or hides a beam by rewriting the element widths in its borrowed chain, and starts the
 * beam's offsets at zero.
 */
#include "kite/particle3d/renders/FxParticle3DBeamVisualData.h"

#include "kite/particle3d/renders/FxBillboardChain.h"

namespace kite {

FxParticle3DBeamVisualData::FxParticle3DBeamVisualData(size_t index, FxBillboardChain* billboardChain)
    : chainIndex(index)
    , timeToNextUpdate(0.f)
    , chain(billboardChain)
{
    for (size_t i = 0; i < MAX_SEGMENTS; ++i)
        currentOffsets[i] = targetOffsets[i] = Vec3(0.f, 0.f, 0.f);
}

FxParticle3DBeamVisualData::~FxParticle3DBeamVisualData() {}

void FxParticle3DBeamVisualData::setVisible(bool visible, float width)
{
    if (!chain)
        return;
    const size_t count = chain->getNumChainElements(chainIndex);
    // Hiding writes width 0 but keeps the elements. The old widths are lost, so the caller has to
    // pass the width again to show the beam.
    for (size_t i = 0; i < count; ++i) {
        FxBillboardChain::Element element = chain->getChainElement(chainIndex, i);
        element.width = visible ? width : 0.f;
        chain->updateChainElement(chainIndex, i, element);
    }
}

} // namespace kite
