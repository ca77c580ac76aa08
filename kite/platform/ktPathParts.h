#pragma once

#include <string>

namespace kite {

// Whether any part of the path, split at the given separators, is "..": the
// check every reader of outside names makes before it joins them to a folder.
inline bool ktPathHasParentPart(const std::string& path, const char* separators = "/")
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(separators, start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace kite
