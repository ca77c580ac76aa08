#pragma once
// Makes emitters by their script type name and holds the translator of each
// type's own properties. The eight names, compared exactly: "Box", "Circle",
// "Line", "MeshSurface", "Point", "Position", "Slave", "SphereSurface".

#include <string>

namespace kite {

class FxEmitter;
class FxScriptTranslator;

class FxEmitterManager
{
public:
    static FxEmitterManager* Instance();

    FxEmitterManager(const FxEmitterManager&) = delete;
    FxEmitterManager& operator=(const FxEmitterManager&) = delete;

    // The translator of the type's own script properties, or null for any
    // other name; the manager keeps it for the program's lifetime.
    FxScriptTranslator* getTranslator(const std::string& type);
    // A new autoreleased emitter of the type with its defaults, or null for
    // any other name.
    FxEmitter* createEmitter(const std::string& type) const;

private:
    FxEmitterManager() = default;
};

} // namespace kite
