/*
 * Draws nodes into an offscreen texture through a framebuffer object, shows that texture with a
 * sprite, and reads its pixels back for images and files. At visit time begin, addClear and end
 * queue commands into a command group, together with whatever is drawn between them; at render
 * time onBegin, onClear and onEnd switch the GL state, clear, and switch back. A Pass carries the
 * matrices, saved state and commands of one begin/end pair, so nested or repeated passes do not
 * overwrite each other. Each begin needs its end, and new content can be read only after the
 * queued commands have run.
 */
#include "kite/2d/draw/RenderTexture.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "kite/2d/sprite/Sprite.h"
#include "kite/base/Configuration.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/Macros.h"
#include "kite/base/ktUtils.h"
#include "kite/platform/FileUtils.h"
#include "kite/renderer/Renderer.h"

namespace kite {

namespace {

// A float as a GL integer: truncated, clamped to the int range, NaN as 0.
GLint toGLint(float value)
{
    if (!(value == value))
        return 0;
    // INT_MAX has no exact float and rounds up to 2147483648, which no longer fits an int, so the
    // comparison must include equality. Casting a float outside the int range is undefined
    // behaviour.
    if (value >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<GLint>(value);
}

GLsizei toGLsizei(float value)
{
    // glViewport rejects a negative width or height with an error and keeps the old viewport.
    return std::max<GLint>(0, toGLint(value));
}

// Save names stay inside the writable folder: relative, without "..".
bool isSafeRelativeName(const std::string& name)
{
    // The empty test comes first because name[0] and back() need a character. A trailing slash
    // would leave no file name.
    if (name.empty() || name[0] == '/' || name.back() == '/')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        // Whole components are compared: "a/../b.png" is refused at its second component, while
        // "a..b.png" passes. The loop ends when start moves one past the end of the name.
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

// glClear fails as a whole when a bit outside these three is set, so onClear masks the caller's
// flags with this.
const GLbitfield kClearBits = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;

} // namespace

RenderTexture* RenderTexture::create(int w, int h)
{
    return create(w, h, Texture2D::PixelFormat::RGBA8888, 0);
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format)
{
    return create(w, h, format, 0);
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat)
{
    return createAutoreleased(new (std::nothrow) RenderTexture(),
                              [&](RenderTexture* renderTexture) { return renderTexture->initWithWidthAndHeight(w, h, format, depthStencilFormat); });
}

RenderTexture::RenderTexture()
    : _keepMatrix(false)
    , _rtTextureRect(Rect::ZERO)
    , _fullRect(Rect::ZERO)
    , _fullviewPort(Rect::ZERO)
    , _sizeInPixels(Size::ZERO)
    , _FBO(0)
    , _depthRenderBufffer(0)
    , _texture(nullptr)
    , _textureCopy(nullptr)
    , _pixelFormat(Texture2D::PixelFormat::RGBA8888)
    , _clearFlags(0)
    , _clearColor(0, 0, 0, 0)
    , _clearDepth(0.0f)
    , _clearStencil(0)
    , _autoDraw(false)
    , _sprite(nullptr)
{
}

RenderTexture::~RenderTexture()
{
    KT_SAFE_RELEASE(_sprite);
    KT_SAFE_RELEASE(_textureCopy);
    KT_SAFE_RELEASE(_texture);
    // Both GL names stay 0 until an init has succeeded, so a failed or missing init leaves nothing
    // to delete here.
    if (_FBO)
        glDeleteFramebuffers(1, &_FBO);
    if (_depthRenderBufffer)
        glDeleteRenderbuffers(1, &_depthRenderBufffer);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format)
{
    return initWithWidthAndHeight(w, h, format, 0);
}

// Creates the texture, framebuffer, optional depth buffer and sprite in locals and stores them in
// the members only once everything has worked. A failed call therefore leaves the object as it
// was. A depthStencilFormat of 0 means no depth or stencil buffer.
bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat)
{
    // A second init is refused: it would overwrite the members and leak the framebuffer and
    // textures they hold.
    if (w <= 0 || h <= 0 || _FBO)
        return false;

    const float scale = _context->getContentScaleFactor();
    // Sizes come in points and are turned into whole pixels: 101 points at scale 1.5 are 151.5,
    // floored to 151.
    const float pixelsW = std::floor(w * scale);
    const float pixelsH = std::floor(h * scale);
    Configuration* configuration = Configuration::getInstance();
    const int maxSize = configuration->getMaxTextureSize();
    // With no known maximum, 1 << 30 keeps the later casts within int and is still a power of two
    // that an int can hold.
    const float limit = maxSize > 0 ? static_cast<float>(maxSize) : static_cast<float>(1 << 30);
    // Written as a negated condition so that a NaN is refused as well.
    if (!(pixelsW >= 1 && pixelsH >= 1 && pixelsW <= limit && pixelsH <= limit))
        return false;
    const int pixelW = static_cast<int>(pixelsW);
    const int pixelH = static_cast<int>(pixelsH);

    int pw = pixelW;
    int ph = pixelH;
    // Without support for other sizes, 150 x 90 pixels go into a 256 x 128 texture. Rounding up
    // can pass the maximum even if the pixel size did not, hence the second check.
    if (!configuration->supportsNPOT()) {
        pw = ktNextPOT(pixelW);
        ph = ktNextPOT(pixelH);
        if (pw <= 0 || ph <= 0 || (maxSize > 0 && (pw > maxSize || ph > maxSize)))
            return false;
    }

    // The casts move the product out of int, which a 32768 x 16384 texture would already overflow
    // at 2^31 bytes.
    const size_t dataLen = static_cast<size_t>(pw) * static_cast<size_t>(ph) * 4;
    unsigned char* zeros = new (std::nothrow) unsigned char[dataLen];
    if (!zeros)
        return false;
    std::memset(zeros, 0, dataLen);

    GLint oldFBO = 0;
    GLint oldRBO = 0;
    // The current bindings may belong to another render target, so they are saved here and put
    // back on success and failure alike.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);

    bool ok = false;
    Texture2D* texture = nullptr;
    Texture2D* textureCopy = nullptr;
    Sprite* sprite = nullptr;
    GLuint fbo = 0;
    GLuint depthBuffer = 0;
    const Size pixelSize(static_cast<float>(pixelW), static_cast<float>(pixelH));

    // Runs once; each break leaves ok false and leads to the shared clean-up below.
    do {
        texture = new (std::nothrow) Texture2D();
        if (!texture || !texture->initWithData(zeros, static_cast<ssize_t>(dataLen), format, pw, ph, pixelSize))
            break;
        if (configuration->checkForGLExtension("GL_QCOM")) {
            textureCopy = new (std::nothrow) Texture2D();
            if (!textureCopy
                || !textureCopy->initWithData(zeros, static_cast<ssize_t>(dataLen), format, pw, ph, pixelSize))
                break;
        }

        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
        if (depthStencilFormat != 0) {
            glGenRenderbuffers(1, &depthBuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, pw, ph);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
            // The one packed buffer is attached a second time to serve as stencil. With other
            // formats the framebuffer has no stencil attachment.
            if (depthStencilFormat == GL_DEPTH24_STENCIL8)
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        }
        // A target the GL cannot draw into (an unknown depth format, say)
        // would swallow every pass silently.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            break;

        // Nearest-pixel sampling, so texels are not blurred together.
        texture->setAliasTexParameters();

        sprite = Sprite::createWithTexture(texture);
        if (!sprite)
            break;
        // A texture rounded up to powers of two is larger than what is drawn:
        // the sprite shows the drawn part only.
        if (pw != pixelW || ph != pixelH)
            sprite->setTextureRect(Rect(0, 0, pixelW / scale, pixelH / scale));
        // GL stores the bottom row first, so the picture would appear upside down without the
        // flip.
        sprite->setFlippedY(true);
        // Content blended onto a transparent target ends up with its colour already multiplied by
        // alpha; multiplying again would darken soft edges.
        sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
        ok = true;
    } while (false);

    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO));
    delete[] zeros;

