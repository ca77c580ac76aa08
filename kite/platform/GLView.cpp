/*
 * Converts between frame pixels and design points, and turns the platform's touches into touch
 * events. The design size and resolution policy give a scale per axis and a viewport rectangle;
 * viewport and scissor calls multiply by the scale and add the rectangle's origin, while touches
 * subtract the origin and divide. Touches share one slot table: a finger takes a slot on begin,
 * keeps it through moves and gives it back on end or cancel. Events and size changes go to the
 * sink, if one is set. Set the frame size before the design size, since setFrameSize overwrites
 * the latter.
 */
#include "kite/platform/GLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "kite/base/BaseContext.h"
#include "kite/base/events/Touch.h"
#include "kite/math/TruncateToRange.h"

namespace kite {

namespace {

// The touch table, shared by every view of the process: one slot per finger
// that is down, a bit per used slot, and the platform id of each finger.
Touch* s_touchSlots[EventTouch::MAX_TOUCHES] = {};
// Bit i marks slot i as taken, so MAX_TOUCHES must not exceed the number of bits in an unsigned
// int.
unsigned int s_usedSlotBits = 0;
std::map<intptr_t, int> s_touchIdToSlot;

// Takes the lowest clear bit: with 0b1011 in use, slot 2 is next. Gives -1 when all slots are
// taken.
int takeFreeSlot()
{
    for (int i = 0; i < EventTouch::MAX_TOUCHES; ++i) {
        const unsigned int bit = 1u << i;
        if ((s_usedSlotBits & bit) == 0) {
            s_usedSlotBits |= bit;
            return i;
        }
    }
    return -1;
}

// Not owned: the sink must outlive its use here or be replaced through setSink.
GLView::Sink* glViewSink = nullptr;

// The event lives on the stack for the length of the dispatch, so a receiver must not keep its
// address.
void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches)
{
    if (!glViewSink)
        return;
    EventTouch event;
    event.setEventCode(code);
    event.setTouches(touches);
    glViewSink->dispatchEvent(&event);
}

} // namespace

void GLView::setSink(Sink* sink)
{
    glViewSink = sink;
}

// The context is ensured before the pointer is read, so a sink set during that call is the one
// returned.
GLView::Sink* GLView::getSink()
{
    BaseContext::makeIfNone();
    return glViewSink;
}

GLContextAttrs GLView::_glContextAttrs = {5, 6, 5, 0, 16, 0};

void GLView::setGLContextAttrs(GLContextAttrs& glContextAttrs)
{
    _glContextAttrs = glContextAttrs;
}

GLContextAttrs GLView::getGLContextAttrs()
{
    return _glContextAttrs;
}

GLView::GLView()
    : _scaleX(1.0f)
    , _scaleY(1.0f)
    , _resolutionPolicy(ResolutionPolicy::UNSET)
{
}

GLView::~GLView() {}

// Without a sink the answer is false.
bool GLView::deferEndToDirector()
{
    return glViewSink && glViewSink->endFromView(this);
}

void GLView::pollInputEvents()
{
    pollEvents();
}

const Size& GLView::getFrameSize() const
{
    return _frameSize;
}

// Computes no scale or viewport: those keep their old values until updateDesignResolutionSize
// runs.
void GLView::setFrameSize(float width, float height)
{
    _frameSize = Size(width, height);
    _designSize = _frameSize;
}

