#include "kite/2d/Component.h"

#include <new>

#include "kite/base/ScriptSupport.h"

namespace kite {

namespace {

// Component notifications go only to an engine that keeps a script peer for
// every native object.
constexpr int kComponentScriptWithPeers = kScriptTypeJavascript;

enum ComponentScriptAction : int
{
    kComponentOnEnter = 0,
    kComponentOnExit = 1,
    kComponentOnUpdate = 2,
};

// A call that came from the script side is not echoed back to it: the flag
// is cleared and nothing is sent.
void sendComponentEventToJS(Component* component, int action)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return;
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return;
    }
    ScriptObjectData data(component, &action);
    ScriptEvent event(kComponentEvent, &data);
    engine->sendEvent(&event);
}

} // namespace

Component::Component()
    : _owner(nullptr)
    , _enabled(true)
    , _scriptType(kScriptTypeNone)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Component::~Component()
{
}

Component* Component::create()
{
    return createAutoreleased(new (std::nothrow) Component(),
                              [](Component* component) { return component->init(); });
}

bool Component::init()
{
    return true;
}

void Component::onEnter()
{
    if (_scriptType == kComponentScriptWithPeers)
        sendComponentEventToJS(this, kComponentOnEnter);
}

void Component::onExit()
{
    if (_scriptType == kComponentScriptWithPeers)
        sendComponentEventToJS(this, kComponentOnExit);
}

void Component::update(float delta)
{
    if (_scriptType == kComponentScriptWithPeers)
        sendComponentEventToJS(this, kComponentOnUpdate);
}

bool Component::serialize(void* r)
{
    return true;
}

bool Component::isEnabled() const
{
    return _enabled;
}

void Component::setEnabled(bool enabled)
{
    _enabled = enabled;
}

} // namespace kite
