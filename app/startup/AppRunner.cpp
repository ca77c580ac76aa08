#include "app/startup/AppRunner.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "app/dare/ThreadManager.h"
#include "app/startup/AppController.h"
#include "app/startup/AppDelegate.h"
#include "app/startup/LifecycleSignals.h"
#include "app/startup/StandInEvents.h"
#include "kite/audio/AudioEngine.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/Log.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/FrameDriver.h"
#include "kite/platform/GLView.h"
#include "kite/platform/Image.h"
#include "app/platform/AppPlatform.h"
#include "app/startup/LifecycleHooks.h"

namespace kite {

namespace {

using Steady = std::chrono::steady_clock;

// One frame's pixels as GL reads them: RGBA rows, bottom up.
struct FramePixels
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rows;
};

// Reads the current framebuffer into frame; false (frame emptied) for an
// empty view.
bool readFramebuffer(const Size& pixels, FramePixels* frame)
{
    frame->width = static_cast<int>(pixels.width);
    frame->height = static_cast<int>(pixels.height);
    if (frame->width <= 0 || frame->height <= 0) {
        frame->width = frame->height = 0;
        frame->rows.clear();
        return false;
    }
    frame->rows.resize(static_cast<size_t>(frame->width) * 4 * frame->height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame->width, frame->height, GL_RGBA, GL_UNSIGNED_BYTE, frame->rows.data());
    return true;
}

// Saves the frame as a top-down picture of what the window shows: its colours
// without the framebuffer's alpha, which no window shows.
bool saveFrame(const FramePixels& frame, const std::string& path)
{
    if (frame.rows.empty())
        return false;
    const size_t stride = static_cast<size_t>(frame.width) * 4;
    std::vector<unsigned char> flipped(frame.rows.size());
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(&flipped[stride * y], &frame.rows[stride * (frame.height - 1 - y)], stride);

    auto* image = new Image();
    bool saved = image->initWithRawData(flipped.data(), static_cast<ssize_t>(flipped.size()), frame.width,
                                        frame.height, 8)
        && image->saveToFile(path, true);
    image->release();
    return saved;
}

bool isAnimationStopped()
{
    auto* director = dynamic_cast<DisplayLinkDirector*>(Director::getInstance());
    return director && director->isAnimationStopped();
}

// One line of state after a notification, for whoever watches the run.
void reportState(const char* notification, unsigned long framesDrawn)
{
    Director* director = Director::getInstance();
    log("kite-app: %s: paused=%d animation=%s interval=%.4f frames=%lu", notification, director->isPaused() ? 1 : 0,
        isAnimationStopped() ? "stopped" : "running", director->getAnimationInterval(), framesDrawn);
}

// Whether the Director's purge has stopped the workers.
bool workersEndedByPurge = false;

// The Director's purge stops the started workers after the running scene's
// exit and cleanup handlers, which may still give them their last tasks or
// start new ones, and before the files and caches go, which those tasks may
// still read through the engine.
void endWorkersAtThePurge()
{
    Director::getInstance()->setPurgeCallback([] {
        ThreadManager::endOfEngine();
        workersEndedByPurge = true;
    });
}

// Ends the Director; the next frame call purges it and ends the view (the
// scenes' exit and cleanup handlers run, the workers stop, the defaults store
// is written, the last frame is drawn and shown; the GL driver's contexts are
// left to the process's exit, which follows). What was autoreleased since the
// last frame (everything, when the run ended before its first frame: the view
// among it) goes now, as at the end of a frame, and not at exit, after the
// objects it uses have gone.
void endDirector()
{
    // No purge comes (no frames ran, or the scripts ended the Director, whose
    // purge stopped the workers then): what was started since stops here,
    // while the engine's files are still there.
    const bool purgeComes = FrameDriver::getInstance()->isRunning();
    if (!purgeComes)
        ThreadManager::endOfEngine();
    AppPlatform::getInstance()->leaveToProcessExit();
    // The id-based sound engine's decoding threads post to the Director's
    // scheduler: they stop, and the engine ends, while that scheduler is
    // still there.
    experimental::AudioEngine::end();
    if (purgeComes) {
        workersEndedByPurge = false;
        endWorkersAtThePurge();
        Director::getInstance()->end();
        AppPlatform::getInstance()->runFrames(1, true);
        // The last frame did not purge the Director: no worker is left open.
        if (!workersEndedByPurge)
            ThreadManager::endOfEngine();
    }
    FrameDriver::destroyInstance();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// After the Director's end, its threads stopped: a lost display or window
// ends the run with its own status and says so, once the shutdown is done.
int endRun(int status)
{
    AppPlatform::getInstance()->setDisplayLossHandler(nullptr);
    bool windowOnly = false;
    if (LifecycleSignals::wasDisplayLost(&windowOnly)) {
        std::fprintf(stderr, "kite-app: %s; the run ends\n", LifecycleSignals::displayLossText(windowOnly));
        status = LifecycleSignals::kDisplayLostStatus;
    }
    LifecycleSignals::uninstall();
    return status;
}

} // namespace

int AppRunner::run(const AppOptions& options)
{
    AppPlatform* platform = AppPlatform::getInstance();
    platform->setBundleRoot(options.bundle);
    if (!options.documents.empty())
        FileUtils::getInstance()->setWritablePath(options.documents);
    platform->setWindowed(options.window);
    LifecycleSignals::install();
    platform->setDisplayLossHandler(LifecycleSignals::displayLost);

    const unsigned long limit = options.framesGiven || !options.window ? options.frames : 0;
    // The screenshot's frame is read after it is drawn, before it is
    // presented, by the Director's own call and not by an event listener:
    // a scene transition turns the listeners off for its length. Without a
    // frame limit (a window drawn until it closes) nothing tells which frame
    // is the last: each one is kept until the next replaces it, and the one
    // kept when the run ends, however it ends, is saved.
    FramePixels lastFrame;
    bool captured = false;
    bool readNext = false;

    AppController controller;
    if (!controller.didFinishLaunchingWithOptions(ValueMap())) {
        LifecycleSignals::terminationTaken();
        endDirector();
        return endRun(1);
    }
    endWorkersAtThePurge();
    // A start script stopped by a terminate signal or by the scripts' own
    // os.exit was ended on purpose: the run ends as they asked.
    const bool startFailed = !AppDelegate::startScriptRanToEnd() && !LifecycleSignals::terminateSignalPending()
        && !LifecycleSignals::exitRequested(nullptr);
    if (startFailed)
        std::printf("kite-app: the start script did not run to its end (exit status %d)\n", kStartFailedStatus);

    for (const std::string& event : options.standIns)
        StandInEvents::play(event, &controller);

    if (!options.screenshot.empty()) {
        Director::getInstance()->setFrameDrawnCallback([&] {
            // A frame after which the run ends before the limit (the scripts end
            // the Director or ask os.exit, a terminate signal came) is the last
            // one drawn too.
            if (!readNext && !Director::getInstance()->isEnding() && !LifecycleSignals::exitRequested(nullptr)
                && !LifecycleSignals::terminateSignalPending())
                return;
            captured = true;
            readFramebuffer(Director::getInstance()->getOpenGLView()->getFrameSize(), &lastFrame);
        });
    }

    unsigned long drawn = 0;
    bool sceneRun = false;
    bool endedFromOutside = false;
    if (!FrameDriver::getInstance()->isRunning()) {
        log("kite-app: the start script asked for no frames");
    } else {
        log("kite-app: frame loop started");
        // The Director takes each frame's time from the driver's clock: fixed
        // steps give every frame exactly 1/60 s.
        platform->setFixedStep(options.fixedStep);
        const auto period = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(1.0 / platform->refreshRate()));
        Steady::time_point next = Steady::now();
        for (;;) {
            const unsigned pending = LifecycleSignals::takePending();
            bool terminate = false;
            for (unsigned bit = 1; bit <= LifecycleSignals::TERMINATE; bit <<= 1) {
                if (!(pending & bit))
                    continue;
                auto notification = static_cast<LifecycleSignals::Notification>(bit);
                terminate = LifecycleSignals::dispatch(bit, &controller) || terminate;
                reportState(LifecycleSignals::nameOf(notification), drawn);
            }
            if (terminate) {
                endedFromOutside = true;
                break;
            }
            // The driver is gone when the Director ended (its window closed).
            if (!FrameDriver::getInstance()->isRunning())
                break;
            if (limit != 0 && drawn >= limit)
                break;
            // Real time paces the refreshes; so does the background, where
            // nothing is drawn and a fixed step would only spin.
            if (!options.fixedStep || isAnimationStopped()) {
                next += period;
                const Steady::time_point now = Steady::now();
                if (now > next + period)
                    next = now;
                else
                    std::this_thread::sleep_until(next);
            }
            readNext = limit == 0 || drawn + 1 >= limit;
            const unsigned int before = Director::getInstance()->getTotalFrames();
            if (platform->refresh() && FrameDriver::getInstance()->isRunning()
                && Director::getInstance()->getTotalFrames() != before) {
                ++drawn;
                sceneRun = sceneRun || Director::getInstance()->getRunningScene() != nullptr;
            }
        }
    }
    // Out of the scripts for good: what the shutdown runs in Lua runs again.
    LifecycleSignals::terminationTaken();
    bool saved = false;
    if (captured)
        saved = saveFrame(lastFrame, options.screenshot);

