#pragma once
// The platform view the GL view draws into. It owns the GL surface (through
// its KTES2Renderer), presents each finished frame, redraws at once when
// its layout changes, turns platform touches into the GL view's touch
// calls, and is the keyboard's text-input target.
//
// The surface is an off-screen pbuffer by default; with
// setSurfaceKind(SurfaceKind::WINDOW) views made afterwards open an X11
// window (drawn through shared memory where the server allows it, else
// through EGL on X11: see KTES2Renderer), whose left mouse button is touch 0
// and whose keys reach the text input while the view, or a native field laid
// over it, has the keyboard.
//
// Frames and bounds are in points; the surface is in pixels (points times
// the content scale factor). Main thread only.

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kite/base/Ref.h"
#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"

namespace kite {

class KTES2Renderer;
struct KTEAGLLayer;
class X11Window;

// Colour format names.
extern const char* const kEAGLColorFormatRGB565; // "EAGLColorFormat565"
extern const char* const kEAGLColorFormatRGBA8; // "EAGLColorFormatRGBA8"

// Keyboard notification names.
extern const char* const kKeyboardWillShowNotification; // "UIKeyboardWillShowNotification"
extern const char* const kKeyboardDidShowNotification; // "UIKeyboardDidShowNotification"
extern const char* const kKeyboardWillHideNotification; // "UIKeyboardWillHideNotification"
extern const char* const kKeyboardDidHideNotification; // "UIKeyboardDidHideNotification"

// One keyboard notice: frames in the view's points, origin top-left.
struct KTKeyboardNotification
{
    std::string name;
    Rect beginFrame;
    Rect endFrame;
    double animationDuration = 0.0;
};

// One platform touch: an id that stays the same for one finger from down to
// up, and its location in the view's points, origin top-left.
struct KTPlatformTouch
{
    intptr_t id;
    Vec2 location;
};

// A native child view laid over the GL view (an edit box's text field).
class KTSubview
{
public:
    virtual ~KTSubview() = default;
    // The view's class name, e.g. "KTCustomUITextField".
    virtual const char* getClassName() const = 0;
    virtual bool isFirstResponder() const = 0;
    virtual bool resignFirstResponder() = 0;
};

class KTEAGLView : public Ref
{
public:
    enum class SurfaceKind
    {
        PBUFFER, // off-screen, needs no display server
        WINDOW, // an X11 window on $DISPLAY
    };

    // ---- settings of this platform ------------------------------------------
    // The surface of views made from now on. Default PBUFFER.
    static void setSurfaceKind(SurfaceKind kind);
    static SurfaceKind getSurfaceKind();
    // Whether views made from now on draw each frame on a GL thread of its
    // own while the next frame is made (GLCallStream); the first such view
    // takes the thread. Off by default.
    static void setFramesOnGLThread(bool onGLThread);
    static bool getFramesOnGLThread();
    // The main screen in points: set, or by the device's kind
    // (DeviceLinux::getIdiom: a tablet 1024 x 768, a phone 480 x 320).
    static void setMainScreenBounds(const Rect& bounds);
    static Rect getMainScreenBounds();
    // The main screen's scale: the device services' screen scale
    // (DeviceLinux::getScreenScale, from $KITE_CONTENT_SCALE unless set),
    // which setting it sets. Values <= 0 or not finite take the set one
    // back.
    static void setMainScreenScale(float scale);
    static float getMainScreenScale();
    // The system version text; "8.0" unless set. From 8 on the keyboard
    // frames are always taken in portrait.
    static void setSystemVersion(const std::string& version);
    static const std::string& getSystemVersion();

    // ---- creation --------------------------------------------------------------
    // Autoreleased views; null when the surface cannot be made.
    static KTEAGLView* viewWithFrame(const Rect& frame);
    static KTEAGLView* viewWithFrame(const Rect& frame, const std::string& format);
    static KTEAGLView* viewWithFrame(const Rect& frame, const std::string& format, GLuint depth);
    // sharegroup: a context to share objects with (EGL_NO_CONTEXT: none);
    // it must belong to a view of the same surface kind.
    static KTEAGLView* viewWithFrame(const Rect& frame, const std::string& format, GLuint depth, bool retained,
                                     EGLContext sharegroup, bool multisampling, unsigned int sampleCount);

    KTEAGLView();
    ~KTEAGLView() override;

