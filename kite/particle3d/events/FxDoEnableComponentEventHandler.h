#pragma once
// Switches a named emitter, affector, observer or technique on or off; the
// component is searched in the observer's technique, then in its sibling
// techniques.

#include "kite/particle3d/events/FxEventHandler.h"

#include <string>

namespace kite {

// What a script sets on an enable-component handler, copied whole to its
// copies.
struct FxDoEnableComponentEventHandlerAttributes
{
    std::string _componentName;
    int _componentType = 0;
    bool _enabled = true;
};

class FxDoEnableComponentEventHandler : public FxEventHandler, protected FxDoEnableComponentEventHandlerAttributes
{
public:
    enum ComponentType
    {
        CT_TECHNIQUE = 2,
        CT_EMITTER = 3,
        CT_AFFECTOR = 4,
        CT_OBSERVER = 5,
    };

    static FxDoEnableComponentEventHandler* create();

    void setComponentName(const std::string& name) { _componentName = name; }
    const std::string& getComponentName() const { return _componentName; }
    void setComponentType(int componentType) { _componentType = componentType; }
    int getComponentType() const { return _componentType; }
    void setComponentEnabled(bool enabled) { _enabled = enabled; }
    bool isComponentEnabled() const { return _enabled; }

    void handle(FxSystemContext* particleSystem, FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxEventHandler* eventHandler) override;

protected:
    FxDoEnableComponentEventHandler();
    ~FxDoEnableComponentEventHandler() override;
};

} // namespace kite
