#pragma once
// The one rule for names that model files give for other files (material
// libraries, textures): they are joined to the model's folder, so they must
// stay inside it.

#include "kite/platform/ktPathParts.h"

#include <string>

namespace kite {

// False for an absolute name ("/x", "\x", "C:x") and for one with a ".."
// part (either separator); the empty name stays.
inline bool modelNameStaysInFolder(const std::string& name)
{
    if (!name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')))
        return false;
    return !ktPathHasParentPart(name, "/\\");
}

} // namespace kite
