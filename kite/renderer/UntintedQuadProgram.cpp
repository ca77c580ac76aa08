/*
 * Swaps a run's program for a cheaper one without vertex colour when the result would be the same.
 * bindFor picks the sprite or label variant by comparing the run's program with the built-in ones,
 * checks the colours, builds the variant on first need, binds it and sends its uniforms. The
 * caller then draws and calls restore, which relies on the program name that bindFor saved. Each
 * variant is kept between runs, together with the identity of the program it was made for.
 */
#include "kite/renderer/UntintedQuadProgram.h"

#include <cstring>

#include "kite/math/Mat4.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/ktGLStateCache.h"
#include "kite/renderer/ktShaders.h"

namespace kite {

UntintedQuadProgram::~UntintedQuadProgram()
{
    for (Variant* variant : {&_sprite, &_label}) {
        if (variant->program)
            variant->program->release();
    }
}

bool UntintedQuadProgram::isUntinted(const V3F_C4B_T2F* vertices, int count)
{
    for (int i = 0; i < count; ++i) {
        const Color4B& c = vertices[i].colors;
        // The AND of the four channels is 255 only if each of them is 255: 255, 255, 254, 255
        // gives 254 and ends the scan at this vertex.
        if ((c.r & c.g & c.b & c.a) != 255)
            return false;
    }
    return true;
}

GLProgram* UntintedQuadProgram::program(Variant& variant, const GLProgram* runProgram, const char* vertexSource,
                                        const char* fragmentSource)
{
    // The pointer alone does not reveal a rebuild, since the same object can be linked again; the
    // link count and the GL name are compared as well.
    const bool stale = variant.madeFor != runProgram || variant.madeForLinkCount != runProgram->getLinkCount()
        || variant.madeForName != runProgram->getProgram();
    if (!stale)
        return variant.program; // null when building it failed: not tried every frame
    if (variant.program) {
        // The run's program was rebuilt, so the old context (and with it
        // this program's GL objects) is gone: forget them, do not delete.
        variant.program->reset();
        variant.program->release();
        variant.program = nullptr;
    }
    // Recorded before the build, so a failed attempt also counts as made for this program and is
    // not repeated until the run's program changes.
    variant.madeFor = runProgram;
    variant.madeForLinkCount = runProgram->getLinkCount();
    variant.madeForName = runProgram->getProgram();
    auto* made = new GLProgram();
    if (made->build(vertexSource, fragmentSource))
        variant.program = made;
    else
        made->release();
    // A uniform location belongs to one linked program, so it is looked up again with each new
    // label variant; -1 marks a failed build.
    if (&variant == &_label)
        _labelColorLocation = variant.program ? variant.program->getUniformLocation("u_textColor") : -1;
    return variant.program;
}

bool UntintedQuadProgram::bindFor(const GLProgram* runProgram, const V3F_C4B_T2F* vertices, int count,
                                  bool knownUntinted, const Vec4* textColor)
{
    if (!runProgram || count <= 0 || runProgram->getProgram() == 0)
        return false;
    GLProgramCache* cache = GLProgramCache::getInstance();
    const bool sprite
        = !textColor && runProgram == cache->getBuiltInGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    const bool label = !sprite && textColor
        && runProgram == cache->getBuiltInGLProgram(GLProgram::SHADER_NAME_LABEL_NORMAL);
    if (!sprite && !label)
        return false;
    // The scan of the vertices comes after the cheap program checks, so runs with other programs
    // never pay for it.
    if (!knownUntinted && !isUntinted(vertices, count))
        return false;
    GLProgram* withoutColour = sprite
        ? program(_sprite, runProgram, ktPositionTextureColor_noMVP_vert, ktPositionTexture_frag)
        : program(_label, runProgram, ktLabel_vert, ktLabelNormalUntinted_frag);
    // Without a text colour location the label would be drawn in the wrong colour, so the run is
    // left to its own program.
    if (!withoutColour || (label && _labelColorLocation < 0))
        return false;
    // Saved only once the takeover is certain. restore reads it, so it may be called only after
    // bindFor has returned true.
    _runProgramName = runProgram->getProgram();
    withoutColour->use();
    if (sprite) {
        withoutColour->setUniformsForBuiltins();
    } else {
        // As the label program is applied: vertices already in view space.
        withoutColour->setUniformsForBuiltins(Mat4::IDENTITY);
        withoutColour->setUniformLocationWith4f(_labelColorLocation, textColor->x, textColor->y, textColor->z,
                                                textColor->w);
    }
    return true;
}

void UntintedQuadProgram::restore()
{
    GL::useProgram(_runProgramName);
}

} // namespace kite
