/*
 * Keeps the device settings in process-wide variables that have no lock. The density is computed
 * from the screen scale and the idiom on first request and then cached, so a later change to
 * either shows only after resetDPI. An injected accelerometer sample passes through the shared
 * dispatcher, which turns it to the interface orientation and hands it to the current GLView sink
 * as an event. Text textures come from the Pango renderer.
 */
#include "kite/platform/linux/DeviceLinux.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kite/platform/Device.h"
#include "kite/platform/GLView.h"
#include "kite/platform/linux/PangoTextRenderer.h"

namespace kite {

namespace {

// 0 means no scale is set, so getScreenScale goes on to the environment.
float s_screenScale = 0.0f;
DeviceLinux::Idiom s_idiom = DeviceLinux::Idiom::UNSPECIFIED;
// Negative means not computed yet; getDPI fills it in.
int s_dpi = -1;
int s_interfaceOrientation = DeviceLinux::ORIENTATION_PORTRAIT;
bool s_idleTimerDisabled = false;

KTAccelerometerDispatcher* s_sharedAccelerometerDispatcher = nullptr;

} // namespace

// ---------------------------------------------------------------------------
// Platform settings

void DeviceLinux::setScreenScale(float scale)
{
    // Infinity would pass the comparison with 0, so finiteness is tested as well.
    s_screenScale = (std::isfinite(scale) && scale > 0.0f) ? scale : 0.0f;
}

float DeviceLinux::getScreenScale()
{
    if (s_screenScale > 0.0f)
        return s_screenScale;
    if (const char* text = std::getenv("KITE_CONTENT_SCALE")) {
        char* end = nullptr;
        const float scale = std::strtof(text, &end);
        // strtof leaves end at text when it reads no number. Trailing characters are accepted:
        // "2x" gives 2.
        if (end != text && std::isfinite(scale) && scale > 0.0f)
            return scale;
    }
    return 1.0f;
}

void DeviceLinux::setIdiom(Idiom idiom)
{
    s_idiom = idiom;
}

DeviceLinux::Idiom DeviceLinux::getIdiom()
{
    if (s_idiom != Idiom::UNSPECIFIED)
        return s_idiom;
    const char* kind = std::getenv("KITE_DEVICE_KIND");
    // The match is exact and case-sensitive, so "Tablet" gives PHONE.
    return kind && std::strcmp(kind, "tablet") == 0 ? Idiom::PAD : Idiom::PHONE;
}

void DeviceLinux::resetDPI()
{
    s_dpi = -1;
}

void DeviceLinux::setInterfaceOrientation(int orientation)
{
    s_interfaceOrientation = orientation;
}

int DeviceLinux::getInterfaceOrientation()
{
    return s_interfaceOrientation;
}

bool DeviceLinux::isKeepScreenOn()
{
    return s_idleTimerDisabled;
}

bool DeviceLinux::injectAccelerometerSample(double x, double y, double z, double timestamp)
{
    // Reads the pointer directly, so a sample that arrives before the accelerometer was ever used
    // does not create the dispatcher.
    KTAccelerometerDispatcher* dispatcher = s_sharedAccelerometerDispatcher;
    if (!dispatcher || !dispatcher->getMotionManager().accelerometerActive) {
        return false;
    }
    dispatcher->accelerometer(x, y, z, timestamp);
    // True means the accelerometer was on, even if there was no sink to take the event.
    return true;
}

// ---------------------------------------------------------------------------
// Accelerometer

KTAccelerometerDispatcher* KTAccelerometerDispatcher::sharedAccelerometerDispather()
{
    if (!s_sharedAccelerometerDispatcher) {
        s_sharedAccelerometerDispatcher = new KTAccelerometerDispatcher();
    }
    return s_sharedAccelerometerDispatcher;
}

KTAccelerometerDispatcher::KTAccelerometerDispatcher()
    : acceleration(new Acceleration())
    , motionManager(new MotionManager())
{
}

KTAccelerometerDispatcher::~KTAccelerometerDispatcher()
{
    // Clears the shared pointer so that the next request makes a new dispatcher instead of
    // returning a deleted one.
    if (s_sharedAccelerometerDispatcher == this) {
        s_sharedAccelerometerDispatcher = nullptr;
    }
    acceleration->release();
    delete motionManager;
}

void KTAccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled)
{
    // Samples are delivered on the thread that injects them, which is the
    // main thread that switched the sensor on.
    motionManager->accelerometerActive = isEnabled;
}

void KTAccelerometerDispatcher::setAccelerometerInterval(float interval)
{
    // NaN compares false with 0, so the sign test alone would let it through.
    if (!std::isfinite(interval) || interval < 0.0f) {
        return;
    }
    motionManager->accelerometerUpdateInterval = interval;
}

void KTAccelerometerDispatcher::accelerometer(double x, double y, double z, double timestamp)
{
    acceleration->x = x;
    acceleration->y = y;
    acceleration->z = z;
    acceleration->timestamp = timestamp;

    // Each turn overwrites x before it computes y, so the original x is kept here. For landscape
    // right, a sample of x 0.5 and y -1 becomes x 1 and y 0.5; z is never turned.
    const double tmp = acceleration->x;
    switch (s_interfaceOrientation) {
    case DeviceLinux::ORIENTATION_PORTRAIT_UPSIDE_DOWN:
        acceleration->x = -acceleration->y;
        acceleration->y = -tmp;
        break;
    case DeviceLinux::ORIENTATION_LANDSCAPE_RIGHT:
        acceleration->x = -acceleration->y;
        acceleration->y = tmp;
        break;
    case DeviceLinux::ORIENTATION_LANDSCAPE_LEFT:
        acceleration->x = acceleration->y;
        acceleration->y = -tmp;
        break;
    // Portrait and unknown values leave the axes as they came.
    default:
        break;
    }

    // The event is a local, so a sink must not keep its address after dispatchEvent returns.
    // Without a sink the turned sample is still stored for getAcceleration.
    EventAcceleration event(*acceleration);
    if (GLView::Sink* sink = GLView::getSink())
        sink->dispatchEvent(&event);
}

// ---------------------------------------------------------------------------
// Device

int Device::getDPI()
{
    if (s_dpi < 0) {
        float base = 163.0f;
        switch (DeviceLinux::getIdiom()) {
        case DeviceLinux::Idiom::PAD:
            base = 132.0f;
            break;
        case DeviceLinux::Idiom::OTHER:
            base = 160.0f;
            break;
        // getIdiom never returns UNSPECIFIED; both cases keep the base of 163.
        case DeviceLinux::Idiom::PHONE:
        case DeviceLinux::Idiom::UNSPECIFIED:
            break;
        }
        // The cast truncates: a phone at scale 1.5 gives 244.5, stored as 244.
        s_dpi = static_cast<int>(DeviceLinux::getScreenScale() * base);
    }
    return s_dpi;
}

void Device::setAccelerometerEnabled(bool isEnabled)
{
    // Creates the dispatcher on first use, even when the call switches the sensor off.
    KTAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval)
{
    KTAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

void Device::setKeepScreenOn(bool value)
{
    s_idleTimerDisabled = value;
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& hasPremultipliedAlpha)
{
    Data data;
    // The size goes into locals first, so a failed render leaves the caller's width, height and
    // alpha flag untouched.
    int outWidth = 0;
    int outHeight = 0;
    if (!PangoTextRenderer::getInstance()->renderText(text, textDefinition, static_cast<uint8_t>(align), data,
                                                      outWidth, outHeight)) {
        return Data();
    }
    width = outWidth;
    height = outHeight;
    hasPremultipliedAlpha = true;
    return data;
}

} // namespace kite