    // RGB565, no depth.
    bool initWithFrame(const Rect& frame);
    bool initWithFrame(const Rect& frame, const std::string& format);
    // Stores the formats and flags and sets up the surface; false when that
    // fails, with the reason logged ("OpenGL ES 2.O is required." when this
    // platform has no GLES2 at all). Then records the frame
    // as the initial frame and takes the main screen's scale.
    bool initWithFrame(const Rect& frame, const std::string& format, GLuint depth, bool retained,
                       EGLContext sharegroup, bool multisampling, unsigned int sampleCount);
    // A view laid out elsewhere (made from an interface file on other
    // platforms): RGB565, no depth, surface of the given bounds. It keeps a
    // zero initial frame and scale 1, and takes the keyboard at once.
    bool initWithCoder(const Rect& bounds);

    // GL colour format of a format name: GL_RGB565 for "EAGLColorFormat565",
    // GL_RGBA8_OES for any other.
    static GLenum convertPixelFormat(const std::string& pixelFormat);

    // ---- surface ----------------------------------------------------------------
    const std::string& getPixelFormat() const { return _pixelformat; }
    GLuint getDepthFormat() const { return _depthFormat; }
    // The surface size in pixels after the last layout.
    const Size& getSurfaceSize() const { return _size; }
    EGLContext getContext() const;
    // Makes this view's context and surface current on the calling thread.
    bool makeContextCurrent();
    KTES2Renderer* getRenderer() const { return _renderer.get(); }
    bool isMultiSampling() const { return _multiSampling; }
    // Changes only the view's flag, not the renderer.
    void setMultiSampling(bool multiSampling) { _multiSampling = multiSampling; }
    bool isDiscardFramebufferSupported() const { return _discardFramebufferSupported; }
    bool isPreserveBackbuffer() const { return _preserveBackbuffer; }
    // The X11 window, null for an off-screen view.
    X11Window* getWindow() const { return _window.get(); }

    // Re-sizes the surface to the bounds times the content scale, takes its
    // size and, when this is the Director's view, draws a frame at once.
    void layoutSubviews();
    // Asks for a layout at the next layoutIfNeeded (the GL view's event poll
    // runs it before the frame is drawn).
    void setNeedsLayout() { _needsLayout = true; }
    // A pending layout, without the extra frame when drawFrame is false.
    void layoutIfNeeded(bool drawFrame = true);
    bool needsLayout() const { return _needsLayout; }
    // Presents the finished frame.
    void swapBuffers();

    // Frame in points; a new size lays the view out again. Bounds: origin
    // (0, 0), the frame's size.
    const Rect& getFrame() const { return _frame; }
    void setFrame(const Rect& frame);
    Rect getBounds() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    // Values <= 0 or not finite are ignored. The caller asks for the layout.
    void setContentScaleFactor(float scale);
    void setMultipleTouchEnabled(bool enabled) { _multipleTouchEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return _multipleTouchEnabled; }

    // The surface size in pixels: bounds truncated to whole points, times the
    // content scale factor, truncated.
    int getWidth() const;
    int getHeight() const;
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;

    // Takes the view off the screen: the window closes and the surface goes;
    // the view's GL context stays until the view is destroyed.
    void removeFromSuperview();
    bool isOnScreen() const { return _onScreen; }
    // Registers the view for keyboard notices.
    void didMoveToWindow();

    // Handles the window's pending events (mouse as touch 0, keys to the
    // text input while the view or a native field laid over it has the
    // keyboard, a new size of the window becomes the frame's, close ends
    // the Director, and so does the loss of the window or its display) and
    // then a pending layout without an extra frame. Off-screen views: the layout only. Until its window has
    // shown a frame the events stay queued, as a device's view takes no touch
    // before it is drawn: the first frame enters the first scene after this
    // poll, and touches taken before would find its listeners still paused.
    void pollEvents();
    // Whether the window was resized (from outside: by the user, the window
    // manager or another client) since the last call; the frame has
    // followed it. For the GL view, which then takes the new frame size.
    bool takeWindowResize();

    // ---- touches -----------------------------------------------------------------
    // Hand at most 10 touches per call (the rest are dropped) to the
    // Director's GL view, positions multiplied by the content scale.
    void touchesBegan(const std::vector<KTPlatformTouch>& touches);
    void touchesMoved(const std::vector<KTPlatformTouch>& touches);
    void touchesEnded(const std::vector<KTPlatformTouch>& touches);
    void touchesCancelled(const std::vector<KTPlatformTouch>& touches);
    static constexpr int MAX_TOUCHES_PER_CALL = 10;

