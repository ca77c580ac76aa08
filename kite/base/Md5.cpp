/*
 * Computes digests through OpenSSL's EVP interface. The _ok flag carries the state: the
 * constructor sets it once the context is ready, a failing update clears it, and finish clears it
 * in every case, so later calls return false.
 */
#include "kite/base/Md5.h"

#include <openssl/evp.h>

#include <cstring>

namespace kite {

Md5::Md5()
    : _context(EVP_MD_CTX_new())
    , _ok(false)
{
    _ok = _context && EVP_DigestInit_ex(_context, EVP_md5(), nullptr) == 1;
}

Md5::~Md5() { EVP_MD_CTX_free(_context); }

bool Md5::update(const void* data, size_t length)
{
    if (_ok && length > 0)
        _ok = data && EVP_DigestUpdate(_context, data, length) == 1;
    return _ok;
}

bool Md5::finish(unsigned char* digest)
{
    // Finalised locally first, so a failure leaves the caller's buffer untouched.
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool ok = _ok && EVP_DigestFinal_ex(_context, result, &length) == 1 && length == kLength;
    _ok = false;
    if (ok)
        std::memcpy(digest, result, kLength);
    return ok;
}

void Md5::digest(const void* data, size_t length, unsigned char* digest)
{
    // Gives EVP_Digest a valid address when there are no bytes to read.
    static const unsigned char kNothing = 0;
    unsigned int written = 0;
    EVP_Digest(data && length > 0 ? data : &kNothing, data ? length : 0, digest, &written, EVP_md5(), nullptr);
}

std::string Md5::toHex(const unsigned char* digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(kLength * 2);
    for (int i = 0; i < kLength; ++i) {
        // Byte 0x3f gives '3', then 'f'.
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

} // namespace kite
