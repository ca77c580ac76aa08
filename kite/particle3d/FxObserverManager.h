#pragma once
// Makes observers by their script type name.

#include <string>

namespace kite {

class FxObserver;

class FxObserverManager
{
public:
    static FxObserverManager* Instance();

    // A new autoreleased observer, or null for a name without an observer
    // class here.
    FxObserver* createObserver(const std::string& type) const;

private:
    FxObserverManager() = default;
};

} // namespace kite
