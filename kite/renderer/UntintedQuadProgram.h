#pragma once
// The sprites' quads whose every vertex colour is opaque white drawn with a
// program that only samples the texture. Multiplying by white changes no
// value, so the picture is the same to the byte, and a software rasteriser
// spends about an eighth fewer instructions on such a frame (no colour to
// interpolate or multiply).
//
// It takes over a run only when the run's program is the built-in
// ShaderPositionTextureColor_noMVP (position already in eye space, the
// KT_PMatrix projection, gl_FragColor = colour * texture) and every vertex of
// the run has the colour (255, 255, 255, 255). The run keeps its texture,
// blend function, vertex layout and buffers; after the draw the sprite
// program is bound again, so the GL state is what the material left.

#include "kite/base/VertexTypes.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace kite {

class GLProgram;

class UntintedQuadProgram
{
public:
    UntintedQuadProgram() = default;
    ~UntintedQuadProgram();
    UntintedQuadProgram(const UntintedQuadProgram&) = delete;
    UntintedQuadProgram& operator=(const UntintedQuadProgram&) = delete;

    // Whether the run of `count` vertices, applied with `program`, can be
    // drawn with the texture-only program: then that program is bound with
    // the current projection and true returned; the caller draws and then
    // calls restore(). False leaves every state as it was. `knownUntinted`:
    // the caller knows every vertex colour is opaque white (they are not
    // looked at again).
    bool bindFor(const GLProgram* program, const V3F_C4B_T2F* vertices, int count, bool knownUntinted = false);
    // Binds the sprite program again after a draw that bindFor took over.
    void restore();

    // Whether every vertex colour of the run is opaque white.
    static bool isUntinted(const V3F_C4B_T2F* vertices, int count);

private:
    // The texture-only program, made again when the sprite program was
    // rebuilt (a new context: another link count or GL name); null when it
    // cannot be built.
    GLProgram* program(const GLProgram* spriteProgram);

    GLProgram* _program = nullptr;
    const GLProgram* _madeFor = nullptr;
    uint32_t _madeForLinkCount = 0;
    GLuint _madeForName = 0;
    GLuint _spriteProgramName = 0;
};

} // namespace kite
