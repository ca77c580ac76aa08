#pragma once
// kite::FrameDriver: the platform's frame driver as the engine sees it. It
// calls the Director's main loop once per frame while it runs, at a rate set
// by the animation interval. Each platform folder implements it (and the two
// statics below) once; engine code calls only this interface.
//
// Main thread only.

namespace kite {

class FrameDriver
{
public:
    // The platform's shared driver, made (stopped) on first use.
    static FrameDriver* getInstance();
    // Stops and frees the shared driver, when there is one. Safe inside a
    // frame: the driver is then freed when the frame returns.
    static void destroyInstance();

    // Starts calling frames at the current interval.
    virtual void startMainLoop() = 0;
    // Stops calling frames.
    virtual void stopMainLoop() = 0;
    // Seconds between frames; the driver runs at the new interval afterwards.
    virtual void setAnimationInterval(double seconds) = 0;
    virtual bool isRunning() const = 0;

protected:
    FrameDriver() = default;
    // Freed through destroyInstance only.
    virtual ~FrameDriver() = default;
};

} // namespace kite
