// kite-sample: a small scene run by the engine's frame loop.
//
//   kite-sample [--frames N] [--window] [--fixed-dt] [--screenshot FILE] [--help]
//
// Opens the GL view (headless by default, an X11 window with --window), shows
// a scene (a gradient layer, turning squares, a square stencil window onto
// colour layers, a render texture redrawn each frame) with the statistics on
// for N frames (default 180; with --window and no --frames it runs until the
// window closes), and saves the last frame as a PNG (default: kite-sample.png
// in the writable folder). Headless runs, and windowed ones with --fixed-dt,
// time each frame as exactly 1/60 s, so two runs give the same picture.

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kite/2d/draw/ClippingNode.h"
#include "kite/2d/Layer.h"
#include "kite/2d/draw/RenderTexture.h"
#include "kite/2d/Scene.h"
#include "samples/native/SampleOptions.h"
#include "samples/native/SpinningQuad.h"
#include "kite/director/Director.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerCustom.h"
#include "kite/base/Log.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/GLView.h"
#include "kite/platform/Image.h"
#include "kite/platform/linux/Application.h"
#include "kite/platform/linux/GLViewImpl.h"
#include "kite/platform/linux/KTDirectorCaller.h"
#include "kite/platform/linux/KTEAGLView.h"

using namespace kite;

namespace {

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

    // A gradient backdrop from a deep blue to a dusk violet.
    scene->addChild(LayerGradient::create(Color4B(20, 30, 60, 255), Color4B(70, 40, 90, 255)));

    const struct
    {
        float x, y, side, speed;
        Color4B color;
    } squares[] = {
        {0.22f, 0.62f, 90, 45, Color4B(230, 80, 60, 255)},
        {0.5f, 0.45f, 110, -30, Color4B(60, 160, 230, 255)},
    };
    for (const auto& s : squares) {
        sample::SpinningQuad* quad = sample::SpinningQuad::create(s.side, s.color, s.speed);
        if (!quad)
            continue;
        quad->setPosition(Vec2(size.width * s.x, size.height * s.y));
        scene->addChild(quad);
    }

    // A turning square window onto a striped layer: stencil clipping.
    sample::SpinningQuad* window = sample::SpinningQuad::create(100, Color4B::WHITE, 25);
    ClippingNode* clipper = window ? ClippingNode::create(window) : nullptr;
    if (clipper) {
        clipper->setPosition(Vec2(size.width * 0.8f, size.height * 0.62f));
        for (int i = 0; i < 8; ++i) {
            LayerColor* stripe = LayerColor::create(
                i % 2 ? Color4B(240, 200, 60, 255) : Color4B(250, 250, 240, 255), 160, 20);
            stripe->setPosition(Vec2(-80, -80 + i * 20.0f));
            clipper->addChild(stripe);
        }
        scene->addChild(clipper);
    }

    // A render texture redrawn every frame from its own children, shown
    // through its sprite: a small picture-in-picture.
    RenderTexture* picture = RenderTexture::create(120, 80);
    if (picture) {
        picture->setPosition(Vec2(size.width * 0.8f, size.height * 0.2f));
        picture->setAutoDraw(true);
        picture->setClearFlags(GL_COLOR_BUFFER_BIT);
        picture->setClearColor(Color4F(0.15f, 0.5f, 0.35f, 1));
        // A large turning square, drawn into the texture each frame.
        sample::SpinningQuad* inner = sample::SpinningQuad::create(160, Color4B(250, 120, 200, 255), 90);
        if (inner) {
            const Vec2 corner = picture->getPosition() - Vec2(60, 40);
            inner->setPosition(Vec2(size.width / 2, size.height / 2) - corner);
            inner->setScale(3);
            picture->addChild(inner);
        }
        scene->addChild(picture);
    }
    return scene;
}

class SampleApplication : public Application
{
public:
    explicit SampleApplication(const sample::SampleOptions& options)
        : _options(options)
    {}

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
    sample::SampleOptions _options;
    bool _captured = false;
    bool _saved = false;
};

} // namespace

int main(int argc, char** argv)
{
    sample::SampleOptions options;
    std::string error;
    if (!options.parse(argc, argv, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(sample::SampleOptions::helpText().c_str(), stdout);
        return 0;
    }
    // Headless runs always end, take their picture at the end, and step
    // the clock by fixed steps.
    if (!options.window) {
        options.framesGiven = true;
        options.fixedStep = true;
    }
    if (options.screenshot.empty())
        options.screenshot = FileUtils::getInstance()->getWritablePath() + "kite-sample.png";

    KTEAGLView::setSurfaceKind(options.window ? KTEAGLView::SurfaceKind::WINDOW : KTEAGLView::SurfaceKind::PBUFFER);

    int status = 0;
    {
        SampleApplication application(options);
        application.run();
        const unsigned long limit = options.framesGiven ? options.frames : 0;
        const unsigned long frames = KTDirectorCaller::runLoop(
            limit, options.fixedStep ? KTDirectorCaller::Clock::FIXED_STEP : KTDirectorCaller::Clock::REAL_TIME);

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
