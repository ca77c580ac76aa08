// The texture cache: synchronous loads and lookups, removal, reloads, the
// memory report, and asynchronous loads through the loader thread delivered
// by the Director's Scheduler one result per frame. Image files are written
// into a temporary folder for each test.

#include "kite/renderer/TextureCache.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/base/Scheduler.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/Image.h"
#include "kite/renderer/Texture2D.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace kite;
using PF = Texture2D::PixelFormat;

namespace {

// Both polling helpers give up after this long, so a result that never arrives becomes a failed
// assertion instead of a hung test run.
constexpr auto kTextureCacheTimeout = std::chrono::seconds(5);

// Reads the cache's private bookkeeping under the same locks the cache uses.
class ProbeCache : public TextureCache
{
public:
    // Counts finished results that no frame has delivered yet, including those without an image. A
    // queue that does not exist counts as empty.
    size_t waitingResults()
    {
        std::lock_guard<std::mutex> lock(_resultQueueMutex);
        return _resultQueue ? _resultQueue->size() : 0;
    }

    // Counts the queued results that carry an image. Two requests for one path give two waiting
    // results but one decoded, which is how the duplicate test sees that the second was not
    // decoded again.
    size_t decodedResults()
    {
        // Held for the whole walk, because the loader thread may add to the queue meanwhile.
        std::lock_guard<std::mutex> lock(_resultQueueMutex);
        size_t decoded = 0;
        if (_resultQueue)
            for (const ImageInfo* info : *_resultQueue)
                decoded += info->image ? 1 : 0;
        return decoded;
    }

    // Goes up when a request is made and down when its result is delivered, so three fresh
    // requests read 3 even before the loader has finished one.
    int32_t pending() const { return _pendingAsyncCount; }
    bool hasLoaderThread() const { return _loaderThread != nullptr; }
};

Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }

// Whether the Scheduler holds a timer for the target.
bool hasTimer(Ref* target)
{
    // Pausing hands back the set of targets the Scheduler holds, and membership in that set is the
    // answer.
    const std::set<void*> paused = scheduler()->pauseAllTargets();
    // Without this the timers would stay paused and later frames would deliver nothing.
    scheduler()->resumeTargets(paused);
    // The target is compared as an address and nothing is read through it.
    return paused.count(target) > 0;
}

