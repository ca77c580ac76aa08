#pragma once
// The headless GL surface of the fuzz targets that draw what they read: a
// 16 x 16 pbuffer made once a process, with the Director's renderer set up
// on it.

#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/platform/linux/EGLSurfaceContext.h"
#include "kite/renderer/Renderer.h"

#include <cstdlib>

namespace kite {
namespace fuzz {

inline Renderer* fuzzGLRenderer()
{
    static EGLSurfaceContext* context = [] {
        auto* c = new EGLSurfaceContext();
        if (!c->initPbuffer(16, 16))
            abort();
        Configuration::getInstance()->gatherGPUInfo();
        Director::getInstance()->getRenderer()->initGLView();
        return c;
    }();
    (void)context;
    return Director::getInstance()->getRenderer();
}

} // namespace fuzz
} // namespace kite
