#pragma once
// One level of nested stencil clipping, for the nodes that clip their
// children by the stencil buffer (clipping nodes, clipping layouts).
//
// Each level being drawn owns one bit of the stencil buffer: the outermost
// bit 0, the next one inside it bit 1, and so on, counted across every user,
// so that clipping nodes and layouts nest inside each other. Entering a level
// saves the stencil and depth state, clears the level's bit everywhere and
// sets up the drawing of the stencil shape into that bit only (no depth);
// once the shape is drawn, content passes only where this bit and every outer
// one are set; leaving puts the saved state back. A level past the stencil
// bits of the framebuffer in use clips nothing itself: its shape is drawn
// nowhere and the outer levels still clip. Render (main) thread only.

#include <GLES2/gl2.h>

namespace kite {

class StencilClippingLevel
{
public:
    StencilClippingLevel();

    // Enters the next level. Inverted, the shape clears the bit instead of
    // setting it, so content shows outside it. False when the level lies
    // past the stencil bits.
    bool enter(bool inverted);
    // Between the shape and the content.
    void afterStencilDrawn();
    // Puts the state found by enter back and leaves the level.
    void leave();

    // The level entered last: 0 the outermost, -1 outside every level.
    static GLint current();
    // The stencil bits the framebuffer had at the last enter.
    GLint stencilBits() const { return _stencilBits; }

    // A quad over the whole viewport with the current stencil settings,
    // counted in the renderer's statistics.
    static void drawFullScreenQuadClearStencil();

private:
    GLboolean _currentStencilEnabled;
    GLuint _currentStencilWriteMask;
    GLenum _currentStencilFunc;
    GLint _currentStencilRef;
    GLuint _currentStencilValueMask;
    GLenum _currentStencilFail;
    GLenum _currentStencilPassDepthFail;
    GLenum _currentStencilPassDepthPass;
    GLboolean _currentDepthWriteMask;

    // Bits of this level and of every enclosing one.
    GLint _mask_layer_le;

    // Past the stencil bits: the colour writes found, put back after the shape.
    bool _layerUnavailable;
    GLboolean _currentColorWriteMask[4];
    GLint _stencilBits;
};

} // namespace kite