// Waits, without running frames, until `done` holds; false on timeout.
bool waitUntil(const std::function<bool()>& done)
{
    // A steady clock keeps the deadline right when the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + kTextureCacheTimeout;
    // The condition is tested before the deadline, so one that already holds returns at once. As
    // no frame runs here, finished results stay in the queue, where a test can count them.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs frames until `done` holds; false on timeout.
bool textureCacheRunFramesUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + kTextureCacheTimeout;
    for (;;) {
        // A frame runs before the first check, so at least one always runs. Delivery callbacks run
        // inside this call on the test's own thread, which is why they can append to _delivered
        // without a lock.
        scheduler()->update(1.0f / 60);
        // Checked after each single frame, so the loop stops on the very frame that satisfies it
        // and no later result slips in.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Runs an exact number of frames with no pause between them. To show what one frame delivers, the
// results must already be queued, since this gives the loader no time to catch up.
void runFrames(int count)
{
    for (int i = 0; i < count; ++i)
        scheduler()->update(1.0f / 60);
}

// Drops the pending autorelease references now, so that a reference count read afterwards shows
// the lasting holders alone.
void textureCacheClearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

// A width x height image of one colour, caller-owned.
Image* solidImage(int width, int height, std::array<uint8_t, 4> rgba)
{
    // Four bytes per pixel, rows packed without padding: a 4 x 2 image takes 32 bytes.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    auto* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8);
    return image;
}

// What one asynchronous callback received.
struct TextureCacheDelivery
{
    // The label given to recorder(), not the path that was loaded.
    std::string name;
    // Null when the load failed. The pointer is not retained, so it is good only while something
    // else, normally the cache, holds the texture.
    Texture2D* texture;
};

} // namespace

// Gives each test its own folder, its own cache and three images whose widths differ (4, 2 and 8),
// so a width is enough to tell which file a texture came from.
class TextureCacheTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        // A fatal failure in the base SetUp ends that function alone, so it has to be checked here
        // before going on without a working GL.
        if (HasFatalFailure())
            return;
        // The default format is shared by all textures in the process. Setting it here keeps
        // another test's choice from changing the RGBA8888 result expected below.
        Texture2D::setDefaultAlphaPixelFormat(PF::AUTOMATIC);
        // mkdtemp overwrites the six trailing X characters in place, so the name needs a writable
        // buffer.
        std::string folder = testing::TempDir() + "kite-texturecache-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder.data()));
        // Set once the folder exists, so TearDown can tell whether there is one to delete. The
        // slash lets path() simply append a name.
        _dir = folder + "/";
        writePng("red.png", 4, 2, {255, 0, 0, 255});
        writePng("green.png", 2, 2, {0, 255, 0, 255});
        writePng("blue.png", 8, 4, {0, 0, 255, 255});
        writeFile("broken.png", "this is not an image");
        _cache = new ProbeCache();
    }

    void TearDown() override
    {
        // Null when SetUp returned early.
        if (_cache) {
            // Ends the loader before the folder is deleted and before the fixture goes, since the
            // queued callbacks capture it.
            _cache->waitForQuit();
            _cache->release();
        }
        // Runs before the base TearDown, so that textures freed from the pool are deleted while
        // the GL fixture is still up.
        textureCacheClearPool();
        if (!_dir.empty())
            std::filesystem::remove_all(_dir);
        GLTestFixture::TearDown();
    }

    std::string path(const std::string& name) const { return _dir + name; }

    void writePng(const std::string& name, int width, int height, std::array<uint8_t, 4> rgba)
    {
        Image* image = solidImage(width, height, rgba);
        // On failure this leaves the helper alone, not the calling test. An existing file of the
        // same name is replaced, which the reload test relies on.
        ASSERT_TRUE(image->saveToFile(path(name), false));
        image->release();
    }

    // An image that decodes but is one pixel wider than the GL takes.
    std::string writeTooWidePng()
    {
        // One row keeps the file small however large the limit: with a limit of 16384 the image is
        // 16385 x 1, or 65540 bytes of pixels.
        writePng("wide.png", Configuration::getInstance()->getMaxTextureSize() + 1, 1, {1, 2, 3, 255});
        return path("wide.png");
    }

    void writeFile(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete when the function returns.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    // Records each callback under the name of its request.
    std::function<void(Texture2D*)> recorder(const std::string& name)
    {
        // The name is copied but the fixture is captured by pointer, so a cache still holding this
        // callback must be stopped before the fixture is destroyed.
        return [this, name](Texture2D* texture) { _delivered.push_back({name, texture}); };
    }

    std::string _dir;
    // Holds the one reference that new gave it; TearDown releases it.
    ProbeCache* _cache = nullptr;
    // In order of delivery, which the ordering tests compare with the order of the requests.
    std::vector<TextureCacheDelivery> _delivered;
};

// ---- Synchronous loads and lookups -------------------------------------------

TEST_F(TextureCacheTest, AddImageLoadsOnceAndTheCacheIsTheOnlyHolder)
{
    Texture2D* red = _cache->addImage(path("red.png"));
    ASSERT_NE(nullptr, red);
    EXPECT_EQ(4, red->getPixelsWide());
    EXPECT_EQ(2, red->getPixelsHigh());
    EXPECT_EQ(PF::RGBA8888, red->getPixelFormat());
    // GL reports a name as a texture only after it has been bound, so this shows that the load got
    // as far as GL and not just to a cache entry.
    EXPECT_EQ(GLboolean(GL_TRUE), glIsTexture(red->getName()));

    // Not autoreleased: clearing the pool leaves the cache's reference alone.
    textureCacheClearPool();
    EXPECT_EQ(1u, red->getReferenceCount());
    EXPECT_EQ(red, _cache->addImage(path("red.png")));
    EXPECT_EQ(red, _cache->getTextureForKey(path("red.png")));
    EXPECT_EQ("<TextureCache | Number of textures = 1>", _cache->getDescription());
}

