// A particle list (any property-list document) loaded into a quad particle
// system, then a few seconds of frames: loading must fail cleanly or give a
// system whose particles stay within its slots, whatever the numbers.
// Textures need GL: a headless context is made once, and its limits read,
// so that an embedded image is decoded and made a texture.

#include "kite/2d/particles/ParticleSystemQuad.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/platform/linux/EGLSurfaceContext.h"
#include "kite/platform/linux/PropertyList.h"
#include "kite/renderer/TextureCache.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static kite::EGLSurfaceContext* context = [] {
        auto* c = new kite::EGLSurfaceContext();
        if (!c->initPbuffer(16, 16))
            abort();
        kite::Configuration::getInstance()->gatherGPUInfo();
        return c;
    }();
    (void)context;

    kite::Value root;
    std::string error;
    if (!kite::PropertyList::read(data, size, root, &error) || root.getType() != kite::Value::Type::MAP)
        return 0;
    std::srand(1);
    if (kite::ParticleSystemQuad* system = kite::ParticleSystemQuad::create(root.asValueMap())) {
        for (int frame = 0; frame < 30; ++frame) {
            system->update(0.1f);
            if (system->getParticleCount() < 0 || system->getParticleCount() > system->getTotalParticles())
                abort();
        }
    }
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    kite::Director::getInstance()->getTextureCache()->removeAllTextures();
    return 0;
}