    // ---- text input --------------------------------------------------------------
    // Clears the marked text; true unless native text fields own the keyboard.
    bool canBecomeFirstResponder();
    // Takes the keyboard (the engine asked for it); true when taken.
    bool becomeFirstResponder();
    // Gives the keyboard up; from then on native text fields have it again.
    bool resignFirstResponder();
    bool isFirstResponder() const { return _isFirstResponder; }
    bool isUseUITextField() const { return _isUseUITextField; }

    bool hasText() const { return false; }
    // Drops the composition and sends the UTF-8 text to the dispatcher.
    void insertText(const std::string& text);
    // Drops the composition and sends a deletion to the dispatcher.
    void deleteBackward();
    // Holds the input method's composition (null: none); never sent while composing.
    void setMarkedText(const char* markedText);
    // Sends a held composition as text and drops it.
    void unmarkText();
    bool hasMarkedText() const { return _hasMarkedText; }
    const std::string& getMarkedText() const { return _markedText; }
    Rect caretRectForPosition() const { return _caretRect; }

    // Converts a keyboard notice to design coordinates and hands it to the
    // input-method dispatcher (see the notification names).
    void onUIKeyboardNotification(const KTKeyboardNotification& notification);
    // Delivers a keyboard notice to every view registered by didMoveToWindow,
    // as the platform's notification centre does.
    static void postKeyboardNotification(const KTKeyboardNotification& notification);

    bool isKeyboardShown() const { return _isKeyboardShown; }
    // Shifts the view away from the keyboard by distance design units
    // (negative counts as 0), from its initial frame. There is no animation
    // here: the frame changes at once.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // Posts the stored will-show notice again.
    void doAnimationWhenAnotherEditBeClicked();
    // Resigns the first native text field that has the keyboard.
    void handleTouchesAfterKeyboardShow();
    // Native child views, not owned; a view removes itself before it goes.
    void addSubview(KTSubview* subview);
    void removeSubview(KTSubview* subview);
    const Rect& getOriginalRect() const { return _originalRect; }

private:
    KTEAGLView(const KTEAGLView&) = delete;
    KTEAGLView& operator=(const KTEAGLView&) = delete;

    bool setupSurfaceWithSharegroup(EGLContext sharegroup);
    void destroySurface();
    // Frames drawn on a GL thread of their own (setFramesOnGLThread): the
    // thread takes this view's context; stopping gives it back.
    void startGLThread();
    void stopGLThread();
    // The frame's end on the thread that holds the context.
    void presentFrame();
    // The layer the surface is sized and made by, from the view as it is.
    KTEAGLLayer currentLayer() const;
    void resizeSurface(const KTEAGLLayer& layer);
    void handleTouches(int phase, const std::vector<KTPlatformTouch>& touches);
    // The view or one of its native fields has the keyboard.
    bool hasTypingTarget() const;
    // Ends the Director once the window or its display is lost.
    void endIfWindowLost();
    int currentOrientation() const;

    std::unique_ptr<KTES2Renderer> _renderer;
    std::string _pixelformat;
    GLuint _depthFormat = 0;
    bool _preserveBackbuffer = false;
    Size _size;
    bool _discardFramebufferSupported = false;
    unsigned int _requestedSamples = 0;
    bool _multiSampling = false;

    bool _isUseUITextField = false;
    bool _hasMarkedText = false;
    std::string _markedText;
    Rect _caretRect;
    Rect _originalRect;
    bool _hasKeyboardShowNotification = false;
    KTKeyboardNotification _keyboardShowNotification;
    bool _isKeyboardShown = false;

    Rect _frame;
    float _contentScaleFactor = 1.0f;
    bool _multipleTouchEnabled = false;
    bool _isFirstResponder = false;
    bool _needsLayout = false;
    bool _windowResized = false;
    bool _onScreen = false;
    // The window has presented a frame since it was made.
    bool _framePresented = false;
    // The window's loss was acted on.
    bool _lossTold = false;
    bool _observingKeyboard = false;
    bool _drawsOnGLThread = false;
    std::unique_ptr<X11Window> _window;
    std::vector<KTSubview*> _subviews;
};

} // namespace kite