TEST_F(TextureCacheTest, NamesThatDoNotLoadAnswerNullAndCacheNothing)
{
    // Each case fails at a different stage: no name, no file found in the search, no file at the
    // given path, no decodable image, and an image that decodes but does not upload.
    const struct
    {
        const char* what;
        std::string name;
    } cases[] = {
        {"empty name", ""},
        {"relative name found nowhere", "no-such-file.png"},
        {"absolute path of a missing file", path("absent.png")},
        {"file that is not an image", path("broken.png")},
        {"image too large to upload", writeTooWidePng()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nullptr, _cache->addImage(c.name));
        EXPECT_FALSE(_cache->reloadTexture(c.name));
        // Looked up after both attempts, to show that neither left an entry behind.
        EXPECT_EQ(nullptr, _cache->getTextureForKey(c.name));
    }
    EXPECT_TRUE(_cache->getCachedTextureMap().empty());
    EXPECT_EQ("<TextureCache | Number of textures = 0>", _cache->getDescription());
}

TEST_F(TextureCacheTest, BareFileNamesFindTheTextureStoredUnderTheFullPath)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    ASSERT_NE(nullptr, fileUtils);
    // The search paths belong to the shared FileUtils, so they are saved here and put back at the
    // end for later tests.
    const std::vector<std::string> savedPaths = fileUtils->getSearchPaths();
    fileUtils->addSearchPath(_dir, true);
    // The key is taken from FileUtils rather than from path(), because the cache stores the
    // texture under the name as FileUtils resolves it.
    const std::string fullPath = fileUtils->fullPathForFilename("green.png");
    ASSERT_NE("", fullPath);

    Texture2D* green = _cache->addImage("green.png");
    ASSERT_NE(nullptr, green);
    const auto map = _cache->getCachedTextureMap();
    ASSERT_EQ(1u, map.size());
    EXPECT_EQ(fullPath, map.begin()->first);

    EXPECT_EQ(green, _cache->getTextureForKey("green.png"));
    EXPECT_EQ(green, _cache->getTextureForKey(fullPath));
    // On disk but never loaded.
    EXPECT_EQ(nullptr, _cache->getTextureForKey("red.png"));

    // Keeps the texture alive past its removal, so its count can be read: 2 before the removal, 1
    // after.
    green->retain();
    _cache->removeTextureForKey("green.png");
    EXPECT_EQ(1u, green->getReferenceCount());
    EXPECT_TRUE(_cache->getCachedTextureMap().empty());
    green->release();

    fileUtils->setSearchPaths(savedPaths);
    // Names resolved while the temporary folder was searched must not be remembered once that
    // folder is gone.
    fileUtils->purgeCachedEntries();
}

TEST_F(TextureCacheTest, AddImageWithAKeyCachesTheFirstImageOnly)
{
    Image* first = solidImage(3, 3, {1, 2, 3, 4});
    Image* second = solidImage(5, 5, {5, 6, 7, 8});
    Texture2D* texture = _cache->addImage(first, "/generated");
    ASSERT_NE(nullptr, texture);
    textureCacheClearPool();
    EXPECT_EQ(1u, texture->getReferenceCount());

    // The key decides, not the image: the 5 x 5 image is ignored and the 3 x 3 texture comes back.
    EXPECT_EQ(texture, _cache->addImage(second, "/generated"));
    EXPECT_EQ(3, texture->getPixelsWide());
    first->release();
    second->release();

    // An image that cannot become a texture is not cached under its key.
    Image* empty = new Image();
    EXPECT_EQ(nullptr, _cache->addImage(empty, "/empty"));
    EXPECT_EQ(nullptr, _cache->addImage(nullptr, "/null"));
    empty->release();
    // Just "/generated": the two failed calls added no entry.
    EXPECT_EQ(1u, _cache->getCachedTextureMap().size());
}

// ---- Removal and reloading ---------------------------------------------------

