/*
 * Maps a script type name to a new emitter through one constant table, which createEmitter scans
 * from the top. Each row pairs a name with a factory of one common signature, so a further type
 * needs only its include and a row.
 */
#include "kite/particle3d/emitters/FxEmitterManager.h"

#include "kite/particle3d/emitters/FxCircleEmitter.h"
#include "kite/particle3d/emitters/FxLineEmitter.h"
#include "kite/particle3d/emitters/FxMeshSurfaceEmitter.h"
#include "kite/particle3d/emitters/FxPointEmitter.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/emitters/FxSlaveEmitter.h"
#include "kite/particle3d/emitters/FxSphereSurfaceEmitter.h"
#include "kite/particle3d/emitters/KTFxBoxEmitter.h"

namespace kite {

namespace {

struct FxEmitterManagerRow
{
    const char* type;
    FxEmitter* (*create)();
};

// Each T::create returns its own pointer type, so its address would not fit the table's single
// function type; this wrapper converts the result to the base pointer.
template <typename T>
FxEmitter* fxEmitterManagerMake()
{
    return T::create();
}

const FxEmitterManagerRow kFxEmitterManagerRows[] = {
    {"Box", &fxEmitterManagerMake<KTFxBoxEmitter>},
    {"Circle", &fxEmitterManagerMake<FxCircleEmitter>},
    {"Line", &fxEmitterManagerMake<FxLineEmitter>},
    {"MeshSurface", &fxEmitterManagerMake<FxMeshSurfaceEmitter>},
    {"Point", &fxEmitterManagerMake<FxPointEmitter>},
    {"Position", &fxEmitterManagerMake<FxPositionEmitter>},
    {"Slave", &fxEmitterManagerMake<FxSlaveEmitter>},
    {"SphereSurface", &fxEmitterManagerMake<FxSphereSurfaceEmitter>},
};

} // namespace

// A function-local static: built once even when first asked from two
// threads, destroyed at exit.
FxEmitterManager* FxEmitterManager::Instance()
{
    static FxEmitterManager manager;
    return &manager;
}

// The comparison is case-sensitive, so "box" finds no row. A matched row can still give null when
// the emitter's own create does.
FxEmitter* FxEmitterManager::createEmitter(const std::string& type) const
{
    for (const FxEmitterManagerRow& row : kFxEmitterManagerRows)
        if (type == row.type)
            return row.create();
    return nullptr;
}

} // namespace kite
