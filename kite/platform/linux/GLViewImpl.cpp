#include "kite/platform/linux/GLViewImpl.h"

#include <GLES2/gl2ext.h>

#include <cmath>
#include <typeinfo>

#include "kite/platform/linux/Application.h"
#include "kite/platform/linux/KTDirectorCaller.h"
#include "kite/platform/linux/KTEAGLView.h"
#include "kite/platform/linux/KTES2Renderer.h"
#include "kite/platform/PlatformGLView.h"

namespace kite {

std::string GLViewImpl::_pixelFormat = kEAGLColorFormatRGB565;
GLenum GLViewImpl::_depthFormat = GL_DEPTH_COMPONENT16;

GLViewImpl* GLViewImpl::createWithEAGLView(KTEAGLView* eaglView)
{
    auto* view = new GLViewImpl();
    if (!view->initWithEAGLView(eaglView)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

GLViewImpl* GLViewImpl::create(const std::string& viewName)
{
    auto* view = new GLViewImpl();
    if (!view->initWithFullScreen(viewName)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName)
{
    return create(viewName);
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor)
{
    auto* view = new GLViewImpl();
    if (!view->initWithRect(viewName, rect, frameZoomFactor)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

int GLViewImpl::getBatchSliceQuads() const
{
    // While this thread bins a slice, llvmpipe's threads rasterise the
    // slices flushed before it. That pays where each frame is drawn before
    // the next (a window on its own EGL surface, and any surface whose
    // frames may not overlap: on two cores with a GL thread): measured with
    // the Lua bunnymark (480 x 320, 5,000 and 8,000 sprites), slices of
    // 1,000 to 1,700 quads cut the frame alike, 625 costs more flushes than
    // it hides, 2,500 hides less. Where the frames overlap (off the screen,
    // and in a window whose frames are read back on the present thread) the
    // next frame is binned while this one is rasterised, and slices only
    // make the binning wait for the rasteriser's scenes: headless, 20,000
    // sprites at scale 0.08 took 17.2 ms a frame sliced and 10.4 ms whole
    // (the same CPU time).
    const int sliceQuads = 1250;
    KTES2Renderer* renderer = _eaglView ? _eaglView->getRenderer() : nullptr;
    return renderer && renderer->rasterisesOnOwnThreads() && !renderer->overlapsFrames() ? sliceQuads : 0;
}

float GLViewImpl::getBatchSliceQuadArea() const
{
    // The measure above was of 26 x 37 sprites; a slice of smaller ones
    // holds less rasterising, and its flush then costs more than it hides.
    return 26.0f * 37.0f;
}

void GLViewImpl::convertAttrs()
{
    const GLContextAttrs& a = _glContextAttrs;
    if (a.redBits == 8 && a.greenBits == 8 && a.blueBits == 8 && a.alphaBits == 8)
        _pixelFormat = kEAGLColorFormatRGBA8;
    if (a.depthBits == 24 && a.stencilBits == 8)
        _depthFormat = GL_DEPTH24_STENCIL8_OES;
}

GLViewImpl::GLViewImpl()
    : _eaglView(nullptr)
{
}

GLViewImpl::~GLViewImpl()
{
    if (_eaglView) {
        _eaglView->release();
        _eaglView = nullptr;
    }
}

bool GLViewImpl::initWithEAGLView(KTEAGLView* eaglView)
{
    if (!eaglView)
        return false;
    eaglView->retain();
    _eaglView = eaglView;
    _designSize = Size(static_cast<float>(eaglView->getWidth()), static_cast<float>(eaglView->getHeight()));
    _frameSize = _designSize;
    return true;
}

bool GLViewImpl::initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor)
{
    convertAttrs();
    KTEAGLView* eaglView = KTEAGLView::viewWithFrame(rect, _pixelFormat, _depthFormat, false, EGL_NO_CONTEXT, false, 0);
    if (!eaglView)
        return false;
    eaglView->setMultipleTouchEnabled(true);
    return initWithEAGLView(eaglView);
}

bool GLViewImpl::initWithFullScreen(const std::string& viewName)
{
    return initWithRect(viewName, KTEAGLView::getMainScreenBounds(), 1.0f);
}

bool GLViewImpl::isOpenGLReady()
{
    return _eaglView != nullptr;
}

bool GLViewImpl::setContentScaleFactor(float contentScaleFactor)
{
    // Touch positions and keyboard frames are divided by the scales.
    if (!std::isfinite(contentScaleFactor) || contentScaleFactor <= 0.0f)
        return false;
    _scaleX = _scaleY = contentScaleFactor;
    if (_eaglView)
        _eaglView->setNeedsLayout();
    return true;
}

float GLViewImpl::getContentScaleFactor() const
{
    return _eaglView ? _eaglView->getContentScaleFactor() : 1.0f;
}

bool GLViewImpl::isRetinaDisplay() const
{
    return getContentScaleFactor() == 2.0f;
}

void GLViewImpl::end()
{
    if (deferEndToDirector())
        return;
    KTDirectorCaller::destroy();
    if (_eaglView)
        _eaglView->removeFromSuperview();
    release();
}

void GLViewImpl::swapBuffers()
{
    if (_eaglView)
        _eaglView->swapBuffers();
}

void GLViewImpl::setIMEKeyboardState(bool open)
{
    if (!_eaglView)
        return;
    if (open)
        _eaglView->becomeFirstResponder();
    else
        _eaglView->resignFirstResponder();
}

void GLViewImpl::pollEvents()
{
    if (!_eaglView)
        return;
    _eaglView->pollEvents();
    if (!_eaglView->takeWindowResize())
        return;
    // The window was resized: the frame size follows it and the design
    // resolution's policy is applied again (the Director resets its
    // projection and viewport, so the frame about to be drawn and the
    // touches that follow fit the new size); the application hears it as
    // it hears a rotation.
    const int width = _eaglView->getWidth();
    const int height = _eaglView->getHeight();
    if (width <= 0 || height <= 0 || (width == _frameSize.width && height == _frameSize.height))
        return;
    _frameSize = Size(static_cast<float>(width), static_cast<float>(height));
    updateDesignResolutionSize();
    if (Application* application = Application::getInstance())
        application->applicationScreenSizeChanged(width, height);
}

// ---------------------------------------------------------------------------
// The neutral face of this view class

GLView* PlatformGLView::create(const std::string& viewName)
{
    return GLViewImpl::create(viewName);
}

GLView* PlatformGLView::createWithFullScreen(const std::string& viewName)
{
    return GLViewImpl::createWithFullScreen(viewName);
}

GLView* PlatformGLView::createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor)
{
    return GLViewImpl::createWithRect(viewName, rect, frameZoomFactor);
}

const char* PlatformGLView::runtimeTypeName()
{
    return typeid(GLViewImpl).name();
}

} // namespace kite
