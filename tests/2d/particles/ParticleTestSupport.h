#pragma once
// What the particle tests share: the sprite fixture's headless 256 x 256
// window with a fresh folder at the front of the search paths (for particle
// lists and their images), a fixed random seed, a Base64 encoder and zlib
// compression for embedded image data, and a dictionary of a plain gravity
// system that each test changes as it needs.

#include "kite/2d/particles/ParticleSystem.h"
#include "tests/2d/sprite/SpriteTestSupport.h"
#include "kite/base/Value.h"
#include "kite/platform/FileUtils.h"
#include "kite/renderer/TextureCache.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kite {

class ParticleFixture : public SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::string pattern = testing::TempDir() + "kite-particles-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        dir = pattern + "/";
        FileUtils* files = FileUtils::getInstance();
        savedSearchPaths = files->getSearchPaths();
        files->addSearchPath(dir, true);
        std::srand(7);
    }

    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->getTextureCache()->removeUnusedTextures();
        FileUtils* files = FileUtils::getInstance();
        files->setSearchPaths(savedSearchPaths);
        files->purgeCachedEntries();
        if (!dir.empty())
            std::filesystem::remove_all(dir);
        SpriteFixture::TearDown();
    }

    // Gravity mode, 100 particles living 2 s (50 a second), 10 points in
    // opaque white, straight up at 60 points a second.
    static ValueMap gravityList()
    {
        ValueMap d;
        d["maxParticles"] = Value(100);
        d["emitterType"] = Value(0);
        d["particleLifespan"] = Value(2.0f);
        d["startParticleSize"] = Value(10.0f);
        d["finishParticleSize"] = Value(10.0f);
        d["angle"] = Value(90.0f);
        d["speed"] = Value(60.0f);
        d["blendFuncSource"] = Value(770);
        d["blendFuncDestination"] = Value(771);
        d["duration"] = Value(-1.0f);
        for (const char* part : {"Red", "Green", "Blue", "Alpha"}) {
            d[std::string("startColor") + part] = Value(1.0f);
            d[std::string("finishColor") + part] = Value(1.0f);
        }
        return d;
    }

    // An opaque white w x h PNG at the relative name; its bytes.
    std::vector<unsigned char> writeWhitePng(const std::string& name, int w = 8, int h = 8)
    {
        const std::string full = dir + name;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 255);
        Image image;
        EXPECT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8));
        EXPECT_TRUE(image.saveToFile(full, false));
        FileUtils::getInstance()->purgeCachedEntries();
        std::ifstream in(full, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }

    void writeList(const std::string& name, const ValueMap& list)
    {
        const std::string full = dir + name;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        ASSERT_TRUE(FileUtils::getInstance()->writeToFile(list, full));
        FileUtils::getInstance()->purgeCachedEntries();
    }

    static std::string zlibCompress(const std::vector<unsigned char>& bytes)
    {
        uLongf length = compressBound(static_cast<uLong>(bytes.size()));
        std::string out(length, '\0');
        EXPECT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(&out[0]), &length, bytes.data(), static_cast<uLong>(bytes.size()), 9));
        out.resize(length);
        return out;
    }

    static std::string base64(const std::string& bytes)
    {
        static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        size_t i = 0;
        for (; i + 2 < bytes.size(); i += 3) {
            const unsigned v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
            for (int s = 18; s >= 0; s -= 6)
                out += alphabet[(v >> s) & 63];
        }
        if (i < bytes.size()) {
            unsigned v = uint8_t(bytes[i]) << 16;
            if (i + 1 < bytes.size())
                v |= uint8_t(bytes[i + 1]) << 8;
            out += alphabet[(v >> 18) & 63];
            out += alphabet[(v >> 12) & 63];
            out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
            out += '=';
        }
        return out;
    }

    // Steps the system in frames of dt.
    static void run(ParticleSystem* system, int frames, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < frames; ++i)
            system->update(dt);
    }

    std::string dir;
    std::vector<std::string> savedSearchPaths;
};

} // namespace kite