    std::printf("kite-app: %lu frames drawn, %lu message pushes\n", drawn, LifecycleHooks::getReceivedMessagePushes());
    int status = 0;
    if (!options.screenshot.empty()) {
        if (!captured)
            std::printf("kite-app: screenshot %s not taken: %s\n", options.screenshot.c_str(),
                        limit == 0 || drawn == 0 ? "no frame was drawn" : "the frame limit was not reached");
        else
            std::printf("kite-app: screenshot %s: %s\n", options.screenshot.c_str(), saved ? "saved" : "FAILED");
        status = captured && saved ? 0 : 1;
    }
    // Frames that ran to their end (the limit, or the window closed) with no
    // scene showed nothing. Said, not failed: scripts that check the engine
    // run without one, and a game may wait for its server before its first.
    int requested = 0;
    const bool exitAsked = LifecycleSignals::exitRequested(&requested);
    if (!startFailed && drawn > 0 && !sceneRun && !endedFromOutside && !exitAsked)
        std::printf("kite-app: no scene was ever run: the %lu frames drawn showed nothing\n", drawn);
    if (startFailed)
        status = kStartFailedStatus;
    std::fflush(stdout);

    if (FrameDriver::getInstance()->isRunning())
        Director::getInstance()->setFrameDrawnCallback(nullptr);
    endDirector();
    // The scenes' exit and cleanup handlers of the shutdown may be the first
    // to ask for a status.
    if (LifecycleSignals::exitRequested(&requested) && requested != 0)
        status = requested;
    return endRun(status);
}

} // namespace kite