TEST_F(TextureCacheTest, RemovalReleasesTheCachesReferenceOnly)
{
    Texture2D* red = _cache->addImage(path("red.png"));
    Texture2D* green = _cache->addImage(path("green.png"));
    Image* image = solidImage(2, 2, {9, 9, 9, 9});
    ASSERT_NE(nullptr, _cache->addImage(image, "/raw"));
    image->release();
    // A reference still pending in the pool would make a texture look used, and
    // removeUnusedTextures would then keep it.
    textureCacheClearPool();
    ASSERT_NE(nullptr, red);
    ASSERT_NE(nullptr, green);

    // A sprite still holds green: only the textures held by the cache alone go.
    green->retain();
    _cache->removeUnusedTextures();
    EXPECT_EQ(nullptr, _cache->getTextureForKey(path("red.png")));
    EXPECT_EQ(nullptr, _cache->getTextureForKey("/raw"));
    EXPECT_EQ(green, _cache->getTextureForKey(path("green.png")));
    // One reference is the cache's and one is the retain above.
    EXPECT_EQ(2u, green->getReferenceCount());

    // A null texture and a key that is not cached are both ignored, so green stays.
    _cache->removeTexture(nullptr);
    _cache->removeTextureForKey(path("absent.png"));
    EXPECT_EQ(1u, _cache->getCachedTextureMap().size());

    _cache->removeTexture(green);
    EXPECT_EQ(1u, green->getReferenceCount());
    EXPECT_TRUE(_cache->getCachedTextureMap().empty());

    // Cached again, then emptied wholesale.
    EXPECT_NE(nullptr, _cache->addImage(path("red.png")));
    EXPECT_NE(nullptr, _cache->addImage(path("blue.png")));
    _cache->removeAllTextures();
    EXPECT_TRUE(_cache->getCachedTextureMap().empty());
    // Green had already left the cache, so emptying it must not touch the reference the test still
    // holds.
    EXPECT_EQ(1u, green->getReferenceCount());
    green->release();
}

TEST_F(TextureCacheTest, ReloadReinitialisesTheCachedTextureInPlace)
{
    Texture2D* red = _cache->addImage(path("red.png"));
    ASSERT_NE(nullptr, red);

    // The file changes from 4 x 2 to 8 x 8 under the same path; the cached texture keeps its old
    // size until it is reloaded.
    writePng("red.png", 8, 8, {0, 0, 255, 255});
    EXPECT_TRUE(_cache->reloadTexture(path("red.png")));
    // The object must be the same one, so that whoever already holds the pointer sees the new
    // picture without asking the cache again.
    EXPECT_EQ(red, _cache->getTextureForKey(path("red.png")));
    EXPECT_EQ(8, red->getPixelsWide());
    EXPECT_EQ(8, red->getPixelsHigh());

    // A file that no longer decodes leaves the texture cached as it was.
    writeFile("red.png", "garbage");
    EXPECT_FALSE(_cache->reloadTexture(path("red.png")));
    EXPECT_EQ(red, _cache->getTextureForKey(path("red.png")));
    EXPECT_EQ(8, red->getPixelsWide());

    // A file not cached yet is added.
    EXPECT_TRUE(_cache->reloadTexture(path("green.png")));
    EXPECT_NE(nullptr, _cache->getTextureForKey(path("green.png")));
}

// ---- Memory report -------------------------------------------------------------

TEST_F(TextureCacheTest, ReportListsEachTextureAndTheTotals)
{
    EXPECT_EQ("TextureCache dumpDebugInfo: 0 textures, for 0 KB (0.00 MB)\n", _cache->getCachedTextureInfo());

    if (Configuration::getInstance()->getMaxTextureSize() < 2048)
        GTEST_SKIP() << "the GL cannot make a 2048 x 2048 texture";
    // 2048 x 2048 pixels of 4 bytes are 16777216 bytes, which the report shows as 16384 KB and
    // 16.00 MB.
    Image* image = solidImage(2048, 2048, {1, 2, 3, 4});
    Texture2D* big = _cache->addImage(image, "big");
    image->release();
    ASSERT_NE(nullptr, big);
    // Without this the autorelease reference would still count and the line would read rc=2.
    textureCacheClearPool();

    char expected[256];
    // The GL name is known only at run time, so the expected text is built around it.
    std::snprintf(expected, sizeof(expected),
                  "\"big\" rc=1 id=%u 2048 x 2048 @ 32 bpp => 16384 KB\n"
                  "TextureCache dumpDebugInfo: 1 textures, for 16384 KB (16.00 MB)\n",
                  big->getName());
    EXPECT_EQ(expected, _cache->getCachedTextureInfo());
}

