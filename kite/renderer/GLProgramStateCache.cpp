/*
 * Hands out one shared state per program: getGLProgramState returns the state stored under the
 * program's address, or first makes and stores one. Later calls for that program give the same
 * object, so a value set through it is seen by all who share it.
 */
#include "kite/renderer/GLProgramStateCache.h"

#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"

namespace kite {

GLProgramStateCache* GLProgramStateCache::s_instance = nullptr;

GLProgramStateCache::GLProgramStateCache() = default;

GLProgramStateCache::~GLProgramStateCache() = default;

GLProgramStateCache* GLProgramStateCache::getInstance()
{
    if (!s_instance)
        s_instance = new GLProgramStateCache();
    return s_instance;
}

void GLProgramStateCache::destroyInstance()
{
    // Forget the instance first: a state's destruction must not find a
    // half-destroyed cache.
    GLProgramStateCache* cache = s_instance;
    s_instance = nullptr;
    delete cache;
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program)
{
    if (!program)
        return nullptr;

    GLProgramState* state = _glProgramStates.at(program);
    if (state)
        return state;

    state = new GLProgramState();
    // A failed init gives up the creation reference before anything is stored.
    if (!state->init(program)) {
        state->release();
        return nullptr;
    }
    _glProgramStates.insert(program, state);
    // The map holds the only reference.
    state->release();
    return state;
}

} // namespace kite
