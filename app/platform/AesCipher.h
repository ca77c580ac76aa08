#pragma once
// The platform's AES cipher, over OpenSSL's EVP interface: one call that
// enciphers or deciphers a whole buffer, as kite::extra::Crypto needs it.

#include <cstddef>

namespace kite {

class AesCipher
{
public:
    enum class Status
    {
        Success,
        BufferTooSmall, // the result is longer than the room given
        DecodeError, // a ciphertext that is not whole blocks, or its padding is wrong (a wrong key)
        Failure, // the cipher library refused
    };

    static const size_t kKeyLength = 32;
    static const size_t kBlockLength = 16;

    // AES-256 in ECB mode with PKCS#7 padding, no initialisation vector.
    // On Success the result is at output and *outLength is its length (at
    // most inputLength + kBlockLength); otherwise *outLength is 0 and output
    // is left as it was.
    static Status cryptECB256(bool decrypt, const unsigned char (&key)[kKeyLength], const unsigned char* input,
                              size_t inputLength, unsigned char* output, size_t outputCapacity, size_t* outLength);
};

} // namespace kite
