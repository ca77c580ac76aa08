// kite-run: the game runtime's entry point. Until the frame loop exists it runs a
// short self-check of the engine foundation and reports it.
#include "base/AutoreleasePool.h"
#include "base/Log.h"
#include "base/Ref.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "math/Mat4.h"
#include "platform/linux/EGLSurfaceContext.h"

#include <GLES2/gl2.h>

namespace {

class Probe : public kite::Ref
{
};

bool checkFoundation()
{
    kite::Vector<Probe*> probes;
    auto* probe = new Probe();
    probe->autorelease();
    probes.pushBack(probe);
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    bool refsOk = probe->getReferenceCount() == 1 && probes.size() == 1;

    kite::Mat4 m;
    kite::Mat4::createTranslation(kite::Vec3(1, 2, 3), &m);
    kite::Vec3 p(0, 0, 0);
    m.transformVector(p.x, p.y, p.z, 1.0f, &p);
    bool mathOk = p.x == 1 && p.y == 2 && p.z == 3;

    kite::Value v("42");
    bool valueOk = v.asInt() == 42;
    return refsOk && mathOk && valueOk;
}

bool checkGL()
{
    kite::EGLSurfaceContext context;
    if (!context.initPbuffer(64, 64))
        return false;
    kite::log("kite-run: GL %s on %s", glGetString(GL_VERSION), glGetString(GL_RENDERER));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool ok = checkFoundation();
    kite::log("kite-run: engine foundation %s", ok ? "ok" : "FAILED");
    bool glOk = checkGL();
    kite::log("kite-run: headless GL %s", glOk ? "ok" : "FAILED");
    return ok && glOk ? 0 : 1;
}