void GLView::updateDesignResolutionSize()
{
    // Each comparison is false for NaN, so a NaN side waits like a zero one.
    if (!(_frameSize.width > 0.0f && _frameSize.height > 0.0f && _designSize.width > 0.0f && _designSize.height > 0.0f))
        return;

    _scaleX = _frameSize.width / _designSize.width;
    _scaleY = _frameSize.height / _designSize.height;

    switch (_resolutionPolicy) {
    case ResolutionPolicy::FILL_CROP:
        // The larger scale covers the frame and lets the rest run over. A 960 x 640 design in a
        // 1920 x 1080 frame has scales 2 and 1.6875; 2 is used, and the viewport is 1920 x 1280 at
        // y -100.
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIT_LETTERBOX:
        // The smaller scale keeps the whole design in the frame: the same sizes use 1.6875 and
        // give a 1620 x 1080 viewport at x 150.
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::KEEP_HEIGHT:
        _scaleX = _scaleY;
        // The width is replaced by what the frame shows at the height's scale: 1920 / 1.6875 is
        // about 1137.8, rounded up to 1138 so that no gap is left at the sides.
        _designSize.width = std::ceil(_frameSize.width / _scaleX);
        break;
    case ResolutionPolicy::KEEP_WIDTH:
        _scaleY = _scaleX;
        // The mirror case: at the width's scale of 2, the design height becomes 1080 / 2 = 540.
        _designSize.height = std::ceil(_frameSize.height / _scaleY);
        break;
    // Other policies keep the two scales apart, which stretches the design over the frame.
    default:
        break;
    }

    const float viewPortW = _designSize.width * _scaleX;
    const float viewPortH = _designSize.height * _scaleY;
    // Centres the viewport; the origin is negative on an axis where it is larger than the frame.
    _viewPortRect.setRect((_frameSize.width - viewPortW) / 2, (_frameSize.height - viewPortH) / 2, viewPortW,
                          viewPortH);

    // Comes last, so the sink finds the final scale, viewport and design size.
    if (glViewSink)
        glViewSink->designSizeChanged(this, _designSize);
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy)
{
    // A zero, infinite or NaN side gives no scale: the call is ignored.
    if (width == 0.0f || height == 0.0f || !std::isfinite(width) || !std::isfinite(height))
        return;
    // Only a request under KEEP_HEIGHT and KEEP_WIDTH, where the update replaces one side.
    _designSize = Size(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

const Size& GLView::getDesignResolutionSize() const
{
    return _designSize;
}

// FILL_CROP pushes part of the design outside the frame; what shows is the frame in points, so
// 1920 x 1080 at scale 2 shows 960 x 540 of a 960 x 640 design.
Size GLView::getVisibleSize() const
{
    if (_resolutionPolicy == ResolutionPolicy::FILL_CROP)
        return Size(_frameSize.width / _scaleX, _frameSize.height / _scaleY);
    return _designSize;
}

// The cropped part is split evenly between both sides: in that example y is (640 - 540) / 2 = 50.
Vec2 GLView::getVisibleOrigin() const
{
    if (_resolutionPolicy == ResolutionPolicy::FILL_CROP)
        return Vec2((_designSize.width - _frameSize.width / _scaleX) / 2,
                    (_designSize.height - _frameSize.height / _scaleY) / 2);
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const
{
    const Vec2 origin = getVisibleOrigin();
    const Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

namespace {

// A pixel coordinate or extent for GL: the magnitude is held to 2^30, far past
// any framebuffer, so that the sum of a coordinate and an extent (a box's far
// edge) stays in the int range; NaN gives 0.
GLint toPixels(float value)
{
    return truncateToRange(value, -(1 << 30), 1 << 30);
}

} // namespace

// The viewport origin shifts positions but not extents. At scale 1.6875 and origin x 150, x 100
// becomes 318.75 before the conversion to whole pixels.
void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    glViewport(toPixels(x * _scaleX + _viewPortRect.origin.x), toPixels(y * _scaleY + _viewPortRect.origin.y),
               toPixels(w * _scaleX), toPixels(h * _scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    glScissor(toPixels(x * _scaleX + _viewPortRect.origin.x), toPixels(y * _scaleY + _viewPortRect.origin.y),
              toPixels(w * _scaleX), toPixels(h * _scaleY));
}

bool GLView::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

// Undoes the mapping of setScissorInPoints. GL holds whole pixels, so the result may differ
// slightly from the values set.
Rect GLView::getScissorRect() const
{
    GLfloat box[4] = {0, 0, 0, 0};
    glGetFloatv(GL_SCISSOR_BOX, box);
    return Rect((box[0] - _viewPortRect.origin.x) / _scaleX, (box[1] - _viewPortRect.origin.y) / _scaleY,
                box[2] / _scaleX, box[3] / _scaleY);
}

void GLView::setViewName(const std::string& viewname)
{
    _viewName = viewname;
}

// In slot order. The pointers are borrowed: the table's reference goes when the finger ends or is
// cancelled.
std::vector<Touch*> GLView::getAllTouches() const
{
    std::vector<Touch*> touches;
    for (int i = 0; i < EventTouch::MAX_TOUCHES; ++i) {
        if ((s_usedSlotBits & (1u << i)) && s_touchSlots[i])
            touches.push_back(s_touchSlots[i]);
    }
    return touches;
}

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[])
{
    if (num <= 0 || !ids || !xs || !ys)
        return;

    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        const intptr_t id = ids[i];
        // A finger already down is skipped, as is an id repeated within this call, since the map
        // is filled as the loop goes.
        if (s_touchIdToSlot.count(id))
            continue;
        const int slot = takeFreeSlot();
        // A finger without a slot is dropped; its later moves and end find no id and are ignored
        // too.
        if (slot < 0)
            continue;

        // This first reference belongs to the table and is released in handleTouchesOfEndOrCancel.
        Touch* touch = new Touch();
        s_touchSlots[slot] = touch;
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        s_touchIdToSlot[id] = slot;
        touches.push_back(touch);
    }

    if (touches.empty())
        return;
    dispatchTouches(EventTouch::EventCode::BEGAN, touches);
}

// The Touch made at begin is updated in place, so a finger keeps the same object and slot number
// until it ends.
void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[])
{
    if (num <= 0 || !ids || !xs || !ys)
        return;

    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        auto it = s_touchIdToSlot.find(ids[i]);
        if (it == s_touchIdToSlot.end())
            continue;
        Touch* touch = s_touchSlots[it->second];
        if (!touch)
            continue;
        touch->setTouchInfo(it->second, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touches.push_back(touch);
    }

    if (touches.empty())
        return;
    dispatchTouches(EventTouch::EventCode::MOVED, touches);
}

void GLView::handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, intptr_t ids[], float xs[],
                                        float ys[])
{
    if (num <= 0 || !ids || !xs || !ys)
        return;

    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        auto it = s_touchIdToSlot.find(ids[i]);
        if (it == s_touchIdToSlot.end())
            continue;
        const int slot = it->second;
        Touch* touch = s_touchSlots[slot];
        if (touch) {
            touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                                (ys[i] - _viewPortRect.origin.y) / _scaleY);
            touches.push_back(touch);
        }
        // The slot and id are freed before the event goes out, so a listener calling getAllTouches
        // no longer sees this touch. An id repeated in the call is not found again, so its touch
        // is released once.
        s_touchSlots[slot] = nullptr;
        s_usedSlotBits &= ~(1u << slot);
        s_touchIdToSlot.erase(it);
    }

    if (touches.empty())
        return;
    dispatchTouches(eventCode, touches);

    // The table's reference goes; a listener that kept a touch retained it.
    for (Touch* touch : touches)
        touch->release();
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

} // namespace kite