    // The sprite needs no clean-up, as no break can follow its creation.
    if (!ok) {
        if (fbo)
            glDeleteFramebuffers(1, &fbo);
        if (depthBuffer)
            glDeleteRenderbuffers(1, &depthBuffer);
        KT_SAFE_RELEASE(texture);
        KT_SAFE_RELEASE(textureCopy);
        return false;
    }

    // The two rects are in points, the viewport and _sizeInPixels in pixels. onBegin uses the
    // ratio between them.
    _fullRect = _rtTextureRect = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));
    _fullviewPort = Rect(0, 0, pixelSize.width, pixelSize.height);
    _sizeInPixels = pixelSize;
    _pixelFormat = format;
    _FBO = fbo;
    _depthRenderBufffer = depthBuffer;
    // Kept by the render texture too, so that replacing the sprite never
    // leaves the framebuffer's texture unowned.
    _texture = texture;
    // The references from new pass to the members without another retain; the destructor releases
    // them.
    _textureCopy = textureCopy;
    setSprite(sprite);
    _autoDraw = false;
    addChild(sprite);
    return true;
}

void RenderTexture::setSprite(Sprite* sprite)
{
    if (sprite == _sprite)
        return;
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_sprite);
    _sprite = sprite;
}

// Makes this texture a window onto a larger scene. rtBegin is the texture's origin within
// fullRect, and fullViewport is the scene's size in pixels. The values are read in onBegin, so
// they apply to passes rendered after this call, including ones already queued.
void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport)
{
    _rtTextureRect.origin = rtBegin;
    _fullRect = fullRect;
    _fullviewPort = fullViewport;
}

