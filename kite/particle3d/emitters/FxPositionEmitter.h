#pragma once
// Emits from a list of positions relative to the technique: at random ones,
// or each in list order once after every start. An empty list emits nothing.

#include "kite/particle3d/core/FxEmitter.h"

#include <cstdint>
#include <vector>

namespace kite {

// What a script sets on a position emitter, copied whole to its copies.
struct FxPositionEmitterAttributes
{
    std::vector<Vec3> _positionList;
    bool _randomized = true;
};

class FxPositionEmitter : public FxEmitter, protected FxPositionEmitterAttributes
{
public:
    static FxPositionEmitter* create();

    void notifyStart() override;
    unsigned short calculateRequestedParticles(float timeElapsed) override;
    FxEmitter* clone() override;
    void copyAttributesTo(FxEmitter* emitter) override;
    void initParticlePosition(FxParticle3D* particle) override;

    void addPosition(const Vec3& position) { _positionList.push_back(position); }
    const std::vector<Vec3>& getPositions() const { return _positionList; }
    void removeAllPositions() { _positionList.clear(); }
    void setRandomized(bool randomized) { _randomized = randomized; }
    bool isRandomized() const { return _randomized; }

protected:
    FxPositionEmitter();
    ~FxPositionEmitter() override;

    uint64_t _index;
};

} // namespace kite
