#include "kite/base/Ref.h"

#include <atomic>

#include "kite/base/AutoreleasePool.h"
#include "kite/base/Macros.h"
#include "kite/base/ScriptSupport.h"

namespace kite {

namespace {

// Script kind of engines that keep their own peer for every native object.
constexpr int kScriptTypeWithPeers = 2;

// Worker threads (texture loader, task pool) make objects too.
uint32_t nextObjectId()
{
    static std::atomic<uint32_t> uObjectCount {0};
    return ++uObjectCount;
}

} // namespace

Ref::Ref()
    : _referenceCount(1)
    , _beingDestroyed(false)
    , _objectId(nextObjectId())
    , _luaRefId(0)
    , _scriptObject(nullptr)
{
}

Ref::Ref(const Ref&)
    : Ref()
{
}

Ref& Ref::operator=(const Ref&)
{
    return *this;
}

Ref::~Ref()
{
    // An object deleted without its last release is refused to scripts too.
    _beingDestroyed = true;
    // Objects that die after the script engine is gone have no one to tell.
    ScriptEngineProtocol* engine = ScriptEngineManager::getActiveEngine();
    if (!engine)
        return;
    if (_luaRefId != 0 || engine->getScriptType() == kScriptTypeWithPeers)
        engine->removeScriptObjectByObject(this);
}

void Ref::retain()
{
    ++_referenceCount;
}

void Ref::release()
{
    KT_ASSERT(_referenceCount > 0, "release of an object whose count is already 0");
    --_referenceCount;
    if (_referenceCount == 0) {
        // Scripts lose the object before any of its destructors runs: script
        // code that one of them lets run (a finalizer at a collector step)
        // finds an empty box, not a half-destroyed object, and every push of
        // the object (a getter's result: parent, children, target) gives nil
        // from here on, so no new box reaches it either.
        _beingDestroyed = true;
        if (_luaRefId != 0) {
            if (ScriptEngineProtocol* engine = ScriptEngineManager::getActiveEngine())
                engine->removeScriptObjectByObject(this);
            _luaRefId = 0;
        }
        delete this;
    }
}

Ref* Ref::autorelease()
{
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

uint32_t Ref::getReferenceCount() const
{
    return _referenceCount;
}

} // namespace kite
