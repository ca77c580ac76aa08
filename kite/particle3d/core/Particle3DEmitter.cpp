/*
 * Starts an emitter enabled and without a system; updating and emitting do nothing until a
 * subclass overrides them.
 */
#include "kite/particle3d/core/Particle3DEmitter.h"

namespace kite {

Particle3DEmitter::Particle3DEmitter()
    : _particleSystem(nullptr)
    , _enabled(true)
{}

Particle3DEmitter::~Particle3DEmitter() {}

void Particle3DEmitter::updateEmitter(Particle3D* /*particle*/, float /*deltaTime*/) {}

void Particle3DEmitter::emit(int /*count*/) {}

} // namespace kite
