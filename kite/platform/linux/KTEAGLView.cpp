#include "kite/platform/linux/KTEAGLView.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kite/base/IMEDispatcher.h"
#include "kite/base/Log.h"
#include "kite/base/ThreadPlatform.h"
#include "kite/platform/GLCallStream.h"
#include "kite/platform/GLView.h"
#include "kite/platform/linux/DeviceLinux.h"
#include "kite/platform/linux/KTES2Renderer.h"
#include "kite/platform/linux/X11Window.h"

namespace kite {

const char* const kEAGLColorFormatRGB565 = "EAGLColorFormat565";
const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

const char* const kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
const char* const kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";

namespace {

// The platform's small system font size, in points: the caret sits this far
// above the keyboard.
const float kSmallSystemFontSize = 12.0f;

enum ViewTouchPhase
{
    PHASE_BEGAN,
    PHASE_MOVED,
    PHASE_ENDED,
    PHASE_CANCELLED,
};

KTEAGLView::SurfaceKind s_surfaceKind = KTEAGLView::SurfaceKind::PBUFFER;
bool s_framesOnGLThread = false;
bool s_mainScreenBoundsSet = false;
Rect s_mainScreenBounds;
std::string s_systemVersion = "8.0";

// Views registered for keyboard notices, in order of registration, each with
// the serial of its registration: a view born at a dead one's address gets a
// new one, so a notice pass tells the two apart.
struct KeyboardObserver
{
    KTEAGLView* view;
    uint64_t serial;
};
std::vector<KeyboardObserver> s_keyboardObservers;
uint64_t s_nextObserverSerial = 1;

bool validScale(float scale)
{
    return std::isfinite(scale) && scale > 0.0f;
}

// A frame size in points, truncated to whole points; NaN, infinite and
// negative sizes count as 0.
float wholePoints(float value)
{
    if (!std::isfinite(value) || value <= 0.0f)
        return 0.0f;
    return std::trunc(value);
}

int toPixels(float points, float scale)
{
    const double pixels = static_cast<double>(wholePoints(points)) * scale;
    if (!(pixels > 0.0))
        return 0;
    // Far beyond any GL surface, and it keeps the conversion defined.
    return static_cast<int>(std::min(pixels, 1.0e6));
}

// The view the sink shows (the Director's), null for none.
GLView* shownGLView()
{
    GLView::Sink* sink = GLView::getSink();
    return sink ? sink->getShownView() : nullptr;
}

// The shown GL view when its platform view is this one.
bool isDirectorView(const KTEAGLView* view)
{
    GLView* glView = shownGLView();
    return glView && glView->getEAGLView() == view;
}

} // namespace

// ---------------------------------------------------------------------------
// Settings

void KTEAGLView::setSurfaceKind(SurfaceKind kind)
{
    s_surfaceKind = kind;
}

KTEAGLView::SurfaceKind KTEAGLView::getSurfaceKind()
{
    return s_surfaceKind;
}

void KTEAGLView::setFramesOnGLThread(bool onGLThread)
{
    s_framesOnGLThread = onGLThread;
}

bool KTEAGLView::getFramesOnGLThread()
{
    return s_framesOnGLThread;
}

void KTEAGLView::setMainScreenBounds(const Rect& bounds)
{
    s_mainScreenBounds = bounds;
    s_mainScreenBoundsSet = true;
}

Rect KTEAGLView::getMainScreenBounds()
{
    if (s_mainScreenBoundsSet)
        return s_mainScreenBounds;
    if (DeviceLinux::getIdiom() == DeviceLinux::Idiom::PAD)
        return Rect(0, 0, 1024, 768);
    return Rect(0, 0, 480, 320);
}

void KTEAGLView::setMainScreenScale(float scale)
{
    DeviceLinux::setScreenScale(validScale(scale) ? scale : 0.0f);
}

float KTEAGLView::getMainScreenScale()
{
    return DeviceLinux::getScreenScale();
}

void KTEAGLView::setSystemVersion(const std::string& version)
{
    s_systemVersion = version;
}

const std::string& KTEAGLView::getSystemVersion()
{
    return s_systemVersion;
}

// ---------------------------------------------------------------------------
// Creation

KTEAGLView* KTEAGLView::viewWithFrame(const Rect& frame)
{
    return viewWithFrame(frame, kEAGLColorFormatRGB565, 0, false, EGL_NO_CONTEXT, false, 0);
}

KTEAGLView* KTEAGLView::viewWithFrame(const Rect& frame, const std::string& format)
{
    return viewWithFrame(frame, format, 0, false, EGL_NO_CONTEXT, false, 0);
}

KTEAGLView* KTEAGLView::viewWithFrame(const Rect& frame, const std::string& format, GLuint depth)
{
    return viewWithFrame(frame, format, depth, false, EGL_NO_CONTEXT, false, 0);
}

KTEAGLView* KTEAGLView::viewWithFrame(const Rect& frame, const std::string& format, GLuint depth, bool retained,
                                      EGLContext sharegroup, bool multisampling, unsigned int sampleCount)
{
    auto* view = new KTEAGLView();
    if (!view->initWithFrame(frame, format, depth, retained, sharegroup, multisampling, sampleCount)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

KTEAGLView::KTEAGLView() {}

KTEAGLView::~KTEAGLView()
{
    s_keyboardObservers.erase(std::remove_if(s_keyboardObservers.begin(), s_keyboardObservers.end(),
                                             [this](const KeyboardObserver& o) { return o.view == this; }),
                              s_keyboardObservers.end());
    destroySurface();
}

bool KTEAGLView::initWithFrame(const Rect& frame)
{
    return initWithFrame(frame, kEAGLColorFormatRGB565, 0, false, EGL_NO_CONTEXT, false, 0);
}

bool KTEAGLView::initWithFrame(const Rect& frame, const std::string& format)
{
    return initWithFrame(frame, format, 0, false, EGL_NO_CONTEXT, false, 0);
}

bool KTEAGLView::initWithFrame(const Rect& frame, const std::string& format, GLuint depth, bool retained,
                               EGLContext sharegroup, bool multisampling, unsigned int sampleCount)
{
    if (_renderer)
        return false;
    _frame = frame;
    // The main screen's scale is known before the surface is made, so the
    // surface gets its pixel size at once.
    _contentScaleFactor = getMainScreenScale();
    _isUseUITextField = true;
    _pixelformat = format;
    _depthFormat = depth;
    _multiSampling = multisampling;
    _requestedSamples = sampleCount;
    _preserveBackbuffer = retained;
    setMarkedText(nullptr);

    if (!setupSurfaceWithSharegroup(sharegroup))
        return false;

    _originalRect = _frame;
    _hasKeyboardShowNotification = false;
    _keyboardShowNotification = KTKeyboardNotification();
    // Nothing holds views on this platform: a view is on screen once made.
    didMoveToWindow();
    return true;
}

bool KTEAGLView::initWithCoder(const Rect& bounds)
{
    if (_renderer)
        return false;
    _frame = Rect(0, 0, bounds.size.width, bounds.size.height);
    _contentScaleFactor = 1.0f;
    _pixelformat = kEAGLColorFormatRGB565;
    _depthFormat = 0;
    _multiSampling = false;
    _requestedSamples = 0;
    setMarkedText(nullptr);

    if (!setupSurfaceWithSharegroup(EGL_NO_CONTEXT))
        return false;
    didMoveToWindow();
    return true;
}

GLenum KTEAGLView::convertPixelFormat(const std::string& pixelFormat)
{
    return pixelFormat == kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8_OES;
}

bool KTEAGLView::setupSurfaceWithSharegroup(EGLContext sharegroup)
{
    if (s_surfaceKind == SurfaceKind::WINDOW) {
        _window.reset(new X11Window());
        // The window logged why it has no display.
        if (!_window->openDisplay()) {
            _window.reset();
            return false;
        }
    }

    _renderer.reset(new KTES2Renderer());
    if (!_renderer->initWithDepthFormat(_depthFormat, convertPixelFormat(_pixelformat), sharegroup, _multiSampling,
                                        _requestedSamples, _window.get())) {
        // The renderer logged the failing call; the notice is for a platform
        // without GLES2 only.
        if (_renderer->isGLES2Unavailable())
            log("OpenGL ES 2.O is required.");
        destroySurface();
        return false;
    }

    if (_window && !_window->create(std::max(getWidth(), 1), std::max(getHeight(), 1), _renderer->getNativeVisualId(), "Kite")) {
        destroySurface();
        return false;
    }

    // EGL needs the surface's size to make it, so the first layout of the
    // surface happens here rather than at the first layout pass.
    if (!_renderer->resizeFromLayer(currentLayer())) {
        destroySurface();
        return false;
    }
    _size = _renderer->backingSize();
    _onScreen = true;
    _framePresented = false;
    _lossTold = false;

    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    _discardFramebufferSupported = extensions && std::strstr(extensions, "GL_EXT_discard_framebuffer") != nullptr;

    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        log("OpenGL error 0x%04X in %s %d\n", static_cast<unsigned>(error), __func__, __LINE__);
    startGLThread();
    return true;
}

void KTEAGLView::startGLThread()
{
    if (_drawsOnGLThread || !s_framesOnGLThread || GLCallStream::isRunning())
        return;
    _renderer->releaseCurrent();
    auto attach = [](void* renderer) { return static_cast<KTES2Renderer*>(renderer)->makeCurrent(); };
    auto detach = [](void* renderer) {
        static_cast<KTES2Renderer*>(renderer)->releaseCurrent();
        return true;
    };
    if (GLCallStream::start(attach, detach, _renderer.get())) {
        _drawsOnGLThread = true;
        return;
    }
    log("KTEAGLView: the GL thread could not take the context; frames are drawn here");
    _renderer->makeCurrent();
}

void KTEAGLView::stopGLThread()
{
    if (!_drawsOnGLThread)
        return;
    GLCallStream::stop();
    _drawsOnGLThread = false;
    _renderer->makeCurrent();
}

KTEAGLLayer KTEAGLView::currentLayer() const
{
    KTEAGLLayer layer;
    layer.width = getWidth();
    layer.height = getHeight();
    layer.retainedBacking = _preserveBackbuffer;
    layer.colorFormat = _pixelformat;
    layer.window = _window.get();
    // With a GL thread of its own beside the main thread, a process on two
    // cores has none left for reading frames back: there the window's
    // frames are each shown before the next is drawn (the bunnymark on two
    // cores, 20,000 sprites: 16.2 ms a frame overlapped, 15.1 one by one;
    // without the GL thread 16.1 against 20.6). Off the screen each frame
    // is then drawn before the next too, so that a sprite costs the driver
    // no more memory headless than in a window.
    layer.overlapFrames = !(s_framesOnGLThread && ThreadPlatform::usableCores() < 3);
    return layer;
}

void KTEAGLView::resizeSurface(const KTEAGLLayer& layer)
{
    // The surface is remade where the context is current.
    GLCallStream::run([&] { _renderer->resizeFromLayer(layer); });
    _size = _renderer->backingSize();
}

void KTEAGLView::destroySurface()
{
    stopGLThread();
    if (_renderer) {
        _renderer->destroy();
        _renderer.reset();
    }
    if (_window) {
        _window->close();
        _window.reset();
    }
    _onScreen = false;
}

// ---------------------------------------------------------------------------
// Surface

EGLContext KTEAGLView::getContext() const
{
    return _renderer ? _renderer->getContext() : EGL_NO_CONTEXT;
}

bool KTEAGLView::makeContextCurrent()
{
    if (!_renderer)
        return false;
    // On the GL thread, in turn with the queued calls; without waiting, as a
    // frame starts with this. Another view's context may have been made
    // current there since.
    if (_drawsOnGLThread) {
        KTES2Renderer* renderer = _renderer.get();
        GLCallStream::post([renderer] {
            if (eglGetCurrentContext() != renderer->getContext() || eglGetCurrentSurface(EGL_DRAW) != renderer->getSurface())
                renderer->makeCurrent();
        });
        return true;
    }
    bool current = false;
    GLCallStream::run([&] { current = _renderer->makeCurrent(); });
    return current;
}

void KTEAGLView::layoutSubviews()
{
    _needsLayout = false;
    if (!_renderer)
        return;
    if (_onScreen)
        resizeSurface(currentLayer());
    else
        _size = _renderer->backingSize();

    // The resized surface shows a fresh frame at once.
    if (isDirectorView(this))
        GLView::getSink()->drawFrame();
}

void KTEAGLView::layoutIfNeeded(bool drawFrame)
{
    if (!_needsLayout)
        return;
    if (drawFrame) {
        layoutSubviews();
        return;
    }
    _needsLayout = false;
    if (!_renderer || !_onScreen)
        return;
    resizeSurface(currentLayer());
}

void KTEAGLView::swapBuffers()
{
    if (!_renderer || !_onScreen)
        return;
    GLCallStream::post([this] { presentFrame(); });
    // With a GL thread this frame is drawn there while the next is made.
    GLCallStream::endFrame();
    _framePresented = true;
}

void KTEAGLView::presentFrame()
{
    // Multisampling is never on here, so there is nothing to resolve; the
    // depth buffer need not be kept past the frame.
    if (_discardFramebufferSupported && _depthFormat != 0 && !_renderer->isMultiSampling()) {
        static auto discard = reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(eglGetProcAddress("glDiscardFramebufferEXT"));
        GLint framebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        // The surface's own framebuffer names its attachments GL_DEPTH_EXT.
        if (discard && framebuffer == 0) {
            const GLenum attachments[] = {GL_DEPTH_EXT};
            discard(GL_FRAMEBUFFER, 1, attachments);
        }
    }
    _renderer->presentRenderbuffer();
}

void KTEAGLView::setFrame(const Rect& frame)
{
    const bool resized = !frame.size.equals(_frame.size);
    _frame = frame;
    if (resized)
        layoutSubviews();
}

Rect KTEAGLView::getBounds() const
{
    return Rect(0, 0, _frame.size.width, _frame.size.height);
}

void KTEAGLView::setContentScaleFactor(float scale)
{
    if (validScale(scale))
        _contentScaleFactor = scale;
}

int KTEAGLView::getWidth() const
{
    return toPixels(_frame.size.width, _contentScaleFactor);
}

int KTEAGLView::getHeight() const
{
    return toPixels(_frame.size.height, _contentScaleFactor);
}

Vec2 KTEAGLView::convertPointFromViewToSurface(const Vec2& point) const
{
    const Rect bounds = getBounds();
    return Vec2((point.x - bounds.origin.x) / bounds.size.width * _size.width,
                (point.y - bounds.origin.y) / bounds.size.height * _size.height);
}

Rect KTEAGLView::convertRectFromViewToSurface(const Rect& rect) const
{
    const Rect bounds = getBounds();
    const Vec2 origin = convertPointFromViewToSurface(rect.origin);
    return Rect(origin.x, origin.y, rect.size.width * _size.width / bounds.size.width,
                rect.size.height * _size.height / bounds.size.height);
}

void KTEAGLView::removeFromSuperview()
{
    if (!_onScreen)
        return;
    _onScreen = false;
    stopGLThread();
    if (_renderer)
        _renderer->destroySurface();
    if (_window)
        _window->destroyWindow();
}

void KTEAGLView::didMoveToWindow()
{
    // One registration per view: a second one would deliver every notice twice.
    if (_observingKeyboard)
        return;
    _observingKeyboard = true;
    s_keyboardObservers.push_back(KeyboardObserver {this, s_nextObserverSerial++});
}

void KTEAGLView::pollEvents()
{
    if (_window && _onScreen && _framePresented) {
        // Keep this view alive while its events run arbitrary callbacks.
        retain();
        X11Window::Event event;
        _window->catchUp();
        while (_onScreen && _window && _window->nextEvent(event)) {
            const float scale = _contentScaleFactor;
            switch (event.type) {
            case X11Window::Event::Type::BUTTON_DOWN:
                touchesBegan({{0, Vec2(event.x / scale, event.y / scale)}});
                break;
            case X11Window::Event::Type::BUTTON_MOVE:
                touchesMoved({{0, Vec2(event.x / scale, event.y / scale)}});
                break;
            case X11Window::Event::Type::BUTTON_UP:
                touchesEnded({{0, Vec2(event.x / scale, event.y / scale)}});
                break;
            case X11Window::Event::Type::TEXT:
                if (hasTypingTarget())
                    insertText(event.text);
                break;
            case X11Window::Event::Type::DELETE_BACKWARD:
                if (hasTypingTarget())
                    deleteBackward();
                break;
            case X11Window::Event::Type::CLOSE:
                if (isDirectorView(this))
                    GLView::getSink()->endFromView(shownGLView());
                break;
            case X11Window::Event::Type::RESIZED:
                // The frame follows the window; the surface is laid out
                // below, without an extra frame.
                if (event.width > 0 && event.height > 0) {
                    _frame.size = Size(event.width / scale, event.height / scale);
                    _needsLayout = true;
                    _windowResized = true;
                }
                break;
            }
        }
        // Already inside the frame: no extra one.
        layoutIfNeeded(false);
        endIfWindowLost();
        release();
        return;
    }
    layoutIfNeeded(false);
    endIfWindowLost();
}

bool KTEAGLView::takeWindowResize()
{
    const bool resized = _windowResized;
    _windowResized = false;
    return resized;
}

void KTEAGLView::endIfWindowLost()
{
    // Noticed by whichever thread touched the display; the Director's end
    // takes the view off the screen, its GL threads stopped in order.
    if (!_window || !_onScreen || _lossTold || _window->getLoss() == X11Window::Loss::NONE)
        return;
    _lossTold = true;
    if (isDirectorView(this))
        GLView::getSink()->endFromView(shownGLView());
}

bool KTEAGLView::hasTypingTarget() const
{
    // A native field that has the keyboard is the dispatcher's attached
    // delegate, so the view's own text path reaches it.
    return _isFirstResponder || std::any_of(_subviews.begin(), _subviews.end(), [](const KTSubview* subview) {
               return subview->isFirstResponder();
           });
}

// ---------------------------------------------------------------------------
// Touches

void KTEAGLView::handleTouches(int phase, const std::vector<KTPlatformTouch>& touches)
{
    intptr_t ids[MAX_TOUCHES_PER_CALL] = {};
    float xs[MAX_TOUCHES_PER_CALL] = {};
    float ys[MAX_TOUCHES_PER_CALL] = {};
    int count = 0;
    for (const KTPlatformTouch& touch : touches) {
        if (count == MAX_TOUCHES_PER_CALL)
            break;
        ids[count] = touch.id;
        xs[count] = touch.location.x * _contentScaleFactor;
        ys[count] = touch.location.y * _contentScaleFactor;
        ++count;
    }
    if (count == 0)
        return;

    GLView* glView = shownGLView();
    if (!glView)
        return;
    switch (phase) {
    case PHASE_BEGAN:
        glView->handleTouchesBegin(count, ids, xs, ys);
        break;
    case PHASE_MOVED:
        glView->handleTouchesMove(count, ids, xs, ys);
        break;
    case PHASE_ENDED:
        glView->handleTouchesEnd(count, ids, xs, ys);
        break;
    default:
        glView->handleTouchesCancel(count, ids, xs, ys);
        break;
    }
}

void KTEAGLView::touchesBegan(const std::vector<KTPlatformTouch>& touches)
{
    if (_isKeyboardShown)
        handleTouchesAfterKeyboardShow();
    handleTouches(PHASE_BEGAN, touches);
}

void KTEAGLView::touchesMoved(const std::vector<KTPlatformTouch>& touches)
{
    handleTouches(PHASE_MOVED, touches);
}

void KTEAGLView::touchesEnded(const std::vector<KTPlatformTouch>& touches)
{
    handleTouches(PHASE_ENDED, touches);
}

void KTEAGLView::touchesCancelled(const std::vector<KTPlatformTouch>& touches)
{
    handleTouches(PHASE_CANCELLED, touches);
}

// ---------------------------------------------------------------------------
// Text input

bool KTEAGLView::canBecomeFirstResponder()
{
    setMarkedText(nullptr);
    return !_isUseUITextField;
}

bool KTEAGLView::becomeFirstResponder()
{
    _isUseUITextField = false;
    if (!canBecomeFirstResponder())
        return false;
    _isFirstResponder = true;
    return true;
}

bool KTEAGLView::resignFirstResponder()
{
    _isUseUITextField = true;
    _isFirstResponder = false;
    return true;
}

void KTEAGLView::insertText(const std::string& text)
{
    setMarkedText(nullptr);
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
}

void KTEAGLView::deleteBackward()
{
    setMarkedText(nullptr);
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void KTEAGLView::setMarkedText(const char* markedText)
{
    if (!markedText) {
        _hasMarkedText = false;
        _markedText.clear();
        return;
    }
    if (_hasMarkedText && _markedText == markedText)
        return;
    _markedText = markedText;
    _hasMarkedText = true;
}

void KTEAGLView::unmarkText()
{
    if (!_hasMarkedText)
        return;
    // Moved out first: the delegate may set new marked text while it runs.
    const std::string text = std::move(_markedText);
    _markedText.clear();
    _hasMarkedText = false;
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
}

int KTEAGLView::currentOrientation() const
{
    if (std::strtof(s_systemVersion.c_str(), nullptr) >= 8.0f)
        return DeviceLinux::ORIENTATION_PORTRAIT;
    return DeviceLinux::getInterfaceOrientation();
}

void KTEAGLView::onUIKeyboardNotification(const KTKeyboardNotification& notification)
{
    Rect begin = notification.beginFrame;
    Rect end = notification.endFrame;
    Size viewSize = _frame.size;
    const float W = viewSize.width;
    const float H = viewSize.height;

    // Origin at the bottom left of the screen as the user sees it.
    switch (currentOrientation()) {
    case DeviceLinux::ORIENTATION_PORTRAIT:
        begin.origin.y = H - begin.origin.y - begin.size.height;
        end.origin.y = H - end.origin.y - end.size.height;
        break;
    case DeviceLinux::ORIENTATION_PORTRAIT_UPSIDE_DOWN:
        begin.origin.x = W - (begin.origin.x + begin.size.width);
        end.origin.x = W - (end.origin.x + end.size.width);
        break;
    case DeviceLinux::ORIENTATION_LANDSCAPE_LEFT:
        for (Rect* r : {&begin, &end}) {
            const Rect old = *r;
            r->size = Size(old.size.height, old.size.width);
            r->origin = Vec2(old.origin.y, W - old.origin.x - old.size.width);
        }
        viewSize = Size(H, W);
        break;
    case DeviceLinux::ORIENTATION_LANDSCAPE_RIGHT:
        for (Rect* r : {&begin, &end}) {
            const Rect old = *r;
            r->size = Size(old.size.height, old.size.width);
            r->origin = Vec2(old.origin.y, old.origin.x);
        }
        viewSize = Size(H, W);
        break;
    default:
        break;
    }

    // Points to pixels.
    const float scale = _contentScaleFactor;
    for (Rect* r : {&begin, &end})
        *r = Rect(r->origin.x * scale, r->origin.y * scale, r->size.width * scale, r->size.height * scale);

    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetY = 0.0f;
    if (GLView* glView = shownGLView()) {
        scaleX = glView->getScaleX();
        scaleY = glView->getScaleY();
        offsetY = glView->getViewPortRect().origin.y;
    }
    if (offsetY < 0.0f) {
        begin.origin.y += offsetY;
        begin.size.height -= offsetY;
        end.size.height -= offsetY;
    }

    // Pixels to design units.
    for (Rect* r : {&begin, &end})
        *r = Rect(r->origin.x / scaleX, r->origin.y / scaleY, r->size.width / scaleX, r->size.height / scaleY);

    IMEKeyboardNotificationInfo info;
    info.begin = begin;
    info.end = end;
    info.duration = static_cast<float>(notification.animationDuration);

    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    const std::string& name = notification.name;
    if (name == kKeyboardWillShowNotification) {
        _keyboardShowNotification = notification;
        _hasKeyboardShowNotification = true;
        dispatcher->dispatchKeyboardWillShow(info);
    } else if (name == kKeyboardDidShowNotification) {
        dispatcher->dispatchKeyboardDidShow(info);
        _caretRect = end;
        _caretRect.origin.y = viewSize.height - (end.origin.y + end.size.height + kSmallSystemFontSize);
        _caretRect.size.height = 0;
        _isKeyboardShown = true;
    } else if (name == kKeyboardWillHideNotification) {
        dispatcher->dispatchKeyboardWillHide(info);
    } else if (name == kKeyboardDidHideNotification) {
        _caretRect = Rect::ZERO;
        dispatcher->dispatchKeyboardDidHide(info);
        _isKeyboardShown = false;
    }
}

void KTEAGLView::postKeyboardNotification(const KTKeyboardNotification& notification)
{
    // Handlers may make or destroy views: walk a copy and skip views that
    // went away meanwhile. The notice is copied too, since it may be a
    // view's stored one.
    const KTKeyboardNotification notice = notification;
    const std::vector<KeyboardObserver> observers = s_keyboardObservers;
    for (const KeyboardObserver& observer : observers) {
        const bool stillRegistered = std::any_of(s_keyboardObservers.begin(), s_keyboardObservers.end(), [&observer](const KeyboardObserver& o) {
            return o.view == observer.view && o.serial == observer.serial;
        });
        if (stillRegistered)
            observer.view->onUIKeyboardNotification(notice);
    }
}

void KTEAGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance)
{
    if (!std::isfinite(distance) || distance < 0.0f)
        distance = 0.0f;
    float scaleY = 1.0f;
    if (GLView* glView = shownGLView())
        scaleY = glView->getScaleY();
    distance = distance * scaleY / _contentScaleFactor;

    Rect frame = _originalRect;
    switch (currentOrientation()) {
    case DeviceLinux::ORIENTATION_PORTRAIT:
        frame.origin.y -= distance;
        break;
    case DeviceLinux::ORIENTATION_PORTRAIT_UPSIDE_DOWN:
        frame.origin.y += distance;
        break;
    case DeviceLinux::ORIENTATION_LANDSCAPE_RIGHT:
        frame.origin.x += distance;
        break;
    case DeviceLinux::ORIENTATION_LANDSCAPE_LEFT:
        frame.origin.x -= distance;
        break;
    default:
        return;
    }
    setFrame(frame);
}

void KTEAGLView::doAnimationWhenAnotherEditBeClicked()
{
    if (_hasKeyboardShowNotification)
        postKeyboardNotification(_keyboardShowNotification);
}

void KTEAGLView::handleTouchesAfterKeyboardShow()
{
    for (KTSubview* subview : _subviews) {
        const char* name = subview->getClassName();
        if (!name)
            continue;
        const bool isTextField = std::strcmp(name, "KTCustomUITextField") == 0 || std::strcmp(name, "UICustomUITextField") == 0;
        if (isTextField && subview->isFirstResponder()) {
            subview->resignFirstResponder();
            break;
        }
    }
}

void KTEAGLView::addSubview(KTSubview* subview)
{
    if (subview && std::find(_subviews.begin(), _subviews.end(), subview) == _subviews.end())
        _subviews.push_back(subview);
}

void KTEAGLView::removeSubview(KTSubview* subview)
{
    _subviews.erase(std::remove(_subviews.begin(), _subviews.end(), subview), _subviews.end());
}

} // namespace kite
