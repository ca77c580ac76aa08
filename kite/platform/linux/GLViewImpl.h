#pragma once
// The GL view over this platform's surface view (KTEAGLView): creation,
// buffer swap, keyboard focus and the content scale factor.

#include <string>

#include <GLES2/gl2.h>

#include "kite/platform/GLView.h"

namespace kite {

class GLViewImpl : public GLView
{
public:
    // Wraps an existing platform view: frame and design size become its
    // size in pixels. Null for a null view. Autoreleased.
    static GLViewImpl* createWithEAGLView(KTEAGLView* eaglView);
    // A view over the main screen (KTEAGLView::getMainScreenBounds).
    static GLViewImpl* create(const std::string& viewName);
    static GLViewImpl* createWithFullScreen(const std::string& viewName);
    // A view with the given frame in points; the zoom factor is not used.
    static GLViewImpl* createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor = 1.0f);
    // All of them return null when the GL surface cannot be made.

    // The colour format name of views made by initWithRect: RGB565 by default.
    static std::string _pixelFormat;
    // Their depth format: GL_DEPTH_COMPONENT16 by default.
    static GLenum _depthFormat;
    // 8/8/8/8 colour bits select RGBA8, depth 24 with stencil 8 selects
    // GL_DEPTH24_STENCIL8_OES; other attributes leave the formats alone.
    static void convertAttrs();

    bool isOpenGLReady() override;
    // Sets both scales and asks the platform view for a layout; a value <= 0
    // or not finite is refused (false).
    bool setContentScaleFactor(float contentScaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override;
    KTEAGLView* getEAGLView() const override { return _eaglView; }
    // Slices where the GL rasterises flushed draws on threads of its own
    // (KTES2Renderer::rasterisesOnOwnThreads), else 0.
    int getBatchSliceQuads() const override;
    float getBatchSliceQuadArea() const override;

    // Stops the frame driver, takes the platform view off the screen (its
    // surface and window go with it) and releases this GL view.
    void end() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;
    // Delivers the platform view's pending window events (mouse, keys,
    // close) and a pending layout. When the window was resized, the frame
    // size becomes the view's new size in pixels and the design resolution
    // size and policy are applied to it again.
    void pollEvents() override;

protected:
    GLViewImpl();
    ~GLViewImpl() override;

    bool initWithEAGLView(KTEAGLView* eaglView);
    bool initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor);
    bool initWithFullScreen(const std::string& viewName);

    // One reference, taken at init: no view hierarchy holds it on this platform.
    KTEAGLView* _eaglView;
};

} // namespace kite
