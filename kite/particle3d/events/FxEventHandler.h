#pragma once
// Base of what an observer runs when its condition holds.

#include "kite/base/Ref.h"
#include "kite/math/Vec3.h"

#include <string>

namespace kite {

class FxObserver;
class FxParticle3D;
class FxSystemContext;

// What every event handler copies whole to its copies.
struct FxEventHandlerAttributes
{
    std::string _name;
    Vec3 _eventHandlerScale {1.f, 1.f, 1.f};
};

class FxEventHandler : public Ref, protected FxEventHandlerAttributes
{
public:
    ~FxEventHandler() override;

    virtual void notifyRescaled(const Vec3& scale);
    // The particle is null for observers of the whole system.
    virtual void handle(FxSystemContext* particleSystem, FxParticle3D* particle, float deltaTime) = 0;
    virtual void copyAttributesTo(FxEventHandler* eventHandler);

    FxObserver* getParentObserver() const { return _parentObserver; }
    void setParentObserver(FxObserver* observer) { _parentObserver = observer; }
    const std::string& getEventHandlerType() const { return _eventHandlerType; }
    void setEventHandlerType(const std::string& type) { _eventHandlerType = type; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    const Vec3& getEventHandlerScale() const { return _eventHandlerScale; }

protected:
    FxEventHandler();

    // Not a reference: the observer holds the handler.
    FxObserver* _parentObserver;
    std::string _eventHandlerType;
};

} // namespace kite
