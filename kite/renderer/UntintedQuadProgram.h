#pragma once
// The sprites' and the plain labels' quads whose every vertex colour is
// opaque white drawn with a program that leaves the colour out. Multiplying by
// white changes no value, so the picture is the same to the byte, and a
// software rasteriser spends about an eighth fewer instructions on such a
// frame (no colour to interpolate or multiply).
//
// It takes over a run only when every vertex of the run has the colour
// (255, 255, 255, 255) and the run's program is either the built-in
// ShaderPositionTextureColor_noMVP (position already in eye space, the
// KT_PMatrix projection, gl_FragColor = colour * texture), drawn then with the
// texture alone, or the built-in ShaderLabelNormal applied to view-space
// vertices with its text colour (QuadCommand::setModelViewProgram), drawn
// then with the text colour and the glyph's coverage alone. The run keeps its
// texture, blend function, vertex layout and buffers; after the draw the
// run's program is bound again, so the GL state is what the material left.

#include "kite/base/VertexTypes.h"
#include "kite/math/Vec4.h"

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
    // drawn without its colour: then that program is bound with the current
    // projection (and, for a label, the identity model-view and `textColor`)
    // and true returned; the caller draws and then calls restore(). False
    // leaves every state as it was; a label's run without its text colour is
    // never taken. `knownUntinted`: the caller knows every vertex colour is
    // opaque white (they are not looked at again).
    bool bindFor(const GLProgram* program, const V3F_C4B_T2F* vertices, int count, bool knownUntinted = false,
                 const Vec4* textColor = nullptr);
    // Binds the run's program again after a draw that bindFor took over.
    void restore();

    // Whether every vertex colour of the run is opaque white.
    static bool isUntinted(const V3F_C4B_T2F* vertices, int count);

private:
    // The program without the colour for one of the two run programs, made
    // again when that program was rebuilt (a new context: another link count
    // or GL name); null when it cannot be built.
    struct Variant
    {
        GLProgram* program = nullptr;
        const GLProgram* madeFor = nullptr;
        uint32_t madeForLinkCount = 0;
        GLuint madeForName = 0;
    };
    GLProgram* program(Variant& variant, const GLProgram* runProgram, const char* vertexSource,
                       const char* fragmentSource);

    Variant _sprite;
    Variant _label;
    GLint _labelColorLocation = -1;
    GLuint _runProgramName = 0;
};

} // namespace kite
