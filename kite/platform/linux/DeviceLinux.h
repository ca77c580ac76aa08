#pragma once
// The device services of this platform. A desktop has no motion sensor, no
// idle timer of the game's own and no fixed screen density, so this file
// gives stand-ins with the same behaviour: the screen's scale and the
// device's kind are the app's settings, $KITE_CONTENT_SCALE and
// $KITE_DEVICE_KIND, unless set here (the density, the view's scale, the
// main screen and the application's platform all follow them),
// accelerometer samples come only from injectAccelerometerSample, and
// keep-screen-on is recorded.

#include "kite/base/events/EventAcceleration.h"

namespace kite {

// What the engine would learn from the screen and the interface.
class DeviceLinux
{
public:
    // The kind of device the density is computed for.
    enum class Idiom
    {
        UNSPECIFIED, // not set: the app's setting tells
        PHONE,
        PAD,
        OTHER,
    };

    // Interface orientations, as the status bar reports them.
    enum Orientation
    {
        ORIENTATION_PORTRAIT = 1,
        ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2,
        ORIENTATION_LANDSCAPE_RIGHT = 3,
        ORIENTATION_LANDSCAPE_LEFT = 4,
    };

    // The screen's scale: the one set, else $KITE_CONTENT_SCALE (a number
    // above 0), else 1. Setting 0 or less, or a value not finite, takes the
    // set one back.
    static void setScreenScale(float scale);
    static float getScreenScale();

    // The device's kind: the one set, else $KITE_DEVICE_KIND ("tablet": PAD,
    // anything else or unset: PHONE). Setting UNSPECIFIED takes the set one
    // back.
    static void setIdiom(Idiom idiom);
    static Idiom getIdiom();

    // Device::getDPI computes its value once; this forgets it, so the next
    // call computes it from the current settings.
    static void resetDPI();

    // The interface orientation samples are turned to (default portrait).
    static void setInterfaceOrientation(int orientation);
    static int getInterfaceOrientation();

    // True while Device::setKeepScreenOn(true) holds (the idle timer is off).
    static bool isKeepScreenOn();

    // Hands one sensor sample (units of gravity, seconds) to the
    // accelerometer, as the sensor would. Delivered, on the calling thread,
    // only while the accelerometer is on; returns whether it was.
    static bool injectAccelerometerSample(double x, double y, double z, double timestamp);

    DeviceLinux() = delete;
};

// Turns accelerometer samples into acceleration events. Made on first use;
// lives until the process ends.
class KTAccelerometerDispatcher
{
public:
    // The stand-in for the motion sensor's manager: its update interval and
    // whether it delivers samples.
    struct MotionManager
    {
        double accelerometerUpdateInterval = 0.02;
        bool accelerometerActive = false;
    };

    static KTAccelerometerDispatcher* sharedAccelerometerDispather();

    ~KTAccelerometerDispatcher();
    KTAccelerometerDispatcher(const KTAccelerometerDispatcher&) = delete;
    KTAccelerometerDispatcher& operator=(const KTAccelerometerDispatcher&) = delete;

    void setAccelerometerEnabled(bool isEnabled);
    // A negative or non-finite interval is ignored.
    void setAccelerometerInterval(float interval);

    // One sample: stored, turned to the interface orientation and
    // dispatched through the Director's event dispatcher.
    void accelerometer(double x, double y, double z, double timestamp);

    const MotionManager& getMotionManager() const { return *motionManager; }
    // The last sample, as turned.
    const Acceleration& getAcceleration() const { return *acceleration; }

private:
    KTAccelerometerDispatcher();

    Acceleration* acceleration;
    MotionManager* motionManager;
};

} // namespace kite
