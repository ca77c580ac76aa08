#pragma once
// Runs a named affector on the observed particle, enabled or not; the
// affector is searched in the system, then in the sibling techniques, at
// every event.

#include "kite/particle3d/events/FxEventHandler.h"

#include <string>

namespace kite {

// What a script sets on a do-affector handler, copied whole to its copies.
struct FxDoAffectorEventHandlerAttributes
{
    std::string _affectorName;
    bool _prePost = false;
};

class FxDoAffectorEventHandler : public FxEventHandler, protected FxDoAffectorEventHandlerAttributes
{
public:
    static FxDoAffectorEventHandler* create();

    void handle(FxSystemContext* particleSystem, FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxEventHandler* eventHandler) override;

    void setAffectorName(const std::string& name) { _affectorName = name; }
    const std::string& getAffectorName() const { return _affectorName; }
    // Also run the affector's pre- and post-update around the particle.
    void setPrePost(bool prePost) { _prePost = prePost; }
    bool getPrePost() const { return _prePost; }

protected:
    FxDoAffectorEventHandler();
    ~FxDoAffectorEventHandler() override;
};

} // namespace kite
