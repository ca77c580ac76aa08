// kite-sample: a small scene run by the engine's frame loop.
//
//   kite-sample [--frames N] [--window] [--screenshot FILE]
//
// Opens the GL view (headless by default, an X11 window with --window), shows
// a scene of turning squares with the statistics on for N frames (default
// 180; with --window and no --frames it runs until the window closes), and
// saves the last frame as a PNG (default: kite-sample.png in the writable
// folder).

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "SpinningQuad.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/linux/Application.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/KTDirectorCaller.h"
#include "platform/linux/KTEAGLView.h"

using namespace kite;

namespace {

struct Options
{
    unsigned long frames = 180;
    bool framesGiven = false;
    bool window = false;
    std::string screenshot;
};

bool parseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--window") {
            options->window = true;
        } else if (arg == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long frames = std::strtoul(argv[++i], &end, 10);
            if (!end || *end != '\0' || frames == 0)
                return false;
            options->frames = frames;
            options->framesGiven = true;
        } else if (arg == "--screenshot" && i + 1 < argc) {
            options->screenshot = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// Reads the current framebuffer (bottom-up rows) into a top-down PNG.
bool saveFramebuffer(const Size& pixels, const std::string& path)
{
    const int width = static_cast<int>(pixels.width);
    const int height = static_cast<int>(pixels.height);
    if (width <= 0 || height <= 0)
        return false;
    std::vector<unsigned char> rows(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<unsigned char> flipped(rows.size());
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[stride * y], &rows[stride * (height - 1 - y)], stride);

    auto* image = new Image();
    bool saved = image->initWithRawData(flipped.data(), static_cast<ssize_t>(flipped.size()), width, height, 8)
        && image->saveToFile(path, false);
    image->release();
    return saved;
}

Scene* makeScene()
{
    Scene* scene = Scene::create();
    const Size size = Director::getInstance()->getWinSize();
    const struct
    {
        float x, y, side, speed;
        Color4B color;
    } squares[] = {
        {0.25f, 0.6f, 90, 45, Color4B(230, 80, 60, 255)},
        {0.5f, 0.4f, 120, -30, Color4B(60, 160, 230, 255)},
        {0.75f, 0.6f, 70, 90, Color4B(240, 200, 60, 220)},
    };
    for (const auto& s : squares) {
        sample::SpinningQuad* quad = sample::SpinningQuad::create(s.side, s.color, s.speed);
        if (!quad)
            continue;
        quad->setPosition(Vec2(size.width * s.x, size.height * s.y));
        scene->addChild(quad);
    }
    return scene;
}

class SampleApplication : public Application
{
public:
    explicit SampleApplication(const Options& options) : _options(options) {}

    void initGLContextAttrs() override
    {
        GLContextAttrs attributes = {8, 8, 8, 8, 24, 8};
        GLView::setGLContextAttrs(attributes);
    }

    bool applicationDidFinishLaunching() override
    {
        initGLContextAttrs();
        Director* director = Director::getInstance();
        GLView* view = GLViewImpl::createWithRect("kite sample", Rect(0, 0, 480, 320));
        if (!view || !view->isOpenGLReady()) {
            log("kite-sample: no GL view could be opened");
            return false;
        }
        director->setOpenGLView(view);
        view->setDesignResolutionSize(480, 320, ResolutionPolicy::FIT_LETTERBOX);
        director->setClearColor(Color4F(0.1f, 0.12f, 0.16f, 1.0f));
        director->setDisplayStats(true);
        director->runWithScene(makeScene());

        // Take the picture after the last frame is drawn, before it is presented.
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW, [this](EventCustom*) {
            Director* d = Director::getInstance();
            if (!_captured && d->getTotalFrames() + 1 >= _options.frames && _options.framesGiven) {
                _captured = true;
                _saved = saveFramebuffer(d->getOpenGLView()->getFrameSize(), _options.screenshot);
            }
        });
        return true;
    }

    void applicationDidEnterBackground() override { Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { Director::getInstance()->startAnimation(); }

    bool captured() const { return _captured; }
    bool saved() const { return _saved; }

private:
    Options _options;
    bool _captured = false;
    bool _saved = false;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: kite-sample [--frames N] [--window] [--screenshot FILE]\n");
        return 2;
    }
    // Headless runs always end, and always take their picture at the end.
    if (!options.window)
        options.framesGiven = true;
    if (options.screenshot.empty())
        options.screenshot = FileUtils::getInstance()->getWritablePath() + "kite-sample.png";

    KTEAGLView::setSurfaceKind(options.window ? KTEAGLView::SurfaceKind::WINDOW : KTEAGLView::SurfaceKind::PBUFFER);

    int status = 0;
    {
        SampleApplication application(options);
        application.run();
        const unsigned long limit = options.framesGiven ? options.frames : 0;
        const unsigned long frames = KTDirectorCaller::runLoop(
            limit, options.window ? KTDirectorCaller::Clock::REAL_TIME : KTDirectorCaller::Clock::FIXED_STEP);

        if (application.captured()) {
            std::printf("kite-sample: %lu frames drawn; screenshot %s: %s\n", frames, options.screenshot.c_str(),
                        application.saved() ? "saved" : "FAILED");
            status = application.saved() ? 0 : 1;
        } else {
            std::printf("kite-sample: %lu frames drawn\n", frames);
            status = frames > 0 ? 0 : 1;
        }

        // End the Director; the next main-loop call purges it and ends the view.
        if (KTDirectorCaller::sharedDirectorCaller()->isRunning()) {
            Director::getInstance()->end();
            KTDirectorCaller::runLoop(1, KTDirectorCaller::Clock::FIXED_STEP);
        }
    }
    return status;
}
