#pragma once
// kite::RenderTexture: a node that owns an off-screen target, a texture bound
// to a GL framebuffer with an optional depth (or depth-stencil) renderbuffer.
// What is visited between begin() and end() is drawn into the texture instead
// of the screen; a sprite child shows the texture in the scene, flipped since
// framebuffer rows run bottom-up. Every GL step (framebuffer switch,
// viewport, projection, clears, read-back) runs in render-command callbacks
// of the render texture's own render queue, so it happens in order with the
// drawing of the frame, and each pass puts the framebuffer, viewport,
// matrices and clear values back as it found them. Main (GL) thread only.

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kite/2d/Node.h"
#include "kite/base/Types.h"
#include "kite/math/Geometry.h"
#include "kite/math/Mat4.h"
#include "kite/platform/Image.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/GroupCommand.h"
#include "kite/renderer/Texture2D.h"

// The packed depth-stencil renderbuffer format, under its plain name.
#ifndef GL_DEPTH24_STENCIL8
#define GL_DEPTH24_STENCIL8 GL_DEPTH24_STENCIL8_OES
#endif

namespace kite {

class Renderer;
class Sprite;

class RenderTexture : public Node
{
public:
    // Called once a save request has been carried out: with the full path of
    // the written file, or with an empty path when nothing could be written.
    typedef std::function<void(RenderTexture*, const std::string&)> SaveCallback;

    // w x h points; RGBA8888 and no depth buffer unless given. Null when the
    // target cannot be made.
    static RenderTexture* create(int w, int h);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);

    // Without a target until initWithWidthAndHeight; scripts make one with "new".
    RenderTexture();
    ~RenderTexture() override;

    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format);
    // depthStencilFormat 0: no depth buffer; GL_DEPTH24_STENCIL8 attaches
    // the renderbuffer as stencil too. False for sizes of 0 or less, sizes
    // the GPU cannot hold, and when the pixels or a texture cannot be had.
    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);

    // Opens a pass (visit time): commands queued until end() go to the
    // texture. Passes must balance within one visit; several per frame are
    // fine, each drawn once in order. The render texture stays alive until
    // the frame's pool is drained, after the render that draws the pass.
    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    // Stores the clear values and flags (auto draw uses them again), opens a
    // pass and clears the buffers named in flags first.
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                GLbitfield flags);
    virtual void end();

    // beginWithClear(r, g, b, a) then end().
    void clear(float r, float g, float b, float a);
    // One pass that only clears the texture's depth or stencil buffer.
    virtual void clearDepth(float depthValue);
    virtual void clearStencil(int stencilValue);

    // Visits the display sprite only, then draw().
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // With auto draw: one pass that clears with the stored values and draws
    // every child but the sprite into the texture.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // When true, passes leave the projection as the caller set it.
    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    bool isKeepMatrix() const { return _keepMatrix; }

    // Draws into part of a larger virtual viewport: the texture covers the
    // rectangle at rtBegin of fullRect (points), which maps to fullViewport
    // (pixels).
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);

    // Queues a save of the texture as it is when the renderer reaches the
    // request (in the next render) into the writable folder. A name ending
    // in ".jpg" or ".jpeg" (any case) saves JPEG without alpha; any other
    // saves PNG, with alpha when isRGBA (Image::formatForSavePath). False,
    // with nothing queued, for an empty name, an absolute one or one with a
    // ".." part. Once queued, the render texture stays alive until the
    // frame's pool is drained.
    bool saveToFile(const std::string& filename, bool isRGBA = true, SaveCallback callback = nullptr);
    // The format selects the branch above; the file type follows the name.
    bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA = true,
                    SaveCallback callback = nullptr);

    // Reads the texture's pixels back as RGBA8888, the GL's bottom row last
    // when flipImage. The caller releases the image. Null without a texture;
    // an empty image when the buffers cannot be had.
    Image* newImage(bool flipImage = true);

    void setClearFlags(GLbitfield clearFlags) { _clearFlags = clearFlags; }
    GLbitfield getClearFlags() const { return _clearFlags; }
    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearDepth(float clearDepth) { _clearDepth = clearDepth; }
    float getClearDepth() const { return _clearDepth; }
    void setClearStencil(int clearStencil) { _clearStencil = clearStencil; }
    int getClearStencil() const { return _clearStencil; }

    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }

    Sprite* getSprite() const { return _sprite; }
    // Retains the new sprite, releases the old one.
    void setSprite(Sprite* sprite);

    const Rect& getTextureRect() const { return _rtTextureRect; }
    const Rect& getFullRect() const { return _fullRect; }
    const Rect& getFullViewport() const { return _fullviewPort; }
    // The drawable size in pixels (the texture itself may be larger when it
    // is rounded up to powers of two).
    const Size& getSizeInPixels() const { return _sizeInPixels; }
    Texture2D::PixelFormat getPixelFormat() const { return _pixelFormat; }
    GLuint getFramebuffer() const { return _FBO; }

protected:
    // One begin/end pair: its queue, its commands, the matrices captured at
    // visit time and the state saved at render time to be put back.
    struct Pass
    {
        GroupCommand groupCommand;
        CustomCommand beginCommand;
        CustomCommand clearCommand;
        CustomCommand endCommand;
        Mat4 projectionMatrix;
        Mat4 transformMatrix;
        Mat4 oldProjMatrix;
        Mat4 oldTransMatrix;
        GLint oldFBO = 0;
        GLint oldViewport[4] = {0, 0, 0, 0};
        Color4F clearColor;
        float clearDepth = 0;
        int clearStencil = 0;
        GLbitfield clearFlags = 0;
        // Frame of the last begin(); the pass is busy from begin() until
        // its end command has run, or until the frame is over.
        unsigned int frame = 0;
        bool inFlight = false;
    };

    // One queued save.
    struct SaveRequest
    {
        CustomCommand command;
        std::string fullPath;
        bool isRGBA = true;
        SaveCallback callback;
        // Frame of the request; done once written (or failed).
        unsigned int frame = 0;
        bool done = false;
    };

    void onBegin(Pass* pass);
    void onEnd(Pass* pass);
    // Clears the buffers named in the pass's flags with its values, then
    // puts GL's clear values and write masks back.
    void onClear(Pass* pass);
    void onSaveToFile(SaveRequest* request);

    // Keeps this object alive until the frame's pool is drained, so that the
    // commands it queued find it when the renderer runs them.
    void keepUntilRendered();
    // The pass the next begin() opens, and the open one.
    Pass* nextPass();
    // Queues a clear of the open pass with the given values.
    void addClear(GLbitfield flags, const Color4F& color, float depth, int stencil);
    // projection x the scale that maps the window onto the texture.
    void adjustProjection();
    // Attaches the copy texture and clears it (GPUs that want a clear of a
    // fresh attachment), then attaches the real texture again.
    void clearCopyAttachment();

    bool _keepMatrix;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;
    Size _sizeInPixels;

    GLuint _FBO;
    GLuint _depthRenderBufffer;
    Texture2D* _texture;
    Texture2D* _textureCopy;
    Texture2D::PixelFormat _pixelFormat;

    GLbitfield _clearFlags;
    Color4F _clearColor;
    float _clearDepth;
    int _clearStencil;
    bool _autoDraw;

    Sprite* _sprite;

    std::vector<std::unique_ptr<Pass>> _passes;
    std::vector<Pass*> _openPasses;
    std::vector<std::unique_ptr<SaveRequest>> _saveRequests;

private:
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;
};

} // namespace kite
