/*
 * Gives filters their common life cycle: attaching to a sprite obtains a program, wraps it in a
 * program state, and writes the uniforms. Subclasses steer this through shaderName, loadShader and
 * setUniforms.
 */
#include "app/filters/Filter.h"

#include "kite/base/Log.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"

namespace kite::extension {

Filter::Filter()
    : shaderName(nullptr)
    , programState(nullptr)
{}

Filter::~Filter()
{
    // Balances the retain in initProgram.
    if (programState)
        programState->release();
}

void Filter::initSprite(FilteredSprite*)
{
    // The program state must exist before setUniforms, which writes into it.
    initProgram();
    setUniforms(nullptr);
}

void Filter::draw() {}

kite::GLProgram* Filter::loadShader()
{
    return nullptr;
}

void Filter::setAttributes(kite::GLProgram*) {}

void Filter::setUniforms(kite::GLProgram*) {}

void Filter::initProgram()
{
    if (programState)
        return;
    auto* cache = kite::GLProgramCache::getInstance();
    // A filter without a name skips the cache and builds a program of its own.
    kite::GLProgram* program = shaderName ? cache->getGLProgram(shaderName) : nullptr;
    if (!program) {
        program = loadShader();
        if (!program)
            return;
        if (shaderName)
            cache->addGLProgram(program, shaderName);
    }
    programState = kite::GLProgramState::getOrCreateWithGLProgram(program);
    // The filter keeps the state beyond this call, so it takes its own reference.
    if (programState)
        programState->retain();
}

kite::GLProgram* Filter::getProgram()
{
    return programState ? programState->getGLProgram() : nullptr;
}

kite::GLProgramState* Filter::getGLProgramState()
{
    return programState;
}

kite::GLProgram* Filter::buildProgram(const char* vertSource, const char* fragSource)
{
    auto* program = new kite::GLProgram();
    if (!program->initWithByteArrays(vertSource, fragSource)) {
        // The logs belong to the program, so they are read before it is deleted.
        kite::log("filter shader does not compile: %s%s", program->getVertexShaderLog().c_str(),
                  program->getFragmentShaderLog().c_str());
        delete program;
        return nullptr;
    }
    if (!program->link()) {
        kite::log("filter program does not link");
        delete program;
        return nullptr;
    }
    program->updateUniforms();
    // The caller gets no reference of its own and must retain or cache the program to keep it.
    program->autorelease();
    return program;
}

} // namespace kite::extension
