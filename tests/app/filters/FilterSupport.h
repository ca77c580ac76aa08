#pragma once
// Shared by the filter tests: a picture texture with a pixel pattern, a
// frame drawn into a target and read back, and the pixels' references.

#include "kite/2d/draw/RenderTexture.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/platform/Image.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kite {

using FilterPixel = std::array<float, 4>; // RGBA in 0..1

class FilterTestBase : public GLTestFixture
{
protected:
    static constexpr int kW = 32;
    static constexpr int kH = 8;

    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        Director::getInstance()->setProjection(Director::Projection::_2D);
        renderer = Director::getInstance()->getRenderer();
        // Opaque colours that change along x (and a little along y).
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint8_t r = static_cast<uint8_t>((x * 37 + y * 11) % 256);
                const uint8_t g = static_cast<uint8_t>((x * 91 + 40) % 256);
                const uint8_t b = static_cast<uint8_t>((255 - x * 8 + y * 5) % 256);
                pixels.insert(pixels.end(), {r, g, b, 255});
            }
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          Texture2D::PixelFormat::RGBA8888, kW, kH, Size(kW, kH)));
    }

    void TearDown() override
    {
        renderer->clean();
        PoolManager::getInstance()->getCurrentPool()->clear();
        texture->release();
        GLTestFixture::TearDown();
    }

    FilterPixel source(int x, int y) const
    {
        x = x < 0 ? 0 : (x >= kW ? kW - 1 : x);
        y = y < 0 ? 0 : (y >= kH ? kH - 1 : y);
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * kW + x) * 4];
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
    }

    // The node drawn at the origin of a cleared target of w x h, read back
    // with row 0 at the top.
    std::vector<uint8_t> drawIntoTarget(Node* node, int w = kW, int h = kH)
    {
        node->setAnchorPoint(Vec2::ZERO);
        node->setPosition(Vec2::ZERO);
        RenderTexture* target = RenderTexture::create(w, h);
        target->beginWithClear(0, 0, 0, 0);
        node->visit();
        target->end();
        renderer->render();
        Image* image = target->newImage(true);
        std::vector<uint8_t> out(image->getData(), image->getData() + static_cast<size_t>(w) * h * 4);
        image->release();
        return out;
    }

    static void expectPixel(const std::vector<uint8_t>& image, int w, int x, int y, const FilterPixel& expected,
                            float tolerance = 2.5f)
    {
        const uint8_t* p = &image[(static_cast<size_t>(y) * w + x) * 4];
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected[c] * 255.f, p[c], tolerance) << "pixel " << x << "," << y << " channel " << c;
    }

    Renderer* renderer = nullptr;
    Texture2D* texture = nullptr;
    std::vector<uint8_t> pixels;
};

} // namespace kite
