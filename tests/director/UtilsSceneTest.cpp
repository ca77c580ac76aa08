// Scene utilities: screen capture through the Renderer, collecting children
// by name pattern, and the cascade bounding box of a subtree.

#include "kite/director/ktUtilsScene.h"

#include "kite/2d/Node.h"
#include "kite/2d/Scene.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/GLView.h"
#include "kite/platform/Image.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace kite;

namespace {

// One call of the capture callback. The vector of these keeps the order of the calls, which
// several tests check by index.
struct Capture
{
    bool ok;
    std::string path;
};

// ---- screen capture --------------------------------------------------------

class UtilsSceneCaptureTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        renderer = Director::getInstance()->getRenderer();
        std::string folder = testing::TempDir() + "kite-capture-XXXXXX";
        // mkdtemp() overwrites the X characters in place, so it needs the string's own writable
        // buffer and not a literal.
        ASSERT_NE(nullptr, mkdtemp(folder.data()));
        // The trailing slash lets the tests build full paths by plain concatenation, as in dir +
        // "shot.png".
        dir = folder + "/";
        FileUtils::getInstance()->setWritablePath(dir);
    }

    void TearDown() override
    {
        // Set only by the test that runs a scene; the other tests drive the renderer directly and
        // skip this.
        if (ranScene) {
            // Leave with a purged Director, so the next test starts fresh.
            Director* director = Director::getInstance();
            director->end();
            static_cast<DisplayLinkDirector*>(director)->mainLoop();
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
        FileUtils::getInstance()->setWritablePath("");
        std::error_code ignored;
        // With an error code argument a file system failure is not thrown, so the base TearDown()
        // below still runs.
        std::filesystem::remove_all(dir, ignored);
        GLTestFixture::TearDown();
    }

    // Queues a command that paints the frame: blue everywhere, a red strip
    // over the bottom 64 rows and a green 32 x 32 square in the bottom-left
    // corner. GL state it changes is put back.
    void queuePainting()
    {
        // The command is a member because the queue is given its address and the callback runs
        // later, inside render(). A local would be gone by then.
        paint.init(0);
        paint.callback = [] {
            GLfloat oldClear[4];
            glGetFloatv(GL_COLOR_CLEAR_VALUE, oldClear);
            auto fill = [](int x, int y, int w, int h, float r, float g, float b) {
                // glClear() obeys the scissor box, so each call paints one solid rectangle without
                // a shader or vertices. GL counts y from the bottom.
                glScissor(x, y, w, h);
                glClearColor(r, g, b, 1);
                glClear(GL_COLOR_BUFFER_BIT);
            };
            glEnable(GL_SCISSOR_TEST);
            // The rectangles overlap and the later one wins, so the order blue, red, green
            // matters.
            fill(0, 0, 256, 256, 0, 0, 1);
            fill(0, 0, 256, 64, 1, 0, 0);
            fill(0, 0, 32, 32, 0, 1, 0);
            glDisable(GL_SCISSOR_TEST);
            glClearColor(oldClear[0], oldClear[1], oldClear[2], oldClear[3]);
        };
        renderer->addCommand(&paint);
    }

    std::function<void(bool, const std::string&)> recorder()
    {
        // The lambda holds the fixture's pointer, so a request must be served before the test
        // object is destroyed.
        return [this](bool ok, const std::string& path) { captures.push_back({ok, path}); };
    }

    // RGB of the pixel at (x, y) of a saved image, y counted from the top.
    static std::array<int, 3> pixelAt(const Image& image, int x, int y)
    {
        const int channels = image.hasAlpha() ? 4 : 3;
        // Rows are taken as tightly packed, without padding. In a 256 wide RGB image, pixel (31,
        // 224) starts at byte (224 * 256 + 31) * 3 = 172125.
        const unsigned char* p = image.getData() + (size_t(y) * image.getWidth() + x) * channels;
        return {p[0], p[1], p[2]};
    }

    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    Renderer* renderer = nullptr;
    std::string dir;
    CustomCommand paint;
    std::vector<Capture> captures;
    bool ranScene = false;
};

// Colours are compared exactly, which works because the pixel checks read PNG files. JPEG is
// lossy, so the JPEG test looks only at type and width.
const std::array<int, 3> kUtilsSceneBlue {0, 0, 255};
const std::array<int, 3> kUtilsSceneRed {255, 0, 0};
const std::array<int, 3> kUtilsSceneGreen {0, 255, 0};

