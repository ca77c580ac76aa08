#pragma once

// The MD5 digest of bytes fed in pieces. Only for the checks that stored
// manifests and scripts already use: MD5 collides, so it proves no origin.

#include <cstddef>
#include <string>

struct evp_md_ctx_st;

namespace kite {

class Md5
{
public:
    static const int kLength = 16;

    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    // Adds bytes; false once any step failed.
    bool update(const void* data, size_t length);
    // Writes the digest of all that was added; false, writing nothing, when a
    // step failed. The object takes no more bytes after it.
    bool finish(unsigned char* digest);

    // The digest of one buffer (of nothing for a null or empty one).
    static void digest(const void* data, size_t length, unsigned char* digest);
    // A digest as 32 lower-case hex digits, high nibble first.
    static std::string toHex(const unsigned char* digest);

private:
    evp_md_ctx_st* _context;
    bool _ok;
};

} // namespace kite
