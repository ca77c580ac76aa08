#pragma once
// The checks of the generated 3D particle system bindings
// (extension.bindings) and the liveness of the particle pool and particle
// boxes that getParticlePool and getActiveDataList hand out. A pool is a
// member of its system and a particle a record of the pool: neither is
// reference counted, so their boxes are never emptied. Each box remembers
// the box of the system it came from (emptied when the system is
// destroyed); a box counts only while that system lives and, for a particle,
// while the particle is active in the system's pool.

#include "kite/particle3d/ParticleSystem3D.h"

struct lua_State;

namespace kite {

class FxParticleSystem3D;

namespace lua {

// removeAffector takes the index of an affector of the list: a whole number
// from 0 to the count less one.
bool particleSystemHasAffector(const ParticleSystem3D* system, double index);
// copyAttributesTo empties its target first: the system itself is refused.
bool isOtherParticleSystem(const FxParticleSystem3D* system, const FxParticleSystem3D* target);

// Records that the box at boxIndex came from the system whose box is at
// systemIndex.
void rememberParticleOwner(lua_State* L, int boxIndex, int systemIndex);
// The live system the box at boxIndex came from, or null.
ParticleSystem3D* particleOwnerOf(lua_State* L, int boxIndex);

// The receiver's box (index 1) holds pool, the pool of a live system.
bool isLiveParticlePool(lua_State* L, const ParticlePool* pool);
// The receiver's box (index 1) holds particle, active in the pool of a live
// system.
bool isLiveParticle(lua_State* L, const Particle3D* particle);

} // namespace lua
} // namespace kite
