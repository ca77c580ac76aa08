#pragma once
// The one rule for texture and model names that particle scripts give: they
// are looked up through the search paths only, so an absolute name or one
// with a ".." part is refused (with a log line naming it).

#include "kite/base/Log.h"
#include "kite/platform/ktPathParts.h"

#include <string>

namespace kite {

// True for the empty name (nothing to load) and for a relative name
// without a ".." part (either separator).
inline bool fxResourceNameAllowed(const std::string& name, const char* what)
{
    if (name.empty())
        return true;
    const bool absolute = name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':');
    if (absolute || ktPathHasParentPart(name, "/\\")) {
        log("particle render: %s name \"%s\" must be relative to the search paths; not loaded", what, name.c_str());
        return false;
    }
    return true;
}

} // namespace kite