TEST_F(TextureCacheTest, ReportCutsOverlongKeysButKeepsEveryLine)
{
    // Longer than a report line can hold, so the key must be cut.
    const std::string longKey(5000, 'k');
    Image* image = solidImage(2, 2, {1, 2, 3, 4});
    ASSERT_NE(nullptr, _cache->addImage(image, longKey));
    ASSERT_NE(nullptr, _cache->addImage(image, "short"));
    image->release();

    std::istringstream report(_cache->getCachedTextureInfo());
    std::vector<std::string> lines;
    for (std::string line; std::getline(report, line);)
        lines.push_back(line);
    // A cut line must still end in a newline; otherwise it would run into the next one and fewer
    // than three lines would be found.
    ASSERT_EQ(3u, lines.size());
    // Each 2 x 2 texture takes 16 bytes, so the total of 32 bytes shows as 0 KB.
    EXPECT_EQ("TextureCache dumpDebugInfo: 2 textures, for 0 KB (0.00 MB)", lines[2]);
    // The order of the two textures in the report is not relied on; each line is recognised by how
    // its key starts.
    for (size_t i = 0; i < 2; ++i) {
        if (lines[i].compare(0, 2, "\"k") == 0)
            EXPECT_EQ(4094u, lines[i].size()); // 4095 characters with the newline
        else
            EXPECT_EQ(0u, lines[i].find("\"short\" rc=2 id="));
    }
}

// ---- Asynchronous loads --------------------------------------------------------

TEST_F(TextureCacheTest, AsyncRequestForACachedPathAnswersAtOnce)
{
    Texture2D* red = _cache->addImage(path("red.png"));
    ASSERT_NE(nullptr, red);
    _cache->addImageAsync(path("red.png"), recorder("red"));
    // No frame has run, so the callback must have been called inside addImageAsync itself. That is
    // also why no thread and no timer exist below.
    ASSERT_EQ(1u, _delivered.size());
    EXPECT_EQ(red, _delivered[0].texture);
    EXPECT_EQ(0, _cache->pending());
    EXPECT_FALSE(_cache->hasLoaderThread());
    EXPECT_FALSE(hasTimer(_cache));
}

TEST_F(TextureCacheTest, RequestsAreDeliveredInOrderOnePerFrame)
{
    _cache->addImageAsync(path("red.png"), recorder("red"));
    _cache->addImageAsync(path("green.png"), recorder("green"));
    _cache->addImageAsync(path("blue.png"), recorder("blue"));
    EXPECT_EQ(3, _cache->pending());
    EXPECT_TRUE(hasTimer(_cache));
    // All three results must be ready before the first frame. Otherwise a slow decode could look
    // like one delivery per frame.
    ASSERT_TRUE(waitUntil([this] { return _cache->waitingResults() == 3; }));
    EXPECT_EQ(3u, _cache->decodedResults());

    // Stops on the first frame that delivers, so a second result in that same frame would show in
    // the next check.
    ASSERT_TRUE(textureCacheRunFramesUntil([this] { return !_delivered.empty(); }));
    EXPECT_EQ(1u, _delivered.size());
    runFrames(1);
    EXPECT_EQ(2u, _delivered.size());
    EXPECT_TRUE(hasTimer(_cache));
    runFrames(1);
    ASSERT_EQ(3u, _delivered.size());
    EXPECT_EQ(0, _cache->pending());
    // The frame that delivers the last result also removes the timer, so an idle cache costs
    // nothing per frame.
    EXPECT_FALSE(hasTimer(_cache));

    const struct
    {
        const char* name;
        int width;
    } expected[] = {{"red", 4}, {"green", 2}, {"blue", 8}};
    // Drops the autorelease references, so the count of 1 below is the cache's own.
    textureCacheClearPool();
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].name, _delivered[i].name);
        ASSERT_NE(nullptr, _delivered[i].texture);
        EXPECT_EQ(expected[i].width, _delivered[i].texture->getPixelsWide());
        EXPECT_EQ(_delivered[i].texture, _cache->getTextureForKey(path(std::string(expected[i].name) + ".png")));
        EXPECT_EQ(1u, _delivered[i].texture->getReferenceCount());
    }

    // A later request schedules the delivery again.
    _cache->addImageAsync(path("broken.png"), recorder("broken"));
    EXPECT_TRUE(hasTimer(_cache));
    // The file does not decode, so this also shows that a failed load ends its timer like a good
    // one.
    ASSERT_TRUE(textureCacheRunFramesUntil([this] { return _delivered.size() == 4; }));
    EXPECT_EQ(0, _cache->pending());
    EXPECT_FALSE(hasTimer(_cache));
}

