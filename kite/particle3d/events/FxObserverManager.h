#pragma once
// Makes observers by their script type name.

#include <string>

namespace kite {

class FxObserver;
class FxScriptTranslator;

class FxObserverManager
{
public:
    static FxObserverManager* Instance();

    // A new autoreleased observer, or null for a name without an observer
    // class here.
    FxObserver* createObserver(const std::string& type) const;
    // The translator of the type's own script properties, or null for a name
    // without one; the manager keeps it for the program's lifetime.
    FxScriptTranslator* getTranslator(const std::string& type) const;

private:
    FxObserverManager() = default;
};

} // namespace kite
