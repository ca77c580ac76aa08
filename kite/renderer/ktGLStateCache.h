#pragma once
// namespace GL: the one road of the engine to the GL state that is costly to
// set again (current program, blend function, texture bindings per unit,
// vertex array object, enabled vertex attribute arrays). Each function keeps
// the last value it set and skips the GL call when asked for the same value.
// After anything else touched that state, invalidateStateCache forgets it.
// Main thread only (the thread that owns the GL context).

#include <GLES2/gl2.h>

#include <cstdint>

namespace kite {
namespace GL {

// Number of texture units the cache keeps track of.
constexpr int MAX_TEXTURE_UNITS = 16;

// Forgets every cached value (and resets the Director's matrix stacks); the
// next call of each function below reaches the GL. The remembered active
// texture unit is kept. Makes no GL call.
void invalidateStateCache();

// Makes `program` current unless it already is.
void useProgram(GLuint program);
// Deletes the program (always), forgetting it as the current one.
void deleteProgram(GLuint program);

// Sets the blend pair unless it is the cached one. (GL_ONE, GL_ZERO)
// disables blending; any other pair enables it and sets the function.
void blendFunc(GLenum sfactor, GLenum dfactor);

// Binds a 2D texture on unit 0.
void bindTexture2D(GLuint textureId);
// Binds a 2D texture on `textureUnit` unless that unit already holds it.
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
// The same with another target (GL_TEXTURE_CUBE_MAP); 2D and cube
// bindings share one cached slot per unit. Units past the cache
// (MAX_TEXTURE_UNITS and up) are bound every time, without caching.
void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType);
// Deletes the texture (always) and forgets it on every unit.
void deleteTexture(GLuint textureId);

// Binds a vertex array object unless it is bound already; does nothing when
// the configuration reports no shareable vertex array objects.
void bindVAO(GLuint vaoId);

// Unbinds any vertex array object, then enables the vertex attribute arrays
// whose bits (0 to 15) are set in `flags` and disables the others, touching
// only the arrays whose state differs from the cached mask.
void enableVertexAttribs(uint32_t flags);
// Enable or disable one vertex attribute array of the bound vertex array
// (the call always reaches the GL), leaving the others as they are. With no
// vertex array object bound, the cached mask follows, so that the next
// enableVertexAttribs sets the arrays as it asks.
void enableVertexAttribArray(GLuint index);
void disableVertexAttribArray(GLuint index);

// A GL call made past the functions above (the scripts' "gl" module) may
// have changed what they keep: each of these forgets that part, so that the
// next request of it reaches the GL whatever the call did (a name or unit the
// GL refused included). They make no GL call.
// The current program (glUseProgram).
void forgetProgram();
// The blend pair, which also stands for whether blending is on (glBlendFunc,
// glBlendFuncSeparate, glEnable and glDisable of GL_BLEND).
void forgetBlending();
// The active texture unit (glActiveTexture).
void forgetActiveTextureUnit();
// The texture bound on the active unit, or on every unit when the active
// unit is not known (glBindTexture).
void forgetTextureBinding();

// Kept for the projection set-up, which calls it on every change; the
// built-in uniforms are sent per draw, so there is nothing to mark.
void setProjectionMatrixDirty();

} // namespace GL
} // namespace kite
