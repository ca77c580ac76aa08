#pragma once
// Makes affectors by their script type name.

#include <string>

namespace kite {

class FxAffector;
class FxScriptTranslator;

class FxAffectorManager
{
public:
    static FxAffectorManager* Instance();

    // A new autoreleased affector of the type, or null for a name without
    // an affector class here.
    FxAffector* createAffector(const std::string& type) const;
    // The translator of the type's own script properties, or null for a name
    // without one; the manager keeps it for the program's lifetime.
    FxScriptTranslator* getTranslator(const std::string& type) const;

private:
    FxAffectorManager() = default;
};

} // namespace kite
