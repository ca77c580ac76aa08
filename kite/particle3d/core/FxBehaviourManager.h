#pragma once
// Makes behaviours by their script type name; the one type is "Slave".

#include <string>

namespace kite {

class FxBehaviour;
class FxScriptTranslator;

class FxBehaviourManager
{
public:
    static FxBehaviourManager* Instance();

    // A new autoreleased behaviour, or null for an unknown name.
    FxBehaviour* createBehaviour(const std::string& type) const;
    // The translator of the type's own script properties, or null for a name
    // without one; the manager keeps it for the program's lifetime.
    FxScriptTranslator* getTranslator(const std::string& type) const;

private:
    FxBehaviourManager() = default;
};

} // namespace kite
