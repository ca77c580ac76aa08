#pragma once
// Makes behaviours by their script type name; the one type is "Slave".

#include <string>

namespace kite {

class FxBehaviour;

class FxBehaviourManager
{
public:
    static FxBehaviourManager* Instance();

    // A new autoreleased behaviour, or null for an unknown name.
    FxBehaviour* createBehaviour(const std::string& type) const;

private:
    FxBehaviourManager() = default;
};

} // namespace kite