TEST_F(UtilsSceneCaptureTest, SavesUprightFrameAfterEverythingDrawn)
{
    // 8 differs from GL's initial value of 4, so finding 8 again at the end shows that the capture
    // did not leave its own setting or the default behind.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);

    // Asked for before the painting is queued, yet it sees the painting.
    utils::captureScreen(recorder(), "shot.png");
    queuePainting();
    EXPECT_TRUE(captures.empty()) << "nothing happens before the render";
    EXPECT_FALSE(exists(dir + "shot.png"));

    renderer->render();

    ASSERT_EQ(1u, captures.size());
    EXPECT_TRUE(captures[0].ok);
    EXPECT_EQ(dir + "shot.png", captures[0].path);

    Image image;
    ASSERT_TRUE(image.initWithImageFile(dir + "shot.png"));
    EXPECT_EQ(Image::Format::PNG, image.getFileType());
    EXPECT_EQ(256, image.getWidth());
    EXPECT_EQ(256, image.getHeight());
    EXPECT_FALSE(image.hasAlpha()) << "saved without alpha";
    // Image rows run downwards, so image row = 255 - GL row. The red strip covers GL rows 0 to 63,
    // which are image rows 192 to 255: row 191 is still blue and row 192 is the first red one. A
    // flipped image would fail here.
    EXPECT_EQ(kUtilsSceneBlue, pixelAt(image, 128, 0));
    EXPECT_EQ(kUtilsSceneBlue, pixelAt(image, 0, 191));
    EXPECT_EQ(kUtilsSceneRed, pixelAt(image, 128, 192));
    EXPECT_EQ(kUtilsSceneRed, pixelAt(image, 255, 255));
    EXPECT_EQ(kUtilsSceneGreen, pixelAt(image, 0, 255));
    // The inner corner of the green square: GL row 31 is image row 224. The next check steps one
    // column past its right edge.
    EXPECT_EQ(kUtilsSceneGreen, pixelAt(image, 31, 224));
    EXPECT_EQ(kUtilsSceneRed, pixelAt(image, 32, 255));

    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(8, alignment) << "pack alignment restored";
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(UtilsSceneCaptureTest, EveryRequestOfOneFrameIsServedInOrder)
{
    queuePainting();
    utils::captureScreen(recorder(), "first.png");
    utils::captureScreen(recorder(), dir + "second.jpg"); // absolute: used as it is
    utils::captureScreen(nullptr, "third.png");
    renderer->render();

    // Three requests but two records, since the third has no callback to report to.
    ASSERT_EQ(2u, captures.size());
    EXPECT_TRUE(captures[0].ok);
    EXPECT_EQ(dir + "first.png", captures[0].path);
    EXPECT_TRUE(captures[1].ok);
    EXPECT_EQ(dir + "second.jpg", captures[1].path);
    EXPECT_TRUE(exists(dir + "third.png")) << "saved without a callback too";

    Image jpeg;
    ASSERT_TRUE(jpeg.initWithImageFile(dir + "second.jpg"));
    EXPECT_EQ(Image::Format::JPG, jpeg.getFileType());
    EXPECT_EQ(256, jpeg.getWidth());

    // Served requests are gone: a later frame captures nothing again.
    renderer->render();
    EXPECT_EQ(2u, captures.size());
}

TEST_F(UtilsSceneCaptureTest, FailedSaveIsReportedWithThePath)
{
    // The fixture's folder is new and empty, so these subfolders do not exist, and the save is
    // expected to fail and not to create them.
    const std::string path = dir + "no/such/folder/shot.png";
    utils::captureScreen(recorder(), path);
    utils::captureScreen(recorder(), "");
    utils::captureScreen(recorder(), "after.png");
    renderer->render();

    ASSERT_EQ(3u, captures.size());
    EXPECT_FALSE(captures[0].ok);
    EXPECT_EQ(path, captures[0].path);
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(captures[1].ok) << "an empty name is refused, not saved as the writable folder";
    EXPECT_TRUE(captures[2].ok) << "a failed request does not spoil the next";
}

TEST_F(UtilsSceneCaptureTest, ReadsTheViewFrameTruncatedToWholePixels)
{
    GLView* view = Director::getInstance()->getOpenGLView();
    const Size oldFrame = view->getFrameSize();
    // Fractions above one half tell truncation from rounding, which would give 101 x 51.
    view->setFrameSize(100.9f, 50.6f);
    queuePainting();
    utils::captureScreen(recorder(), "small.png");
    renderer->render();
    // Put back before the assertions, because a failing ASSERT leaves the function at once and the
    // Director's view is shared with later tests.
    view->setFrameSize(oldFrame.width, oldFrame.height);

    ASSERT_EQ(1u, captures.size());
    ASSERT_TRUE(captures[0].ok);
    Image image;
    ASSERT_TRUE(image.initWithImageFile(dir + "small.png"));
    EXPECT_EQ(100, image.getWidth());
    EXPECT_EQ(50, image.getHeight());
    // The bottom 50 rows of the frame, upright.
    EXPECT_EQ(kUtilsSceneRed, pixelAt(image, 99, 0));
    // With 50 rows, image row = 49 - GL row. Green covers GL rows 0 to 31, so image rows 18 to 49,
    // and row 17 is red again. Blue starts at GL row 64 and is cut off.
    EXPECT_EQ(kUtilsSceneGreen, pixelAt(image, 0, 49));
    EXPECT_EQ(kUtilsSceneGreen, pixelAt(image, 31, 18));
    EXPECT_EQ(kUtilsSceneRed, pixelAt(image, 31, 17));
}

TEST_F(UtilsSceneCaptureTest, CallbackMayAskForAnotherCapture)
{
    queuePainting();
    utils::captureScreen(
        [this](bool ok, const std::string& path) {
            captures.push_back({ok, path});
            // Made while the first request is being served. The inner callback only records, so
            // the chain ends after two captures.
            utils::captureScreen(recorder(), "again.png");
        },
        "once.png");
    renderer->render();
    renderer->render();

    // Counted after both renders, so the test does not fix which of them serves the second
    // request.
    ASSERT_EQ(2u, captures.size());
    EXPECT_EQ(dir + "once.png", captures[0].path);
    EXPECT_EQ(dir + "again.png", captures[1].path);
    EXPECT_TRUE(captures[1].ok);
}

TEST_F(UtilsSceneCaptureTest, DirectorFrameRunsTheCapture)
{
    Director* director = Director::getInstance();
    director->runWithScene(Scene::create());
    // Set before the loop runs and before any ASSERT can return, so TearDown() cleans up the
    // Director even when this test fails.
    ranScene = true;
    utils::captureScreen(recorder(), "frame.png");
    EXPECT_TRUE(captures.empty());
    static_cast<DisplayLinkDirector*>(director)->mainLoop();

    ASSERT_EQ(1u, captures.size());
    EXPECT_TRUE(captures[0].ok);
    EXPECT_TRUE(exists(dir + "frame.png"));
}

// ---- findChildren ------------------------------------------------------------

Node* named(Node* parent, const std::string& name)
{
    Node* node = Node::create();
    node->setName(name);
    parent->addChild(node);
    return node;
}

TEST(UtilsSceneTest, FindChildrenCollectsEveryMatchInOrder)
{
    Node* root = Node::create();
    root->retain();
    Node* a1 = named(root, "a");
    Node* b = named(root, "b");
    Node* a2 = named(root, "a");
    Node* a3 = named(b, "a");
    Node* c = named(b, "cat");

    // The vectors are compared element by element, so order counts. A plain name matches direct
    // children only, "/" goes down one level and a leading "//" searches all levels. For "//a" the
    // deeper a3 comes last, although its parent b stands before a2: matches among the direct
    // children come first. Names are regular expressions, so "c.t" finds "cat", and the malformed
    // "[" gives an empty result.
    const struct
    {
        std::string pattern;
        std::vector<Node*> expected;
    } cases[] = {
        {"a", {a1, a2}},
        {"//a", {a1, a2, a3}},
        {"b/a", {a3}},
        {"b/.*", {a3, c}},
        {"c.t", {}},
        {"//c.t", {c}},
        {"missing", {}},
        {"[", {}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(test.expected, utils::findChildren(*root, test.pattern)) << test.pattern;

    // The pattern matches any name, so this also shows that the start node itself is not part of
    // the result.
    EXPECT_TRUE(utils::findChildren(*a1, "//.*").empty()) << "a leaf has no children";
    root->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// ---- getCascadeBoundingBox -------------------------------------------------

Node* box(Node* parent, float x, float y, float w, float h)
{
    Node* node = Node::create();
    node->setPosition(Vec2(x, y));
    node->setContentSize(Size(w, h));
    // A null parent is accepted and leaves the node detached.
    if (parent)
        parent->addChild(node);
    return node;
}

// Compares with a tolerance because rotation and scaling leave small float errors. EXPECT rather
// than ASSERT reports all four values of a wrong rectangle.
void expectRect(const Rect& expected, const Rect& actual, const std::string& what)
{
    EXPECT_NEAR(expected.origin.x, actual.origin.x, 1e-4) << what;
    EXPECT_NEAR(expected.origin.y, actual.origin.y, 1e-4) << what;
    EXPECT_NEAR(expected.size.width, actual.size.width, 1e-4) << what;
    EXPECT_NEAR(expected.size.height, actual.size.height, 1e-4) << what;
}

class UtilsSceneBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = Node::create();
        // This extra reference keeps the root alive for the whole test; TearDown() gives it back
        // before clearing the pool.
        root->retain();
    }
    void TearDown() override
    {
        root->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    Node* root = nullptr;
};

TEST_F(UtilsSceneBoxTest, OwnContentInWorldCoordinates)
{
    struct Case
    {
        const char* what;
        float scaleX, scaleY, rotation;
        Rect expected;
    };
    // A 10 x 20 node at (30, 40) inside a root moved to (100, 0).
    const Case cases[] = {
        {"plain", 1, 1, 0, Rect(130, 40, 10, 20)},
        {"scaled", 2, 0.5f, 0, Rect(130, 40, 20, 10)},
        {"mirrored", -1, 1, 0, Rect(120, 40, 10, 20)},
        {"turned a quarter clockwise", 1, 1, 90, Rect(130, 30, 20, 10)},
    };
    root->setPosition(Vec2(100, 0));
    for (const auto& c : cases) {
        Node* node = box(root, 30, 40, 10, 20);
        node->setScaleX(c.scaleX);
        node->setScaleY(c.scaleY);
        node->setRotation(c.rotation);
        expectRect(c.expected, utils::getCascadeBoundingBox(node), c.what);
        node->removeFromParent();
    }
}

TEST_F(UtilsSceneBoxTest, NothingToMeasureGivesTheEmptyRectangle)
{
    expectRect(Rect(), utils::getCascadeBoundingBox(nullptr), "null");
    expectRect(Rect(), utils::getCascadeBoundingBox(root), "no content, no children");

    // Moved off the origin so that a zero-sized box at the root's position would not pass for the
    // empty rectangle.
    root->setPosition(Vec2(50, 50));
    box(root, 10, 10, 0, 30); // no width
    box(root, 10, 10, 30, -1); // negative height
    box(root, 10, 10, 30, 30)->setVisible(false); // hidden
    box(box(root, 5, 5, 0, 0), 1, 1, 0, 0); // empty all the way down
    expectRect(Rect(), utils::getCascadeBoundingBox(root), "only empty or hidden children");
}

TEST_F(UtilsSceneBoxTest, MergesVisibleDescendantsOnly)
{
    // The root has no content of its own: its position must not stretch the
    // box, nor must the world origin.
    root->setPosition(Vec2(100, 100));
    // World coordinates are now 100 + 2 * local, and sizes double.
    root->setScale(2);
    box(root, 10, 5, 10, 10); // world (120, 110) 20 x 20
    Node* holder = box(root, -20, 30, 0, 0);
    box(holder, 0, 0, 5, 5); // world (60, 160) 10 x 10, through an empty child
    Node* hidden = box(root, 500, 500, 50, 50);
    hidden->setVisible(false);
    // Would be world (100, 100) 20 x 20 and pull the lower edge from 110 to 100, so counting it by
    // mistake changes the result.
    box(hidden, -500, -500, 10, 10); // under a hidden child: left out
    // The union of x 120 to 140 with 60 to 70, and of y 110 to 130 with 160 to 170: x 60 to 140, y
    // 110 to 170.
    expectRect(Rect(60, 110, 80, 60), utils::getCascadeBoundingBox(root), "children");

    // The root's own content joins the union.
    root->setContentSize(Size(5, 5)); // world (100, 100) 10 x 10
    // Only the lower edge moves, from 110 to 100, so the height grows from 60 to 70; in x the
    // root's content already lies inside.
    expectRect(Rect(60, 100, 80, 70), utils::getCascadeBoundingBox(root), "children and content");
}

} // namespace