TEST_F(TextureCacheTest, FailedAsyncLoadsCompleteWithNull)
{
    // Even an empty name is queued and answered in its turn, so a caller waiting on a count of
    // callbacks still gets there.
    _cache->addImageAsync("", recorder("empty"));
    _cache->addImageAsync(path("absent.png"), recorder("absent"));
    _cache->addImageAsync(path("broken.png"), recorder("broken"));
    // The one failure here that comes after decoding: the image is readable but cannot be
    // uploaded.
    _cache->addImageAsync(writeTooWidePng(), recorder("wide"));
    // Placed last to show that four failures in a row do not hold up the requests behind them.
    _cache->addImageAsync(path("red.png"), recorder("red"));
    ASSERT_TRUE(textureCacheRunFramesUntil([this] { return _delivered.size() == 5; }));

    const char* order[] = {"empty", "absent", "broken", "wide", "red"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(order[i], _delivered[i].name);
        EXPECT_EQ(i == 4, _delivered[i].texture != nullptr) << order[i];
    }
    // Only the texture that uploaded is cached.
    EXPECT_EQ(1u, _cache->getCachedTextureMap().size());
    EXPECT_EQ(0, _cache->pending());
    EXPECT_FALSE(hasTimer(_cache));
}

TEST_F(TextureCacheTest, DuplicateRequestsDecodeOnceAndShareTheTexture)
{
    _cache->addImageAsync(path("red.png"), recorder("first"));
    _cache->addImageAsync(path("red.png"), recorder("second"));
    // Waiting without frames keeps the first result undelivered, so the second request cannot be
    // answered by a texture that is already cached.
    ASSERT_TRUE(waitUntil([this] { return _cache->waitingResults() == 2; }));
    EXPECT_EQ(1u, _cache->decodedResults());

    ASSERT_TRUE(textureCacheRunFramesUntil([this] { return _delivered.size() == 2; }));
    ASSERT_NE(nullptr, _delivered[0].texture);
    // The second result carries no image, so its texture has to come from the first delivery.
    EXPECT_EQ(_delivered[0].texture, _delivered[1].texture);
    EXPECT_EQ(1u, _cache->getCachedTextureMap().size());
}

TEST_F(TextureCacheTest, UnbindingSuppressesTheCallbackButTheTextureIsCached)
{
    _cache->addImageAsync(path("red.png"), recorder("red"));
    _cache->addImageAsync(path("green.png"), recorder("green"));
    // Both results are already queued, so the unbinding below has to reach loads that have
    // finished as well.
    ASSERT_TRUE(waitUntil([this] { return _cache->waitingResults() == 2; }));

    _cache->unbindImageAsync(path("absent.png")); // nothing waits for it
    _cache->unbindImageAsync(path("red.png"));
    // Waits on the pending count, because the unbound load completes without adding to _delivered.
    ASSERT_TRUE(textureCacheRunFramesUntil([this] { return _cache->pending() == 0; }));
    ASSERT_EQ(1u, _delivered.size());
    EXPECT_EQ("green", _delivered[0].name);
    EXPECT_NE(nullptr, _cache->getTextureForKey(path("red.png")));

    // With red still cached, the next request would be answered at once and there would be no
    // callback left to unbind.
    _cache->removeAllTextures();
    _delivered.clear();
    _cache->addImageAsync(path("red.png"), recorder("red"));
    _cache->addImageAsync(path("blue.png"), recorder("blue"));
    ASSERT_TRUE(waitUntil([this] { return _cache->waitingResults() == 2; }));
    _cache->unbindAllImageAsync();
    ASSERT_TRUE(textureCacheRunFramesUntil([this] { return _cache->pending() == 0; }));
    EXPECT_TRUE(_delivered.empty());
    EXPECT_NE(nullptr, _cache->getTextureForKey(path("red.png")));
    EXPECT_NE(nullptr, _cache->getTextureForKey(path("blue.png")));
}