// ---- passes (visit time) ------------------------------------------------------

void RenderTexture::keepUntilRendered()
{
    // Queued commands call back into this object: released by its last owner
    // before the render that runs them, it would be gone by then. The frame's
    // pool is drained after that render.
    retain();
    // Pairs with the retain above, so the count is unchanged once the pool has drained; several
    // calls in one frame simply add more pairs.
    autorelease();
}

// Reuses a pass whose onEnd has run or which dates from an earlier frame. One still queued in this
// frame is left alone, because its commands and matrices would be overwritten before the renderer
// reads them.
RenderTexture::Pass* RenderTexture::nextPass()
{
    const unsigned int frame = _context->getTotalFrames();
    for (auto& pass : _passes) {
        if (!pass->inFlight || pass->frame != frame)
            return pass.get();
    }
    // Held by pointer, so a Pass keeps its address when the container grows. The queued callbacks
    // and _openPasses store that address.
    _passes.push_back(std::unique_ptr<Pass>(new Pass()));
    return _passes.back().get();
}

void RenderTexture::adjustProjection()
{
    const Size window = _context->getWinSizeInPixels();
    // Guards the divisions; with an empty size the projection stays as it is.
    if (window.width <= 0 || window.height <= 0 || _sizeInPixels.width <= 0 || _sizeInPixels.height <= 0)
        return;
    const float widthRatio = window.width / _sizeInPixels.width;
    const float heightRatio = window.height / _sizeInPixels.height;
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                      1.0f / heightRatio, -1, 1, &orthoMatrix);
    _context->getMatrixStacks().multiplyMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, orthoMatrix);
}

// Opens a pass: records the matrices, opens a command group and queues onBegin as its first
// command. Nothing is drawn yet, and the bound framebuffer does not change until the renderer runs
// the group.
void RenderTexture::begin()
{
    keepUntilRendered();
    Pass* pass = nextPass();
    pass->frame = _context->getTotalFrames();
    pass->inFlight = true;

    _context->getMatrixStacks().pushMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
    // Taken before the projection is adjusted. onBegin loads this matrix and makes the adjustment
    // itself, unless _keepMatrix is set, in which case the recorded matrix is used as it is.
    pass->projectionMatrix = _context->getMatrixStacks().getMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
    _context->getMatrixStacks().pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    pass->transformMatrix = _context->getMatrixStacks().getMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);

    if (!_keepMatrix) {
        // Resetting the projection also sets the window's viewport; at visit
        // time GL state must stay as it is, so the viewport is put back.
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        _context->setProjection(_context->getProjection());
        adjustProjection();
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }

    Renderer* renderer = _context->getRenderer();
    pass->groupCommand.init(_globalZOrder);
    // The group command goes into the queue that is current now, and only then does pushGroup
    // redirect later commands into the group. The other way round, the group would be queued
    // inside itself.
    renderer->addCommand(&pass->groupCommand);
    renderer->pushGroup(pass->groupCommand.getRenderQueueID());

    pass->beginCommand.init(_globalZOrder);
    pass->beginCommand.callback = [this, pass]() { onBegin(pass); };
    renderer->addCommand(&pass->beginCommand);

    // Used as a stack: with nested begins, addClear and end work on the innermost pass.
    _openPasses.push_back(pass);
}

