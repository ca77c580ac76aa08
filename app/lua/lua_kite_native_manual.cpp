// Native:showAlert, which keeps its listener only for an alert to answer;
// the class is generated from app/lua/bindings/native.bindings.

#include "app/native/Native.h"
#include "app/platform/NativeIOS.h"
#include "kite/base/ScriptSupport.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

int lua_kite_native_Native_showAlert(lua_State* L);

// A value that is not a function is no listener. Without an alert the
// listener would never be called: it is let go at once.
int lua_kite_native_Native_showAlert(lua_State* L)
{
    const int listener = toluafix_ref_function(L, 2, 0);
    if (!kite::NativeIOS::sharedInstance()->getAlert()) {
        if (listener)
            if (kite::ScriptEngineProtocol* engine = kite::ScriptEngineManager::getInstance()->getScriptEngine())
                engine->removeScriptHandler(listener);
        return 0;
    }
    kite::extra::Native::showAlertLua(listener);
    return 0;
}
