#pragma once
// Small file-system calls of the downloads and the cookie store; the platform
// backend carries them (linux/FileAccess.cpp).

#include <cstdio>
#include <string>

namespace kite {

// The size in bytes of the regular file at `path` (a link is followed); -1
// when there is none: nothing there, a folder or another kind of file.
long long regularFileSize(const std::string& path);

// Flushes `file` and cuts its file to nothing: a stream opened to append
// then writes from the start. False when either step fails.
bool emptyOpenFile(std::FILE* file);

// Lets only the file's owner read and write it (mode 0600); false when the
// mode cannot be set.
bool makeOwnerOnly(const std::string& path);

} // namespace kite
