#pragma once
// kite::ZipUtils: inflating zlib and gzip streams into memory, and unwrapping
// the engine's KTZ container (a 16-byte header in front of a zlib stream,
// optionally scrambled).
//
// KTZ header, big-endian numbers, the zlib stream follows at byte 16:
//   0  4 bytes  "KTZ!" (plain) or "KTZp" (scrambled)
//   4  u16      compression type, 0 = zlib (the only one accepted)
//   6  u16      version: at most 2 plain, exactly 0 scrambled
//   8  u32      reserved
//   12 u32      length of the uncompressed data
//
// Every buffer handed out comes from malloc; the caller frees it with free.
// These inputs arrive from downloads, so every size in them is checked before
// it is trusted; failures are logged and answered as the documented result,
// never with a half-filled buffer.

#include <sys/types.h>

#include <cstdint>

namespace kite {

class ZipUtils
{
public:
    // Largest output any function here produces: a stream or header that
    // claims more is refused rather than allowed to exhaust memory.
    static constexpr ssize_t MAX_INFLATED_LENGTH = 256 * 1024 * 1024;

    // Starting output size of inflateMemory.
    static constexpr ssize_t DEFAULT_INFLATE_HINT = 256 * 1024;

    // Inflates a zlib or gzip stream (header detected) into a new buffer in
    // *out that starts at outLengthHint bytes and doubles while needed.
    // Answers the zlib code (Z_OK = 0 on success, *outLength = bytes made).
    // On failure *out is null. A hint below 1 means DEFAULT_INFLATE_HINT.
    // Output beyond maxLength (at most MAX_INFLATED_LENGTH) fails the call.
    static int inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                     ssize_t* outLength, ssize_t outLengthHint,
                                     ssize_t maxLength = MAX_INFLATED_LENGTH);

    // The same, answering the inflated length, or 0 with *out null on any
    // failure.
    static ssize_t inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);

    // inflateMemoryWithHint with DEFAULT_INFLATE_HINT.
    static ssize_t inflateMemory(unsigned char* in, ssize_t inLength, unsigned char** out);

    // At least 16 bytes starting with "KTZ!" or "KTZp".
    static bool isKTZBuffer(const unsigned char* buffer, ssize_t length);

    // At least 2 bytes starting with 0x1F 0x8B.
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t length);

    // Unwraps a KTZ container into *out; answers the uncompressed length, or
    // -1 with *out null for a foreign signature, an unsupported version or
    // compression type, a length field that does not match the stream, a
    // failed allocation or corrupt data. The caller's bytes are not changed
    // (a scrambled container is unscrambled in a private copy).
    static int inflateKTZBuffer(const unsigned char* buffer, ssize_t length, unsigned char** out);

    // Key of the scrambled form. The built-in default can be replaced by the
    // environment variable KT_KTZ_KEY ("k0,k1,k2,k3", each a C number such as
    // 0x1234abcd), read at the first scrambled container, or by these setters
    // at any time; setting a part makes the next container derive the key
    // stream anew.
    static void setPvrEncryptionKeyPart(int index, uint32_t value);
    static void setPvrEncryptionKey(uint32_t keyPart1, uint32_t keyPart2, uint32_t keyPart3,
                                    uint32_t keyPart4);

private:
    // Derives the key stream when needed and XORs the scrambled words of
    // data (the container from byte 12 on, `words` little-endian 32-bit
    // words). Guarded by a lock: containers are unwrapped on the main thread
    // and on the texture loader thread at once.
    static void decodeEncodedPvr(unsigned char* data, ssize_t words);

    static uint32_t s_uEncryptedPvrKeyParts[4];
    static uint32_t s_uEncryptionKey[1024];
    static bool s_bEncryptionKeyIsValid;
    // True once a setter or KT_KTZ_KEY has decided the key parts.
    static bool s_bKeyPartsChosen;
};

} // namespace kite
