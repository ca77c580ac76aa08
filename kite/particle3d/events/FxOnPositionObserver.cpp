#include "kite/particle3d/events/FxOnPositionObserver.h"

#include <new>

namespace kite {

namespace {

bool fxOnPositionHolds(int op, float value, float threshold)
{
    switch (op) {
    case FxOnPositionObserver::CO_GREATER_THAN:
        return value > threshold;
    case FxOnPositionObserver::CO_LESS_THAN:
        return value < threshold;
    case FxOnPositionObserver::CO_EQUALS:
        return value == threshold;
    }
    return false;
}

} // namespace

const Vec3 FxOnPositionObserver::DEFAULT_POSITION_THRESHOLD(0.f, 0.f, 0.f);

FxOnPositionObserver::FxOnPositionObserver()
    : _positionThreshold(DEFAULT_POSITION_THRESHOLD)
    , _comparePositionXSet(false)
    , _comparePositionYSet(false)
    , _comparePositionZSet(false)
    , _comparePositionX(CO_LESS_THAN)
    , _comparePositionY(CO_LESS_THAN)
    , _comparePositionZ(CO_LESS_THAN)
{
    _observerType = "OnPosition";
}

FxOnPositionObserver::~FxOnPositionObserver() {}

FxOnPositionObserver* FxOnPositionObserver::create()
{
    auto* observer = new (std::nothrow) FxOnPositionObserver();
    if (observer)
        observer->autorelease();
    return observer;
}

void FxOnPositionObserver::setPositionXThreshold(float threshold)
{
    _positionThreshold.x = threshold;
    _comparePositionXSet = true;
}

void FxOnPositionObserver::setPositionYThreshold(float threshold)
{
    _positionThreshold.y = threshold;
    _comparePositionYSet = true;
}

void FxOnPositionObserver::setPositionZThreshold(float threshold)
{
    _positionThreshold.z = threshold;
    _comparePositionZSet = true;
}

bool FxOnPositionObserver::observe(FxParticle3D* particle, float /*deltaTime*/)
{
    if (!particle)
        return false;
    const Vec3& p = particle->position;
    if (_comparePositionXSet
        && fxOnPositionHolds(_comparePositionX, p.x, _positionThreshold.x * _observerScale.x))
        return true;
    if (_comparePositionYSet
        && fxOnPositionHolds(_comparePositionY, p.y, _positionThreshold.y * _observerScale.y))
        return true;
    return _comparePositionZSet
           && fxOnPositionHolds(_comparePositionZ, p.z, _positionThreshold.z * _observerScale.z);
}

void FxOnPositionObserver::copyAttributesTo(FxObserver* observer)
{
    FxObserver::copyAttributesTo(observer);
    auto* position = static_cast<FxOnPositionObserver*>(observer);
    position->_positionThreshold = _positionThreshold;
    position->_comparePositionXSet = _comparePositionXSet;
    position->_comparePositionYSet = _comparePositionYSet;
    position->_comparePositionZSet = _comparePositionZSet;
    position->_comparePositionX = _comparePositionX;
    position->_comparePositionY = _comparePositionY;
    position->_comparePositionZ = _comparePositionZ;
}

} // namespace kite
