#pragma once
// Base of the GL test fixtures: before each test the shared headless context is
// current, the capabilities are read, the context state other tests may have
// left (program, clear colour, viewport) is back to its defaults, the state
// cache is forgotten and pending GL errors are cleared; after it the call
// table, matrix stacks, vertex attributes, blend function, that context state
// and the state cache are back to their defaults.

#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/ktGLStateCache.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

namespace kite {

class GLTestFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GLTestContext::get()) << "no headless GL context";
        Configuration::getInstance()->gatherGPUInfo();
        restoreContextDefaults();
        GL::invalidateStateCache();
        while (glGetError() != GL_NO_ERROR) {}
    }

    void TearDown() override
    {
        ktGL = realGLCalls();
        Director::getInstance()->resetMatrixStack();
        GL::enableVertexAttribs(0);
        GL::blendFunc(GL_ONE, GL_ZERO);
        restoreContextDefaults();
        GL::invalidateStateCache();
    }

    // No program, the context's clear colour and a viewport over the whole
    // surface. A draw or clear that sets none of these must not depend on
    // what ran before.
    static void restoreContextDefaults()
    {
        glUseProgram(0);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    }
};

} // namespace kite
