#pragma once
// What the sprite and batch-node tests share: a headless 256 x 256 window
// with the 2D projection (one point per pixel), images of four coloured
// quadrants that make rotation and flips visible on screen, PNG files of
// them, and one frame drawn from a root node and read back.

#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/platform/Image.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kite {

class SpriteFixture : public GLTestFixture
{
protected:
    // Quadrant colours, named by one letter each: red, green, blue, yellow,
    // white.
    // The colour of a pixel reads back as its letter (black 'K', anything
    // else '?').
    struct Quadrants
    {
        char topLeft, topRight, bottomLeft, bottomRight;
    };
    static constexpr Quadrants kUpright = {'R', 'G', 'B', 'Y'};
    // The upright picture as a sprite sheet stores it rotated: turned a
    // quarter clockwise, its on-screen width running down the texture.
    static constexpr Quadrants kStoredRotated = {'B', 'R', 'Y', 'G'};

    void SetUp() override
    {
        GLTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        ensureDirectorHasTestView();
        Director::getInstance()->setProjection(Director::Projection::_2D);
        renderer = Director::getInstance()->getRenderer();
        renderer->setClearColor(Color4F(0, 0, 0, 1));
    }

    void TearDown() override
    {
        renderer->clean();
        for (Texture2D* texture : textures)
            texture->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        GLTestFixture::TearDown();
    }

    static Color4B colourOf(char letter)
    {
        switch (letter) {
        case 'R':
            return Color4B(255, 0, 0, 255);
        case 'G':
            return Color4B(0, 255, 0, 255);
        case 'B':
            return Color4B(0, 0, 255, 255);
        case 'Y':
            return Color4B(255, 255, 0, 255);
        case 'W':
            return Color4B(255, 255, 255, 255);
        default:
            return Color4B(255, 255, 255, 255);
        }
    }

    // RGBA pixels of a w x h picture, top row first, one colour a quadrant.
    static std::vector<uint8_t> quadrantPixels(int w, int h, const Quadrants& q)
    {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool left = x < w / 2;
                const char letter = y < h / 2 ? (left ? q.topLeft : q.topRight) : (left ? q.bottomLeft : q.bottomRight);
                const Color4B c = colourOf(letter);
                pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
            }
        }
        return pixels;
    }

    Texture2D* quadrantTexture(int w, int h, const Quadrants& q)
    {
        const std::vector<uint8_t> pixels = quadrantPixels(w, h, q);
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          Texture2D::PixelFormat::RGBA8888, w, h, Size(w, h)));
        textures.push_back(texture);
        return texture;
    }

    // A PNG of the quadrant picture in this test's own folder; its full path.
    std::string quadrantFile(const std::string& name, int w, int h, const Quadrants& q)
    {
        if (folder.empty()) {
            std::string pattern = testing::TempDir() + "kite-sprites-XXXXXX";
            EXPECT_NE(nullptr, mkdtemp(pattern.data()));
            folder = pattern + "/";
        }
        const std::vector<uint8_t> pixels = quadrantPixels(w, h, q);
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8));
        EXPECT_TRUE(image->saveToFile(folder + name, false));
        image->release();
        return folder + name;
    }

    // Clears, visits the root as a scene would, draws; the draw calls made.
    int64_t drawFrame(Node* root)
    {
        renderer->clear();
        renderer->resetDrawCounters();
        root->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
        return renderer->getDrawCallCount();
    }

    static char letterAt(int x, int y)
    {
        const std::array<uint8_t, 4> p = GLTestContext::readPixel(x, y);
        const auto on = [](uint8_t v) { return v > 200; };
        const auto off = [](uint8_t v) { return v < 55; };
        if (off(p[0]) && off(p[1]) && off(p[2]))
            return 'K';
        for (char letter : {'R', 'G', 'B', 'Y', 'W'}) {
            const Color4B c = colourOf(letter);
            if ((c.r ? on(p[0]) : off(p[0])) && (c.g ? on(p[1]) : off(p[1])) && (c.b ? on(p[2]) : off(p[2])))
                return letter;
        }
        return '?';
    }

    // The four quadrant colours of the w x h screen box centred on (cx, cy),
    // read at the quadrants' middles: "top-left top-right / bottom-left
    // bottom-right", e.g. "RG/BY".
    static std::string quadrantsOnScreen(float cx, float cy, float w, float h)
    {
        const int left = static_cast<int>(cx - w / 4), right = static_cast<int>(cx + w / 4);
        const int top = static_cast<int>(cy + h / 4), bottom = static_cast<int>(cy - h / 4);
        return std::string {letterAt(left, top), letterAt(right, top), '/', letterAt(left, bottom),
                            letterAt(right, bottom)};
    }

    Renderer* renderer = nullptr;
    std::vector<Texture2D*> textures;
    std::string folder;
};

} // namespace kite
