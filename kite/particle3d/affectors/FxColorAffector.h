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
    const ColorMap& getTimeAndColor() const { return _attributes.colorMap; }
    void clearColorMap() { _attributes.colorMap.clear(); }
    void setColorOperation(const ColorOperation& colorOperation) { _attributes.colorOperation = colorOperation; }
    ColorOperation getColorOperation() const { return _attributes.colorOperation; }

    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxColorAffector();
    ~FxColorAffector() override;

    // What a script sets on a colour affector, copied whole to its copies. A
    // member rather than a base: it needs the affector's own types.
    struct Attributes
    {
        ColorMap colorMap;
        ColorOperation colorOperation = CAO_SET;
    };
    Attributes _attributes;
};

} // namespace kite
