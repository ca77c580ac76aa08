#pragma once
// kite::GLProgramStateCache: one shared program state per program. The
// states live here (one reference each) until destroyInstance; the program
// keys are not retained, each state retains its own program. Main thread
// only.

#include "kite/base/Map.h"

namespace kite {

class GLProgram;
class GLProgramState;

class GLProgramStateCache
{
public:
    // The cache, made on first call.
    static GLProgramStateCache* getInstance();
    // Destroys the cache, releasing every shared state.
    static void destroyInstance();

    // The shared state of `program`, made and initialised on first request;
    // null for a null program.
    GLProgramState* getGLProgramState(GLProgram* program);

private:
    GLProgramStateCache();
    ~GLProgramStateCache();

    Map<GLProgram*, GLProgramState*> _glProgramStates;

    static GLProgramStateCache* s_instance;
};

} // namespace kite
