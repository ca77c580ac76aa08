#pragma once
// Sets or tints the particle's colour from a table of colours over the
// particle's life, blending linearly between neighbouring entries.

#include "kite/math/Vec4.h"
#include "kite/particle3d/core/FxAffector.h"

#include <map>

namespace kite {

class FxColorAffector : public FxAffector
{
public:
    typedef std::map<float, Vec4> ColorMap;

    enum ColorOperation
    {
        CAO_MULTIPLY = 0,
        CAO_SET = 1,
    };

    static FxColorAffector* create();

    // Replaces a colour stored under the same time.
    void addColor(float timeFraction, const Vec4& color);
    const ColorMap& getTimeAndColor() const { return _colorMap; }
    void clearColorMap() { _colorMap.clear(); }
    void setColorOperation(const ColorOperation& colorOperation) { _colorOperation = colorOperation; }
    ColorOperation getColorOperation() const { return _colorOperation; }

    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxColorAffector();
    ~FxColorAffector() override;

    ColorMap _colorMap;
    ColorOperation _colorOperation;
};

} // namespace kite
