// A particle or material script compiled and translated, as a system and as
// materials, the system copied, then started and run for a few frames,
// updated and drawn, as a game runs it (emission, carried emitters and
// techniques, observers and their handlers): every input must give objects
// or nothing, never a crash, each frame must end with every technique's
// particles in the floats, and everything it made must go again with the
// system and the cache.

#include "fuzz/FuzzGLSurface.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Scheduler.h"
#include "kite/particle3d/script/compiler/FxAbstractNode.h"
#include "kite/particle3d/script/materials/FxMaterialCache.h"
#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/script/compiler/FxScriptLexer.h"
#include "kite/particle3d/script/compiler/FxScriptParser.h"
#include "kite/particle3d/script/FxTranslateManager.h"
#include "kite/renderer/TextureCache.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

namespace {

// Every particle a technique's walk left has a position in the floats: the
// renders make their vertices from it.
void fxTranslateFuzzerCheckPositions(kite::FxParticleSystem3D* system)
{
    for (kite::Node* child : system->getChildren()) {
        auto* technique = dynamic_cast<kite::FxParticleSystem3D*>(child);
        if (!technique)
            continue;
        for (const kite::Particle3D* particle : technique->getParticlePool().getActiveDataList()) {
            const kite::Vec3& p = particle->position;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                abort();
        }
    }
}

// Starts the system and its techniques on a scheduler of their own and runs
// a fixed number of frames, each updated and drawn (the renders move what
// follows the particles when they draw): the whole system's particles are
// bounded, so each input's run is too.
void fxTranslateFuzzerRun(kite::FxParticleSystem3D* system)
{
    static kite::Scheduler* scheduler = new kite::Scheduler();
    kite::Renderer* renderer = kite::fuzz::fuzzGLRenderer();
    system->setScheduler(scheduler);
    for (kite::Node* child : system->getChildren())
        child->setScheduler(scheduler);
    system->onEnter();
    system->startParticleSystem();
    for (int frame = 0; frame < 8; ++frame) {
        scheduler->update(0.25f);
        fxTranslateFuzzerCheckPositions(system);
        system->visit(renderer, kite::Mat4::IDENTITY, kite::Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
    }
    system->onExit();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parser's messages go to standard output; keep the run quiet.
    static bool quiet = freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<kite::FxScriptToken*> tokens;
    kite::FxScriptLexer().openLexer(text, "fuzz-translate.pu", tokens);
    std::list<kite::FxConcreteNode*> concrete;
    kite::FxScriptParser().parse(concrete, tokens);

    // One cache entry, replaced by every input.
    kite::FxScriptCompiler* compiler = kite::FxScriptCompiler::Instance();
    if (compiler->compile(concrete, "fuzz-translate.pu")) {
        bool first = true;
        const kite::FxAbstractNodeList* nodes = compiler->compile("fuzz-translate.pu", first);
        {
            kite::FxMaterialCache materials;
            kite::FxTranslateManager::Instance()->translateMaterialSystem(&materials, nodes);
            kite::FxParticleSystem3D* system = kite::FxParticleSystem3D::create();
            if (system) {
                kite::FxTranslateManager::Instance()->translateParticleSystem(system, nodes);
                // A copy makes every emitter, affector and observer anew.
                system->clone();
                fxTranslateFuzzerRun(system);
            }
            kite::PoolManager::getInstance()->getCurrentPool()->clear();
            kite::Director::getInstance()->getTextureCache()->removeAllTextures();
        }
    }

    for (auto* node : concrete)
        delete node;
    for (auto* token : tokens)
        delete token;
    return 0;
}
