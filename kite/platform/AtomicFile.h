#pragma once

#include <cstddef>
#include <string>

namespace kite {

// The step of an atomic write that failed.
enum class AtomicWriteStep
{
    CREATE,  // the temporary file beside the target could not be made
    WRITE,   // writing, syncing or closing the temporary file failed
    REPLACE, // the temporary file could not be renamed over the target
};

struct AtomicWriteError
{
    AtomicWriteStep step = AtomicWriteStep::CREATE;
    int code = 0; // the errno of the failing call
};

// Writes `size` bytes to a new file beside `path` (mode 0644), syncs it,
// renames it over `path` and syncs the folder so the rename lasts. Until the
// rename, `path` keeps its old contents; on failure it is left as it was,
// the temporary file is removed, errno holds the cause and `error` (when
// given) says which step failed. An empty path fails with EINVAL.
bool writeFileAtomically(const std::string& path, const void* data, size_t size, AtomicWriteError* error = nullptr);

} // namespace kite
