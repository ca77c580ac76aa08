#pragma once
// Base of the GL test fixtures: before each test the shared headless context is
// current, the capabilities are read, the state cache is forgotten and pending
// GL errors are cleared; after it the call table, matrix stacks, vertex
// attributes, blend function and state cache are back to their defaults.

#include "base/Configuration.h"
#include "base/Director.h"
#include "renderer/GLCalls.h"
#include "renderer/ktGLStateCache.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

namespace kite {

class GLTestFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GLTestContext::get()) << "no headless GL context";
        Configuration::getInstance()->gatherGPUInfo();
        GL::invalidateStateCache();
        while (glGetError() != GL_NO_ERROR) {}
    }

    void TearDown() override
    {
        ktGL = realGLCalls();
        Director::getInstance()->resetMatrixStack();
        GL::enableVertexAttribs(0);
        GL::blendFunc(GL_ONE, GL_ZERO);
        GL::invalidateStateCache();
    }
};

} // namespace kite
