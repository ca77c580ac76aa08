#pragma once
// One framebuffer object that redirects drawing into a texture: a grid's
// capture of its node's subtree. Main thread only.

#include "kite/base/Ref.h"

#include <GLES2/gl2.h>

namespace kite {

class Texture2D;

class Grabber : public Ref
{
public:
    // Generates the framebuffer object.
    Grabber();
    // Deletes the framebuffer object.
    ~Grabber() override;

    // Attaches the texture as colour attachment 0 and puts the previous
    // framebuffer binding back. True when the framebuffer is then complete;
    // an incomplete one is logged.
    bool grab(Texture2D* texture);

    // Binds the framebuffer (saving the previous binding and clear colour)
    // and clears it to transparent black; afterRender binds the previous
    // framebuffer and clear colour again. The texture argument is not used.
    void beforeRender(Texture2D* texture);
    void afterRender(Texture2D* texture);

    GLuint getFramebuffer() const { return _FBO; }

protected:
    GLuint _FBO;
    GLint _oldFBO;
    GLfloat _oldClearColor[4];
};

} // namespace kite
