/*
 * Shadows part of the GL state in file-level variables so that repeated requests cost a comparison
 * instead of a driver call. The setters compare with the shadow, update it and then call GL; the
 * delete functions always call GL and drop the names they remove. The forget functions and
 * invalidateStateCache only reset the shadow, and have to run after GL calls made elsewhere, or a
 * later request could be skipped by mistake. All of it describes a single context and has no
 * locking.
 */
#include "kite/renderer/ktGLStateCache.h"

#include "kite/base/Configuration.h"
#include "kite/renderer/RendererContext.h"
#include "kite/renderer/GLCalls.h"

namespace kite {
namespace GL {

namespace {

// The cached state of the one GL context. -1 (or 0 for the attribute mask
// and the vertex array) means "unknown": the next request reaches the GL.
GLint s_currentProgram = -1;
GLint s_blendSource = -1;
GLint s_blendDestination = -1;
// Not a valid unit enum, so the first activateUnit always calls GL; forgetTextureBinding tests for
// the same value.
GLenum s_activeTextureUnit = static_cast<GLenum>(-1);
GLint s_boundTextures[MAX_TEXTURE_UNITS] = {
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
};
uint32_t s_enabledAttributes = 0;
GLuint s_boundVertexArray = 0;

constexpr int kMaxVertexAttribs = 16;

// With (GL_ONE, GL_ZERO) the result is the source colour unchanged, so blending can be switched
// off altogether. The blend function in GL then keeps its older pair, which does no harm because
// any other pair sets it again.
void setBlending(GLenum sfactor, GLenum dfactor)
{
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        ktGL.disable(GL_BLEND);
    } else {
        ktGL.enable(GL_BLEND);
        ktGL.blendFunc(sfactor, dfactor);
    }
}

// glBindTexture acts on the active unit, so this has to run before each bind. Unit 3 becomes
// GL_TEXTURE0 + 3.
void activateUnit(GLuint textureUnit)
{
    const GLenum unit = GL_TEXTURE0 + textureUnit;
    if (s_activeTextureUnit != unit) {
        s_activeTextureUnit = unit;
        ktGL.activeTexture(unit);
    }
}

} // namespace

void invalidateStateCache()
{
    RendererContext::current()->getMatrixStacks().resetMatrixStack();
    s_enabledAttributes = 0;
    s_currentProgram = -1;
    s_blendSource = -1;
    s_blendDestination = -1;
    for (GLint& texture : s_boundTextures)
        texture = -1;
    s_boundVertexArray = 0;
}

void useProgram(GLuint program)
{
    if (static_cast<GLint>(program) != s_currentProgram) {
        s_currentProgram = static_cast<GLint>(program);
        ktGL.useProgram(program);
    }
}

void deleteProgram(GLuint program)
{
    // GL may hand out a deleted name again; if it were still remembered, useProgram would skip the
    // call for a new program with that name.
    if (static_cast<GLint>(program) == s_currentProgram)
        s_currentProgram = -1;
    ktGL.deleteProgram(program);
}

void blendFunc(GLenum sfactor, GLenum dfactor)
{
    // Both factors have to match for the call to be skipped, as GL sets them as a pair.
    if (static_cast<GLint>(sfactor) != s_blendSource || static_cast<GLint>(dfactor) != s_blendDestination) {
        s_blendSource = static_cast<GLint>(sfactor);
        s_blendDestination = static_cast<GLint>(dfactor);
        setBlending(sfactor, dfactor);
    }
}

void bindTexture2D(GLuint textureId)
{
    bindTexture2DN(0, textureId);
}

void bindTexture2DN(GLuint textureUnit, GLuint textureId)
{
    bindTextureN(textureUnit, textureId, GL_TEXTURE_2D);
}

void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType)
{
    if (textureUnit >= static_cast<GLuint>(MAX_TEXTURE_UNITS)) {
        // Outside the cache: bind without remembering the texture.
        activateUnit(textureUnit);
        ktGL.bindTexture(textureType, textureId);
        return;
    }
    // A hit returns before activateUnit, so after this call the active unit is not necessarily
    // `textureUnit`. Code that goes on to change the texture through GL has to activate the unit
    // itself.
    if (s_boundTextures[textureUnit] == static_cast<GLint>(textureId))
        return;
    s_boundTextures[textureUnit] = static_cast<GLint>(textureId);
    activateUnit(textureUnit);
    ktGL.bindTexture(textureType, textureId);
}

void deleteTexture(GLuint textureId)
{
    // One texture can be bound on several units, so the search does not stop at the first match. A
    // name left here could hide the bind of a new texture that is given the same name.
    for (GLint& texture : s_boundTextures) {
        if (texture == static_cast<GLint>(textureId))
            texture = -1;
    }
    ktGL.deleteTextures(1, &textureId);
}

void bindVAO(GLuint vaoId)
{
    if (!Configuration::getInstance()->supportsShareableVAO())
        return;
    if (s_boundVertexArray != vaoId) {
        s_boundVertexArray = vaoId;
        ktGL.bindVertexArrayOES(vaoId);
    }
}

void enableVertexAttribs(uint32_t flags)
{
    // The enabled flags belong to the bound vertex array object, and the cached mask describes
    // object 0, so that one has to be bound before the comparison.
    bindVAO(0);
    for (int i = 0; i < kMaxVertexAttribs; ++i) {
        const uint32_t bit = 1u << i;
        const bool wanted = (flags & bit) != 0;
        const bool enabled = (s_enabledAttributes & bit) != 0;
        // With arrays 0, 1 and 2 enabled (mask 7) and flags 5, only array 1 differs, so a single
        // disable call is made.
        if (wanted != enabled) {
            if (wanted)
                ktGL.enableVertexAttribArray(static_cast<GLuint>(i));
            else
                ktGL.disableVertexAttribArray(static_cast<GLuint>(i));
        }
    }
    s_enabledAttributes = flags;
}

void enableVertexAttribArray(GLuint index)
{
    ktGL.enableVertexAttribArray(index);
    // While another vertex array object is bound, the change is recorded in that object, and the
    // mask for object 0 must stay as it is.
    if (s_boundVertexArray == 0 && index < static_cast<GLuint>(kMaxVertexAttribs))
        s_enabledAttributes |= 1u << index;
}

void disableVertexAttribArray(GLuint index)
{
    ktGL.disableVertexAttribArray(index);
    // Clears just this array's bit: index 1 turns mask 7 into 5.
    if (s_boundVertexArray == 0 && index < static_cast<GLuint>(kMaxVertexAttribs))
        s_enabledAttributes &= ~(1u << index);
}

void forgetProgram()
{
    s_currentProgram = -1;
}

void forgetBlending()
{
    s_blendSource = -1;
    s_blendDestination = -1;
}

void forgetActiveTextureUnit()
{
    s_activeTextureUnit = static_cast<GLenum>(-1);
}

void forgetTextureBinding()
{
    // Without a known active unit there is no telling which slot the outside bind changed, so all
    // of them are dropped. Otherwise one slot is enough: GL_TEXTURE0 + 3 clears slot 3.
    if (s_activeTextureUnit == static_cast<GLenum>(-1)) {
        for (GLint& texture : s_boundTextures)
            texture = -1;
        return;
    }
    // A unit past the cache keeps nothing to forget.
    const GLenum unit = s_activeTextureUnit - GL_TEXTURE0;
    if (unit < static_cast<GLenum>(MAX_TEXTURE_UNITS))
        s_boundTextures[unit] = -1;
}

void setProjectionMatrixDirty()
{
}

} // namespace GL
} // namespace kite