// Queues a clear for the innermost open pass and does nothing when none is open. The values are
// copied into the pass because the members may change before the command runs. A pass has a single
// clear command, so this is meant to be called once per pass.
void RenderTexture::addClear(GLbitfield flags, const Color4F& color, float depth, int stencil)
{
    if (_openPasses.empty())
        return;
    Pass* pass = _openPasses.back();
    pass->clearFlags = flags;
    pass->clearColor = color;
    pass->clearDepth = depth;
    pass->clearStencil = stencil;
    pass->clearCommand.init(_globalZOrder);
    pass->clearCommand.callback = [this, pass]() { onClear(pass); };
    _context->getRenderer()->addCommand(&pass->clearCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue)
{
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue)
{
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The other overloads end here. The values are also kept in the members, where draw finds them for
// its own clear.
void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags)
{
    _clearColor = Color4F(r, g, b, a);
    _clearDepth = depthValue;
    _clearStencil = stencilValue;
    _clearFlags = flags;
    begin();
    addClear(_clearFlags, _clearColor, _clearDepth, _clearStencil);
}

void RenderTexture::end()
{
    // An end() without its begin() has nothing to close.
    if (_openPasses.empty())
        return;
    Pass* pass = _openPasses.back();
    // Closed to further clears from here on, but the pass stays in flight until onEnd has run, so
    // nextPass will not hand it out earlier in this frame.
    _openPasses.pop_back();

    Renderer* renderer = _context->getRenderer();
    pass->endCommand.init(_globalZOrder);
    pass->endCommand.callback = [this, pass]() { onEnd(pass); };
    // Queued before popGroup, so that onEnd runs inside the group, after the content.
    renderer->addCommand(&pass->endCommand);
    renderer->popGroup();

    // Undoes the two pushes in begin. Code that runs between begin and end must leave both matrix
    // stacks as deep as it found them.
    _context->getMatrixStacks().popMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
    _context->getMatrixStacks().popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

// An empty pass with just a clear in it. Like other clears it takes effect when the renderer runs,
// and it replaces the stored clear values and flags.
void RenderTexture::clear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a);
    end();
}

// Clears depth alone. The depth value is remembered, but _clearFlags is not, so the clear done by
// automatic drawing keeps its set of buffers.
void RenderTexture::clearDepth(float depthValue)
{
    _clearDepth = depthValue;
    begin();
    addClear(GL_DEPTH_BUFFER_BIT, _clearColor, _clearDepth, _clearStencil);
    end();
}

// The stencil counterpart of clearDepth, with the same rule for the stored flags.
void RenderTexture::clearStencil(int stencilValue)
{
    _clearStencil = stencilValue;
    begin();
    addClear(GL_STENCIL_BUFFER_BIT, _clearColor, _clearDepth, _clearStencil);
    end();
}

// ---- passes (render time) -------------------------------------------------------

void RenderTexture::clearCopyAttachment()
{
    if (!_textureCopy)
        return;
    // Works on the framebuffer bound at the moment, so callers bind _FBO first. The copy takes the
    // clear in place of _texture, whose colour pixels stay untouched, and _texture is attached
    // again before anything is drawn or read.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
}

// Render-time half of begin: saves the matrices, viewport and framebuffer in the pass, then
// installs this target's own. onEnd puts back what is saved here.
void RenderTexture::onBegin(Pass* pass)
{
    pass->oldProjMatrix = _context->getMatrixStacks().getMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
    _context->getMatrixStacks().loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, pass->projectionMatrix);
    pass->oldTransMatrix = _context->getMatrixStacks().getMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    _context->getMatrixStacks().loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, pass->transformMatrix);

    // The viewport in force now (the window's, or an enclosing render
    // texture's) is the one onEnd puts back.
    glGetIntegerv(GL_VIEWPORT, pass->oldViewport);

    // This changes the viewport too, so it has to stand between the query above and the glViewport
    // call below.
    if (!_keepMatrix) {
        _context->setProjection(_context->getProjection());
        adjustProjection();
    }

    const float viewportW = _fullviewPort.size.width;
    const float viewportH = _fullviewPort.size.height;
    // For a full rect of 400 x 300 at the origin, a viewport of 800 x 600 and a texture origin of
    // (100,50), x is -200 and y is -100: the scene moves left and down until that point sits at
    // the texture's corner. An empty full rect gives 0 rather than a division by zero.
    const float x = _fullRect.size.width != 0
        ? (_fullRect.origin.x - _rtTextureRect.origin.x) * viewportW / _fullRect.size.width
        : 0.0f;
    const float y = _fullRect.size.height != 0
        ? (_fullRect.origin.y - _rtTextureRect.origin.y) * viewportH / _fullRect.size.height
        : 0.0f;
    glViewport(toGLint(x), toGLint(y), toGLsizei(viewportW), toGLsizei(viewportH));

    // Must be read before the bind below replaces it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &pass->oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    clearCopyAttachment();
}

