/*
 * Maps an emitter type name from a script to the object that reads that type's own properties.
 * FxEmitterTranslator::translate asks here before it creates the emitter, so a name missing from
 * the table drops the whole object. The translators add no fields and find their target through
 * the node they are given, so one of each serves all emitters.
 */
#include "kite/particle3d/emitters/FxEmitterManager.h"

// The translators of the emitter types' own properties, by type name.
#include "kite/particle3d/script/translators/emitters/FxCircleEmitterTranslator.h"
#include "kite/particle3d/script/translators/emitters/FxLineEmitterTranslator.h"
#include "kite/particle3d/script/translators/emitters/FxMeshSurfaceEmitterTranslator.h"
#include "kite/particle3d/script/translators/emitters/FxPointEmitterTranslator.h"
#include "kite/particle3d/script/translators/emitters/FxPositionEmitterTranslator.h"
#include "kite/particle3d/script/translators/emitters/FxSlaveEmitterTranslator.h"
#include "kite/particle3d/script/translators/emitters/FxSphereSurfaceEmitterTranslator.h"
#include "kite/particle3d/script/translators/emitters/KTFxBoxEmitterTranslator.h"

#include <utility>

namespace kite {

FxScriptTranslator* FxEmitterManager::getTranslator(const std::string& type)
{
    // Built on the first call and kept until the program ends; callers share these objects and
    // must not delete them.
    static KTFxBoxEmitterTranslator box;
    static FxCircleEmitterTranslator circle;
    static FxLineEmitterTranslator line;
    static FxMeshSurfaceEmitterTranslator meshSurface;
    static FxPointEmitterTranslator point;
    static FxPositionEmitterTranslator position;
    static FxSlaveEmitterTranslator slave;
    static FxSphereSurfaceEmitterTranslator sphereSurface;
    static const std::pair<const char*, FxScriptTranslator*> translators[] = {
        {"Box", &box},
        {"Circle", &circle},
        {"Line", &line},
        {"MeshSurface", &meshSurface},
        {"Point", &point},
        {"Position", &position},
        {"Slave", &slave},
        {"SphereSurface", &sphereSurface},
    };
    // The match is exact, so "box" does not find "Box".
    for (const auto& row : translators)
        if (type == row.first)
            return row.second;
    return nullptr;
}

} // namespace kite
