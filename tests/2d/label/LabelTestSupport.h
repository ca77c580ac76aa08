#pragma once
// What the label tests share: reaching whether the renderer's buffers exist,
// readying the renderer to draw into the test view, and a fixture that
// starts at content scale 1 and gives back the labels and fonts it made.

#include "kite/2d/label/FontFNT.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/math/Mat4.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"

namespace kite {
namespace test {

// Reaches the flag that says whether the renderer's buffers exist.
struct RendererAccess : Renderer
{
    static bool viewReady(Renderer* renderer) { return renderer->*(&RendererAccess::_glViewAssigned); }
};

// Makes the renderer's buffers when missing, projects the test view's pixels
// one to one and clears it to opaque black.
inline void readyToDraw(Director* director, Renderer* renderer)
{
    if (!RendererAccess::viewReady(renderer))
        renderer->initGLView();
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, GLTestContext::kWidth, 0, GLTestContext::kHeight, -1024, 1024, &projection);
    director->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);
    renderer->setClearColor(Color4F(0, 0, 0, 1));
    renderer->clear();
}

class LabelFixture : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        Director::getInstance()->setContentScaleFactor(1.0f);
    }

    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        FontFNT::purgeCachedData();
        GLTestFixture::TearDown();
    }
};

} // namespace test
} // namespace kite