void RenderTexture::onEnd(Pass* pass)
{
    // With nested passes this is the enclosing texture's framebuffer, so binding 0 here would send
    // the rest of the outer pass to the wrong target.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(pass->oldFBO));
    glViewport(pass->oldViewport[0], pass->oldViewport[1], pass->oldViewport[2], pass->oldViewport[3]);
    _context->getMatrixStacks().loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, pass->oldProjMatrix);
    _context->getMatrixStacks().loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, pass->oldTransMatrix);
    // From here nextPass may hand this pass out again, even within the same frame.
    pass->inFlight = false;
}

// Runs between onBegin and onEnd, so it clears the framebuffer bound there. State is saved and
// restored only for the buffers named in the flags.
void RenderTexture::onClear(Pass* pass)
{
    const GLbitfield flags = pass->clearFlags & kClearBits;
    // With no buffer to clear, no GL state is touched.
    if (!flags)
        return;

    GLfloat oldColor[4] = {0, 0, 0, 0};
    GLfloat oldDepth = 0;
    GLint oldStencil = 0;
    GLboolean oldColorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean oldDepthMask = GL_TRUE;
    GLint oldStencilMask = -1;

    // A buffer clears only where writes are on: they are turned on for the
    // clear and put back after it, like the clear values.
    if (flags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        glGetBooleanv(GL_COLOR_WRITEMASK, oldColorMask);
        glClearColor(pass->clearColor.r, pass->clearColor.g, pass->clearColor.b, pass->clearColor.a);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);
        glClearDepthf(pass->clearDepth);
        glDepthMask(GL_TRUE);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &oldStencilMask);
        glClearStencil(pass->clearStencil);
        glStencilMask(~0u);
    }

    glClear(flags);

    if (flags & GL_COLOR_BUFFER_BIT) {
        glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
        glColorMask(oldColorMask[0], oldColorMask[1], oldColorMask[2], oldColorMask[3]);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glClearDepthf(oldDepth);
        glDepthMask(oldDepthMask);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glClearStencil(oldStencil);
        // The mask was read as a signed integer; the cast back keeps its bits, so a full mask read
        // as -1 becomes all ones again.
        glStencilMask(static_cast<GLuint>(oldStencilMask));
    }
}

// ---- visit and draw -------------------------------------------------------------

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
        return;

    // Requests whose commands have run, or whose frame is over, are gone
    // from the renderer's queues.
    const unsigned int frame = _context->getTotalFrames();
    // A request owns the command that the renderer points to, so one queued in this frame and not
    // yet done must stay.
    _saveRequests.erase(std::remove_if(_saveRequests.begin(), _saveRequests.end(),
                                       [frame](const std::unique_ptr<SaveRequest>& request) {
                                           return request->done || request->frame != frame;
                                       }),
                        _saveRequests.end());

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    _context->getMatrixStacks().pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    // begin records this matrix as the pass's model-view when draw opens a pass.
    _context->getMatrixStacks().loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, _modelViewTransform);

    // The sprite is visited by hand and the node's other children are not: they are drawn by draw,
    // into the texture, and only with automatic drawing on.
    if (_sprite)
        _sprite->visit(renderer, _modelViewTransform, flags);
    draw(renderer, _modelViewTransform, flags);

    _context->getMatrixStacks().popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_autoDraw)
        return;

    begin();
    // With stored flags of 0 the command is still queued, but onClear returns at once and the
    // children are drawn over the old content.
    addClear(_clearFlags, _clearColor, _clearDepth, _clearStencil);

    // Puts the children in drawing order before the loop visits them.
    sortAllChildren();
    for (Node* child : _children) {
        // The sprite shows this very texture. Drawing it into the pass would sample a texture
        // while rendering to it, which GL leaves undefined.
        if (child != _sprite)
            child->visit(renderer, transform, flags);
    }

    end();
}

// ---- read-back and saving ---------------------------------------------------------

