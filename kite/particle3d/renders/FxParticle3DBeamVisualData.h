#pragma once
// What one particle of a beam render borrows: its chain of the render's
// billboard chain and the intermediate points of its beam (where they are
// and where they move to), relative to the system's position.

#include "kite/base/Ref.h"
#include "kite/math/Vec3.h"

#include <cstddef>

namespace kite {

class FxBillboardChain;

class FxParticle3DBeamVisualData : public Ref
{
public:
    static constexpr size_t MAX_SEGMENTS = 100;

    // The chain is the render's, not owned.
    FxParticle3DBeamVisualData(size_t index, FxBillboardChain* billboardChain);
    ~FxParticle3DBeamVisualData() override;

    // Every element of the chain takes the width, or 0 when hidden.
    void setVisible(bool visible, float width);

    size_t chainIndex;
    Vec3 currentOffsets[MAX_SEGMENTS];
    Vec3 targetOffsets[MAX_SEGMENTS];
    float timeToNextUpdate;
    FxBillboardChain* chain;
};

} // namespace kite
