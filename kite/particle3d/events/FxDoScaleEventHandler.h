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

    void setScaleType(const ScaleType& scaleType) { _scaleType = scaleType; }
    ScaleType getScaleType() const { return _scaleType; }
    void setScaleFraction(float scaleFraction) { _scaleFraction = scaleFraction; }
    float getScaleFraction() const { return _scaleFraction; }

    void handle(FxSystemContext* particleSystem, FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxEventHandler* eventHandler) override;

protected:
    FxDoScaleEventHandler();
    ~FxDoScaleEventHandler() override;

    float _scaleFraction;
    ScaleType _scaleType;
};

} // namespace kite
