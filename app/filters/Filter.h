#pragma once
// A shader filter: one GL program, found or registered in the program cache
// under the filter's shader name, and the uniform values that parameterise
// it. Filters of one kind share the program and its one program state.

#include "kite/base/Ref.h"

namespace kite {
class GLProgram;
class GLProgramState;
} // namespace kite

namespace kite::extension {

class FilteredSprite;

class Filter : public kite::Ref
{
public:
    Filter();
    ~Filter() override;

    // Called by a filtered sprite when the filter is attached to it: builds
    // the program if needed and writes the uniforms.
    virtual void initSprite(FilteredSprite* sprite);
    virtual void draw();
    // A new program from the filter's sources, or null.
    virtual kite::GLProgram* loadShader();
    virtual void setAttributes(kite::GLProgram* program);
    // Writes the parameters into the program state's uniforms.
    virtual void setUniforms(kite::GLProgram* program);

    // Makes sure the program state exists; a program that cannot be built
    // leaves the filter without one, and the next call tries again.
    void initProgram();
    kite::GLProgram* getProgram();
    kite::GLProgramState* getGLProgramState();

    // Compiles and links a program from two sources; on failure logs the GL
    // log and gives null.
    static kite::GLProgram* buildProgram(const char* vertSource, const char* fragSource);

protected:
    const char* shaderName;
    kite::GLProgramState* programState;
};

} // namespace kite::extension
