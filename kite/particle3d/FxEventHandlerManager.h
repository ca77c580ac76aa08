#pragma once
// Makes event handlers by their script type name.

#include <string>

namespace kite {

class FxEventHandler;

class FxEventHandlerManager
{
public:
    static FxEventHandlerManager* Instance();

    // A new autoreleased handler, or null for a name without a handler
    // class here. Its type name is left for the caller to set.
    FxEventHandler* createEventHandler(const std::string& type) const;

private:
    FxEventHandlerManager() = default;
};

} // namespace kite
