#include "kite/renderer/UntintedQuadProgram.h"

#include <cstring>

#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/ktGLStateCache.h"
#include "kite/renderer/ktShaders.h"

namespace kite {

UntintedQuadProgram::~UntintedQuadProgram()
{
    if (_program)
        _program->release();
}

bool UntintedQuadProgram::isUntinted(const V3F_C4B_T2F* vertices, int count)
{
    for (int i = 0; i < count; ++i) {
        const Color4B& c = vertices[i].colors;
        if ((c.r & c.g & c.b & c.a) != 255)
            return false;
    }
    return true;
}

GLProgram* UntintedQuadProgram::program(const GLProgram* spriteProgram)
{
    const bool stale = _madeFor != spriteProgram || _madeForLinkCount != spriteProgram->getLinkCount()
        || _madeForName != spriteProgram->getProgram();
    if (!stale)
        return _program; // null when building it failed: not tried every frame
    if (_program) {
        // The sprite program was rebuilt, so the old context (and with it
        // this program's GL objects) is gone: forget them, do not delete.
        _program->reset();
        _program->release();
        _program = nullptr;
    }
    _madeFor = spriteProgram;
    _madeForLinkCount = spriteProgram->getLinkCount();
    _madeForName = spriteProgram->getProgram();
    auto* made = new GLProgram();
    if (made->build(ktPositionTextureColor_noMVP_vert, ktPositionTexture_frag))
        _program = made;
    else
        made->release();
    return _program;
}

bool UntintedQuadProgram::bindFor(const GLProgram* spriteProgram, const V3F_C4B_T2F* vertices, int count,
                                  bool knownUntinted)
{
    if (!spriteProgram || count <= 0 || spriteProgram->getProgram() == 0)
        return false;
    GLProgramCache* cache = GLProgramCache::getInstance();
    if (spriteProgram != cache->getBuiltInGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP))
        return false;
    if (!knownUntinted && !isUntinted(vertices, count))
        return false;
    GLProgram* textureOnly = program(spriteProgram);
    if (!textureOnly)
        return false;
    _spriteProgramName = spriteProgram->getProgram();
    textureOnly->use();
    textureOnly->setUniformsForBuiltins();
    return true;
}

void UntintedQuadProgram::restore()
{
    GL::useProgram(_spriteProgramName);
}

} // namespace kite