Image* RenderTexture::newImage(bool flipImage)
{
    // Reads the framebuffer at once, so passes that are still queued are not in the result. The
    // caller owns the returned image and must release it.
    if (!_texture)
        return nullptr;

    // The drawn size, which can be smaller than a texture rounded up to powers of two; the padding
    // is not read.
    const int w = static_cast<int>(_sizeInPixels.width);
    const int h = static_cast<int>(_sizeInPixels.height);
    Image* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;

    const size_t rowLen = static_cast<size_t>(w) * 4;
    const size_t dataLen = rowLen * static_cast<size_t>(h);
    unsigned char* buffer = new (std::nothrow) unsigned char[dataLen];
    unsigned char* tempData = new (std::nothrow) unsigned char[dataLen];
    if (!buffer || !tempData) {
        delete[] buffer;
        delete[] tempData;
        // The image is returned without data in this case, so a caller has to check its data as
        // well as the pointer.
        return image;
    }

    GLint oldFBO = 0;
    GLint oldPackAlignment = 4;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    clearCopyAttachment();
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldPackAlignment);
    // Rows must follow each other without gaps. With an alignment of 8, a row of 3 pixels would
    // take 16 bytes instead of 12 and the read would run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, tempData);
    glPixelStorei(GL_PACK_ALIGNMENT, oldPackAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO));

    const unsigned char* data = tempData;
    // Of 3 rows, row 0 goes to 2, row 1 stays and row 2 goes to 0. Without the flip the image
    // starts with GL's bottom row.
    if (flipImage) {
        // GL's bottom row becomes the image's last.
        for (int row = 0; row < h; ++row)
            std::memcpy(buffer + static_cast<size_t>(h - 1 - row) * rowLen, tempData + row * rowLen, rowLen);
        data = buffer;
    }
    image->initWithRawData(data, static_cast<ssize_t>(dataLen), w, h, 8, false);

    delete[] buffer;
    delete[] tempData;
    return image;
}

bool RenderTexture::saveToFile(const std::string& filename, bool isRGBA, SaveCallback callback)
{
    // JPEG holds no alpha.
    if (Image::formatForSavePath(filename) == Image::Format::JPG)
        return saveToFile(filename, Image::Format::JPG, false, std::move(callback));
    // Any name not recognised as JPEG is handled as PNG, which can hold alpha.
    return saveToFile(filename, Image::Format::PNG, isRGBA, std::move(callback));
}

bool RenderTexture::saveToFile(const std::string& fileName, Image::Format /*format*/, bool isRGBA,
                               SaveCallback callback)
{
    // Refused before anything is queued, so the callback is not called for such a name.
    if (!isSafeRelativeName(fileName))
        return false;

    // Each request has its own command, so that several in one frame all
    // write their files and call back.
    _saveRequests.push_back(std::unique_ptr<SaveRequest>(new SaveRequest()));
    SaveRequest* request = _saveRequests.back().get();
    request->fullPath = FileUtils::getInstance()->getWritablePath() + fileName;
    request->isRGBA = isRGBA;
    request->callback = std::move(callback);
    request->frame = _context->getTotalFrames();
    request->command.init(_globalZOrder);
    // The callback holds plain pointers: the request lives on in _saveRequests, and
    // keepUntilRendered below keeps this object until the frame's render is over.
    request->command.callback = [this, request]() { onSaveToFile(request); };
    _context->getRenderer()->addCommand(&request->command);
    keepUntilRendered();
    // True means that the save was queued. Whether the file was written is known only in the
    // callback.
    return true;
}

// Runs in the renderer's command order, so the image holds what was rendered into the texture up
// to this command.
void RenderTexture::onSaveToFile(SaveRequest* request)
{
    if (request->done)
        return;
    // Set before the work, so a repeated run returns above, and the next visit can remove the
    // request.
    request->done = true;
    Image* image = newImage(true);
    // The data check catches the image without pixels that newImage returns when memory is short.
    const bool saved = image && image->getData() && image->saveToFile(request->fullPath, !request->isRGBA);
    KT_SAFE_RELEASE(image);
    if (request->callback) {
        // Copied first: the callback may queue more saves.
        SaveCallback callback = request->callback;
        // An empty path tells the callback that the save failed.
        const std::string path = saved ? request->fullPath : std::string();
        callback(this, path);
    }
}

} // namespace kite
