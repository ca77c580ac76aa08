#pragma once
// Makes event handlers by their script type name.

#include <string>

namespace kite {

class FxEventHandler;
class FxScriptTranslator;

class FxEventHandlerManager
{
public:
    static FxEventHandlerManager* Instance();

    // A new autoreleased handler, or null for a name without a handler
    // class here. Its type name is left for the caller to set.
    FxEventHandler* createEventHandler(const std::string& type) const;
    // The translator of the type's own script properties, or null for a name
    // without one; the manager keeps it for the program's lifetime.
    FxScriptTranslator* getTranslator(const std::string& type) const;

private:
    FxEventHandlerManager() = default;
};

} // namespace kite