// ---- Ending the loader thread ----------------------------------------------------

TEST_F(TextureCacheTest, WaitForQuitIsSafeWithoutAThreadAndTwice)
{
    _cache->waitForQuit();
    _cache->waitForQuit();
    EXPECT_FALSE(_cache->hasLoaderThread());

    // A request afterwards starts a thread and is served.
    _cache->addImageAsync(path("red.png"), recorder("red"));
    EXPECT_TRUE(_cache->hasLoaderThread());
    ASSERT_TRUE(textureCacheRunFramesUntil([this] { return _delivered.size() == 1; }));
    EXPECT_NE(nullptr, _delivered[0].texture);
    _cache->waitForQuit();
    _cache->waitForQuit();
    EXPECT_FALSE(_cache->hasLoaderThread());
}

TEST_F(TextureCacheTest, WaitForQuitDropsUndeliveredResults)
{
    _cache->addImageAsync(path("red.png"), recorder("red"));
    _cache->addImageAsync(path("green.png"), recorder("green"));
    // Called at once, so the loader may have finished none, one or both of the images; the checks
    // below must hold in each case.
    _cache->waitForQuit();
    EXPECT_FALSE(_cache->hasLoaderThread());
    EXPECT_EQ(0, _cache->pending());
    EXPECT_FALSE(hasTimer(_cache));

    // More frames than the two requests would need, so a result left behind would show up.
    runFrames(5);
    EXPECT_TRUE(_delivered.empty());
    EXPECT_TRUE(_cache->getCachedTextureMap().empty());

    // The next request gets a new thread and new queues.
    _cache->addImageAsync(path("blue.png"), recorder("blue"));
    ASSERT_TRUE(textureCacheRunFramesUntil([this] { return _delivered.size() == 1; }));
    EXPECT_EQ("blue", _delivered[0].name);
    EXPECT_NE(nullptr, _delivered[0].texture);
}

TEST_F(TextureCacheTest, ACacheDestroyedWithoutWaitForQuitEndsItsThread)
{
    // Released while the loader still works and deliveries are scheduled:
    // the thread must be joined and the Scheduler must not call the freed
    // cache (AddressSanitizer reports either).
    auto* cache = new TextureCache();
    // This test makes its own cache because TearDown calls waitForQuit on the fixture's, and here
    // the destructor has to do that work.
    cache->addImageAsync(path("red.png"), recorder("red"));
    cache->addImageAsync(path("green.png"), recorder("green"));
    cache->addImageAsync(path("blue.png"), recorder("blue"));
    EXPECT_TRUE(hasTimer(cache));
    // Gives up the only reference, so the destructor runs here, with the three requests still
    // undelivered.
    cache->release();
    EXPECT_FALSE(hasTimer(cache));
    runFrames(5);
    EXPECT_TRUE(_delivered.empty());
}

TEST_F(TextureCacheTest, TheDirectorsCacheLoadsAsynchronously)
{
    // This cache is shared and belongs to the Director, so the test does not release it.
    TextureCache* cache = Director::getInstance()->getTextureCache();
    ASSERT_NE(nullptr, cache);
    cache->addImageAsync(path("blue.png"), recorder("blue"));
    ASSERT_TRUE(textureCacheRunFramesUntil([this] { return _delivered.size() == 1; }));
    ASSERT_NE(nullptr, _delivered[0].texture);
    EXPECT_EQ(_delivered[0].texture, cache->getTextureForKey(path("blue.png")));
    // Leaves no texture from the temporary folder in the shared cache for later tests.
    cache->removeTextureForKey(path("blue.png"));
    // TearDown stops only the fixture's own cache, so the loader started here has to be ended by
    // the test.
    cache->waitForQuit();
}
