#include "app/platform/AesCipher.h"

#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace kite {

namespace {

struct FreeCipherContext
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

} // namespace

AesCipher::Status AesCipher::cryptECB256(bool decrypt, const unsigned char (&key)[kKeyLength],
                                         const unsigned char* input, size_t inputLength, unsigned char* output,
                                         size_t outputCapacity, size_t* outLength)
{
    *outLength = 0;
    if (!input && inputLength > 0)
        return Status::Failure;
    // EVP counts in int; a buffer this large never comes from a script string.
    if (inputLength > size_t(INT_MAX) - kBlockLength)
        return Status::Failure;
    if (decrypt && inputLength % kBlockLength != 0)
        return Status::DecodeError;

    std::unique_ptr<EVP_CIPHER_CTX, FreeCipherContext> context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, key, nullptr, decrypt ? 0 : 1) != 1)
        return Status::Failure;

    // Worked in a buffer of its own, so that a result that does not fit or a
    // bad padding found at the end leaves the caller's output untouched.
    std::vector<unsigned char> result(inputLength + kBlockLength);
    int updated = 0;
    if (EVP_CipherUpdate(context.get(), result.data(), &updated, input, int(inputLength)) != 1)
        return Status::Failure;
    int finished = 0;
    if (EVP_CipherFinal_ex(context.get(), result.data() + updated, &finished) != 1)
        return decrypt ? Status::DecodeError : Status::Failure;

    const size_t length = size_t(updated) + size_t(finished);
    if (length > outputCapacity)
        return Status::BufferTooSmall;
    if (length > 0)
        std::memcpy(output, result.data(), length);
    *outLength = length;
    return Status::Success;
}

} // namespace kite
