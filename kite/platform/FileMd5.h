#pragma once

#include <string>

#include "kite/base/Md5.h"

namespace kite {

// The MD5 digest of a file's bytes. False, writing nothing, when the file
// cannot be opened or a read fails part way (that digest would name bytes the
// file does not hold).
bool fileMd5(const std::string& path, unsigned char* digest);

// The same as 32 lower-case hex digits; "" when the file cannot be read.
std::string fileMd5Hex(const std::string& path);

} // namespace kite
