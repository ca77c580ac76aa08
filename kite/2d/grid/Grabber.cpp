/*
 * Captures drawing in a texture through one framebuffer object. After grab has attached the
 * texture, beforeRender and afterRender bracket the drawing. The saved binding and clear colour
 * have a single slot each, so these pairs must not nest on one Grabber.
 */
#include "kite/2d/grid/Grabber.h"

#include "kite/base/Log.h"
#include "kite/renderer/Texture2D.h"

namespace kite {

Grabber::Grabber()
    : _FBO(0)
    , _oldFBO(0)
    , _oldClearColor {0.0f, 0.0f, 0.0f, 0.0f}
{
    glGenFramebuffers(1, &_FBO);
}

Grabber::~Grabber()
{
    glDeleteFramebuffers(1, &_FBO);
}

bool Grabber::grab(Texture2D* texture)
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    // A null texture attaches name 0, which leaves no colour attachment, so the status is
    // incomplete and grab returns false.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture ? texture->getName() : 0, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("Grabber: the capture framebuffer is incomplete (status 0x%x); the grid will not capture", status);
        return false;
    }
    return true;
}

void Grabber::beforeRender(Texture2D*)
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    // The clear colour is context-wide state, not part of the framebuffer, so rebinding alone
    // would not bring it back.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, _oldClearColor);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Grabber::afterRender(Texture2D*)
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    glClearColor(_oldClearColor[0], _oldClearColor[1], _oldClearColor[2], _oldClearColor[3]);
}

} // namespace kite
