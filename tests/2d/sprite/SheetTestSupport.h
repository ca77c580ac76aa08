#pragma once
// Helpers shared by the sprite-sheet and animation tests: a fixture with a
// fresh folder at the front of the search paths, into which each test writes
// its own images and property lists, and which leaves the frame and
// animation caches and the texture cache empty behind it.

#include "kite/2d/actions/animation/AnimationCache.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/Value.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/Image.h"
#include "kite/platform/linux/PropertyList.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kite {
namespace test {

class SheetFixture : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        ensureDirectorHasTestView();
        std::string folder = testing::TempDir() + "kite-sheets-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder.data()));
        _dir = folder + "/";
        FileUtils* fileUtils = FileUtils::getInstance();
        _savedSearchPaths = fileUtils->getSearchPaths();
        fileUtils->addSearchPath(_dir, true);
        SpriteFrameCache::destroyInstance();
        AnimationCache::destroyInstance();
    }

    void TearDown() override
    {
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        drainPool();
        Director::getInstance()->getTextureCache()->removeUnusedTextures();
        FileUtils* fileUtils = FileUtils::getInstance();
        fileUtils->setSearchPaths(_savedSearchPaths);
        fileUtils->purgeCachedEntries();
        if (!_dir.empty())
            std::filesystem::remove_all(_dir);
        GLTestFixture::TearDown();
    }

    static void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    std::string path(const std::string& name) const { return _dir + name; }

    // A width x height opaque grey PNG at the relative name.
    void writePng(const std::string& name, int width = 64, int height = 64)
    {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 200);
        Image image;
        ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8));
        ASSERT_TRUE(image.saveToFile(path(name), false));
        FileUtils::getInstance()->purgeCachedEntries();
    }

    void writePlist(const std::string& name, const ValueMap& root)
    {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
        std::string error;
        ASSERT_TRUE(PropertyList::writeXmlFile(root, path(name), &error)) << error;
        FileUtils::getInstance()->purgeCachedEntries();
    }

    void writeText(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
        FILE* file = fopen(path(name).c_str(), "wb");
        ASSERT_NE(nullptr, file);
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
        FileUtils::getInstance()->purgeCachedEntries();
    }

    Texture2D* texture(const std::string& name) { return Director::getInstance()->getTextureCache()->addImage(name); }

    std::string _dir;
    std::vector<std::string> _savedSearchPaths;
};

// A sheet of format 1 whose frames are the given names, each a w x h frame
// at (x, 0) in the texture: enough for tests that only need frames by name.
inline ValueMap simpleSheet(const std::vector<std::string>& names, const ValueMap& metadata = ValueMap())
{
    ValueMap frames;
    int x = 0;
    for (const std::string& name : names) {
        frames[name] = ValueMap {{"frame", Value("{{" + std::to_string(x) + ",0},{8,8}}")},
                                 {"offset", Value("{0,0}")},
                                 {"sourceSize", Value("{8,8}")}};
        x += 8;
    }
    ValueMap meta = metadata;
    meta["format"] = Value(1);
    return ValueMap {{"frames", Value(frames)}, {"metadata", Value(meta)}};
}

} // namespace test
} // namespace kite
