#pragma once
// What the foundation's classes, and the layers above them, reach of the frame
// loop that runs them: its scheduler, its three matrix stacks, the frame count
// and interval, the content scale factor and the conversion of view points.
// The frame loop (the Director) implements it and installs itself when it
// starts; kite/renderer and kite/2d extend it with what they reach.

#include "kite/base/MatrixStacks.h"
#include "kite/math/Vec2.h"

namespace kite {

class Scheduler;

class BaseContext
{
public:
    // The installed context. Before one is installed, the first call makes
    // the frame loop with the maker it set (the frame loop is made on first
    // use); null when no maker is set.
    static BaseContext* current();
    static void install(BaseContext* context);
    // How the frame loop is made on first use; the frame loop sets it.
    static void setMaker(void (*maker)());
    // Makes the frame loop when no context is installed yet.
    static void makeIfNone();

    virtual Scheduler* getScheduler() const = 0;
    virtual MatrixStacks& getMatrixStacks() = 0;
    // Frames drawn so far, and the seconds between two of them.
    virtual unsigned int getTotalFrames() const = 0;
    virtual double getAnimationInterval() const = 0;
    // Pixels per point.
    virtual float getContentScaleFactor() const = 0;
    // View points (origin top left) to GL points (origin bottom left).
    virtual Vec2 convertToGL(const Vec2& point) const = 0;

protected:
    BaseContext() = default;
    ~BaseContext() = default;
};

} // namespace kite
