#pragma once
// Scales the observed particle's remaining time to live or its speed by a
// fraction per second.

#include "kite/particle3d/events/FxEventHandler.h"

namespace kite {

class FxDoScaleEventHandler : public FxEventHandler
{
public:
    enum ScaleType
    {
        ST_TIME_TO_LIVE = 0,
        ST_VELOCITY = 1,
    };

    static FxDoScaleEventHandler* create();

    void setScaleType(const ScaleType& scaleType) { _attributes.scaleType = scaleType; }
    ScaleType getScaleType() const { return _attributes.scaleType; }
    void setScaleFraction(float scaleFraction) { _attributes.scaleFraction = scaleFraction; }
    float getScaleFraction() const { return _attributes.scaleFraction; }

    void handle(FxSystemContext* particleSystem, FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxEventHandler* eventHandler) override;

protected:
    FxDoScaleEventHandler();
    ~FxDoScaleEventHandler() override;

    // What a script sets on the handler, copied whole to its copies. A member
    // rather than a base: it needs the handler's own ScaleType.
    struct Attributes
    {
        float scaleFraction = 0.2f;
        ScaleType scaleType = ST_TIME_TO_LIVE;
    };
    Attributes _attributes;
};

} // namespace kite
