#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace kite {

// The step of an atomic write that failed.
enum class AtomicWriteStep
{
    TARGET, // the target exists and is not a regular file; it is never replaced
    CREATE, // the temporary file beside the target could not be made
    WRITE, // writing, syncing or closing the temporary file failed
    REPLACE, // the temporary file could not be renamed over the target
    SYNC, // the target was replaced but its folder could not be synced
};

struct AtomicWriteError
{
    AtomicWriteStep step = AtomicWriteStep::CREATE;
    int code = 0; // the errno of the failing call
    mode_t targetMode = 0; // for TARGET: the file type found at the path
};

// One line for a log: the path, the step that failed and why.
std::string describeAtomicWriteError(const std::string& path, const AtomicWriteError& error);

// Writes `size` bytes to a new file beside `path` (mode 0644), syncs it,
// renames it over `path` and syncs the folder so the rename lasts. Until the
// rename, `path` keeps its old contents; on failure before it (every step
// but SYNC) it is left as it was,
// the temporary file is removed, errno holds the cause and `error` (when
// given) says which step failed. An empty path fails with EINVAL. A target
// that exists and is not a regular file (a folder, device, FIFO, socket or
// symbolic link) is refused before anything is written: EISDIR for a folder,
// ELOOP for a link, EINVAL for the rest.
bool writeFileAtomically(const std::string& path, const void* data, size_t size, AtomicWriteError* error = nullptr);

} // namespace kite
