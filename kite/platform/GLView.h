#pragma once
// The engine's side of the GL surface. It knows the frame size (the surface
// in pixels) and the design resolution size (the points scenes are laid out
// in); a resolution policy turns the two into scale factors and a viewport.
// Viewport and scissor calls in design points become pixels here, and
// platform touches (platform id, pixel position) become at most 15 Touch
// objects dispatched as touch events. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "kite/base/events/EventTouch.h"
#include "kite/base/Ref.h"
#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"

namespace kite {

class FrameClock;
class KTEAGLView;
class Touch;

// Bit sizes of the GL surface a view is created with, in this order.
struct GLContextAttrs
{
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

// How the design area is fitted into the frame. Scripts pass the numbers.
enum class ResolutionPolicy : int
{
    // Separate horizontal and vertical scales: fills the frame, may distort.
    STRETCH = 0,
    // One scale, the larger: covers the frame, cropped on two sides.
    FILL_CROP = 1,
    // One scale, the smaller: all of the design area shows, with borders.
    FIT_LETTERBOX = 2,
    // The vertical scale for both; the design width is recomputed.
    KEEP_HEIGHT = 3,
    // The horizontal scale for both; the design height is recomputed.
    KEEP_WIDTH = 4,
    // After construction; behaves like STRETCH.
    UNSET = 5,
};

class GLView : public Ref
{
public:
    // Where every view and the platform's backend send what reaches them:
    // touches and device events, the end of a window, the changes of a
    // design size, and the frame driver's ticks. The scene loop installs it
    // (the Director); with none installed a view's touches go nowhere.
    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual void dispatchEvent(Event* event) = 0;
        // True when the sink takes over ending the view (it shows it).
        virtual bool endFromView(GLView* view) = 0;
        virtual void designSizeChanged(GLView* view, const Size& designSize) = 0;
        // The view the sink shows; null for none.
        virtual GLView* getShownView() = 0;
        // Draws one frame at once (the shown view was resized).
        virtual void drawFrame() = 0;
        // One tick of the frame driver, timed by `clock`.
        virtual void mainLoop(FrameClock* clock) = 0;
    };
    static void setSink(Sink* sink);
    // The installed sink, for the backend. Before one is installed the call
    // makes the scene loop, which installs it (the scene loop is made on
    // first use); null when there is none to make.
    static Sink* getSink();

    GLView();
    ~GLView() override;

    // The attributes views are created with; (5, 6, 5, 0, 16, 0) at start.
    static void setGLContextAttrs(GLContextAttrs& glContextAttrs);
    static GLContextAttrs getGLContextAttrs();
    static GLContextAttrs _glContextAttrs;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    // Open: the platform view takes the keyboard; closed: it gives it up.
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose() { return false; }
    // Called by the Director at the start of each frame.
    virtual void pollInputEvents();
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const;
    // Sets the frame size and the design size to (width, height); nothing
    // is recomputed.
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoomFactor(float zoomFactor) {}
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual void setCursorVisible(bool isVisible) {}
    virtual int getRetinaFactor() const { return 1; }
    virtual bool setContentScaleFactor(float scaleFactor) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    // The platform view behind this GL view; null for views without one.
    virtual KTEAGLView* getEAGLView() const { return nullptr; }
    // The quads a slice of a large batch draw should hold on this view's GL,
    // each slice flushed (Renderer::setBatchSliceQuads); 0: draw them whole.
    virtual int getBatchSliceQuads() const { return 0; }
    // The area in points of the quads that slice size suits
    // (Renderer::setBatchSliceQuadArea); 0: the size holds for any quads.
    virtual float getBatchSliceQuadArea() const { return 0.0f; }

    // Under FILL_CROP the part of the design area that shows; otherwise the
    // design size and origin (0, 0).
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    // A zero width or height is ignored. Otherwise stores the size and the
    // policy and recomputes scales and viewport (once the frame is known),
    // then hands the design size to the Director.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const;

    // GL viewport / scissor box from a rectangle in design points.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    // The GL scissor box in design points.
    virtual Rect getScissorRect() const;

    virtual void setViewName(const std::string& viewname);
    const std::string& getViewName() const { return _viewName; }

    // Touches from the platform: count entries of platform ids and positions
    // in frame pixels, origin top-left. A negative count or null arrays are
    // ignored. Ids already down are skipped on begin, unknown ids on the
    // rest; a touch beyond the 15 slots is ignored until it ends.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    // The touches currently down, in slot order (borrowed).
    std::vector<Touch*> getAllTouches() const;

    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

protected:
    // For end(): a view the sink (the Director) still shows is not released
    // under it; the sink is asked to end instead, and ends the view at its
    // next main loop. True when that was done.
    bool deferEndToDirector();

    void updateDesignResolutionSize();
    void handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, intptr_t ids[], float xs[],
                                    float ys[]);

    Size _frameSize;
    Size _designSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX;
    float _scaleY;
    ResolutionPolicy _resolutionPolicy;

private:
    GLView(const GLView&) = delete;
    GLView& operator=(const GLView&) = delete;
};

} // namespace kite
