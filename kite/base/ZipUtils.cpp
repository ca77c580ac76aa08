/*
 * Unpacks compressed data held in memory into new malloc buffers, by two routes. Streams of
 * unknown output size go through inflateMemoryWithHint, which enlarges its buffer as zlib fills
 * it. KTZ containers go through inflateKTZBuffer, which checks the header, has decodeEncodedPvr
 * unscramble a copy when the signature calls for it, and inflates once into a buffer of the length
 * the header claims. The key parts and the key stream derived from them are static state shared
 * under s_keyMutex: a setter that changes a part marks the stream stale, and the next scrambled
 * container derives it again.
 */
#include "kite/base/ZipUtils.h"

#include "kite/base/Log.h"

#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kite {

namespace {

// Deflate never expands data by more than this factor (zlib's documented
// limit), so a KTZ length field beyond it cannot be honest.
const uint64_t kMaxDeflateRatio = 1032;

// Looked up at most once per process: decodeEncodedPvr reads it only while s_bKeyPartsChosen is
// still false.
const char* const kKeyEnvironmentVariable = "KT_KTZ_KEY";

// Guards the key parts and the key stream.
std::mutex s_keyMutex;

// Built-in key of the scrambled form, used unless KT_KTZ_KEY or a setter
// replaces it.
const uint32_t kDefaultKeyParts[4] = {0x4b697465u, 0x5f4b545au, 0x2d536372u, 0x616d626cu};

// Needs two readable bytes; 0x01 0x02 gives 0x0102 = 258.
uint16_t readBE16(const unsigned char* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t readBE32(const unsigned char* p)
{
    // Each byte is widened to uint32_t first, because a byte of 0x80 or more shifted left by 24
    // would not fit a signed int.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Assembling the word byte by byte gives the same value on any host byte order and puts no
// alignment demand on p, which may point anywhere in a container.
uint32_t zipUtilsReadLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Exact inverse of zipUtilsReadLE32, so a word that is read, XORed and written back keeps its byte
// order.
void writeLE32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// XXTEA (corrected block TEA) encryption of n words in place with a 128-bit key.
void xxteaEncrypt(uint32_t* v, uint32_t n, const uint32_t key[4])
{
    const uint32_t delta = 0x9e3779b9u;
    // Shorter blocks get more rounds: the 1024-word key table gets 6 + 52 / 1024 = 6, a block of 4
    // words would get 6 + 13 = 19. n must be at least 2, since the mixing works on neighbouring
    // words.
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = 0;
    // z is the word before the one being changed and y the word after it. The block is treated as
    // a ring, so the first word starts with the last one as its predecessor.
    uint32_t z = v[n - 1];
    uint32_t y;
    do {
        sum += delta;
        // e changes with sum from round to round and shifts which key part each position uses.
        uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
        }
        // The last word wraps round to v[0] as its successor. p has to be declared outside the
        // loop, because its final value n - 1 still selects the key part here.
        y = v[0];
        z = v[n - 1] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
    } while (--rounds);
}

// Parses "k0,k1,k2,k3" (C numbers: decimal, 0x hex or 0 octal).
bool parseKeyParts(const char* text, uint32_t parts[4])
{
    // parts is filled as the numbers are read, so after a false result it may hold some new
    // values; callers should parse into a scratch array. "1, 0x10,010,4" gives 1, 16, 8 and 4.
    const char* cursor = text;
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        while (*cursor == ' ')
            ++cursor;
        // strtoull would accept a sign and negate the value, so signs are refused before it sees
        // them.
        if (*cursor == '-' || *cursor == '+')
            return false;
        unsigned long long value = strtoull(cursor, &end, 0);
        // end == cursor means that no digits were found. A number too large even for strtoull
        // comes back as ULLONG_MAX and fails the same range test.
        if (end == cursor || value > 0xffffffffull)
            return false;
        while (*end == ' ')
            ++end;
        // The first three numbers must be followed by a comma and the fourth by the end of the
        // text, so both missing and surplus parts are refused.
        if (i < 3 && *end != ',')
            return false;
        if (i == 3 && *end != '\0')
            return false;
        parts[i] = static_cast<uint32_t>(value);
        cursor = end + 1;
    }
    return true;
}

// zlib sets msg only for some errors; for the rest the general text for the code is used.
const char* zlibMessage(const z_stream& stream, int err)
{
    if (stream.msg)
        return stream.msg;
    return zError(err);
}

} // namespace

uint32_t ZipUtils::s_uEncryptedPvrKeyParts[4] = {kDefaultKeyParts[0], kDefaultKeyParts[1],
                                                 kDefaultKeyParts[2], kDefaultKeyParts[3]};
// The table's starting content is all zero words; the key stream is this
// table encrypted with the key parts.
uint32_t ZipUtils::s_uEncryptionKey[1024] = {};
// False means that s_uEncryptionKey must be derived from the current key parts before it is used.
bool ZipUtils::s_bEncryptionKeyIsValid = false;
bool ZipUtils::s_bKeyPartsChosen = false;

// One zlib stream is carried across all buffer sizes: when the output fills up, the buffer is
// enlarged and inflate resumes where it stopped. Decoding ends at the first stream end, so input
// bytes after it are ignored.
int ZipUtils::inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                    ssize_t* outLength, ssize_t outLengthHint, ssize_t maxLength)
{
    // A maxLength below 1 selects the full limit, not an empty one. The cap also keeps the buffer
    // sizes within zlib's uInt counters.
    const ssize_t limit = maxLength < 1 || maxLength > MAX_INFLATED_LENGTH ? MAX_INFLATED_LENGTH : maxLength;
    if (out)
        *out = nullptr;
    if (outLength)
        *outLength = 0;
    if (!out || !outLength || (!in && inLength > 0)) {
        log("ZipUtils: inflate called without buffers");
        return Z_STREAM_ERROR;
    }
    if (inLength <= 0) {
        log("ZipUtils: inflate of empty input");
        return Z_DATA_ERROR;
    }
    // avail_in is a uInt, so a longer input would be cut short by the cast below.
    if (static_cast<uint64_t>(inLength) > UINT_MAX) {
        log("ZipUtils: inflate input of %zd bytes is too large", inLength);
        return Z_DATA_ERROR;
    }

    ssize_t bufferSize = outLengthHint < 1 ? DEFAULT_INFLATE_HINT : outLengthHint;
    if (bufferSize > limit)
        bufferSize = limit;

    unsigned char* buffer = static_cast<unsigned char*>(malloc(bufferSize));
    if (!buffer) {
        log("ZipUtils: cannot allocate %zd bytes to inflate into", bufferSize);
        return Z_MEM_ERROR;
    }

    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    stream.next_in = in;
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferSize);

    // 15 + 32: largest window, zlib or gzip header detected automatically.
    int err = inflateInit2(&stream, 15 + 32);
    if (err != Z_OK) {
        log("ZipUtils: inflateInit2 failed (%d)", err);
        free(buffer);
        return err;
    }

    for (;;) {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END)
            break;
        // No preset dictionary is ever supplied. Z_NEED_DICT is a positive code, so it is turned
        // into an error before the test below and the log.
        if (err == Z_NEED_DICT)
            err = Z_DATA_ERROR;
        // Z_BUF_ERROR only says that inflate could make no progress. The avail_out test that
        // follows tells a full buffer from input that ran out.
        if (err != Z_OK && err != Z_BUF_ERROR) {
            log("ZipUtils: inflate failed: %s (%d)", zlibMessage(stream, err), err);
            inflateEnd(&stream);
            free(buffer);
            return err;
        }
        if (stream.avail_out != 0) {
            // Room left but no stream end: the input ran out early.
            log("ZipUtils: inflate failed: truncated stream");
            inflateEnd(&stream);
            free(buffer);
            return Z_DATA_ERROR;
        }

        if (bufferSize >= limit) {
            // The buffer is full at the limit: accept only when the stream
            // ends right here without another byte of output.
            unsigned char probe;
            stream.next_out = &probe;
            stream.avail_out = 1;
            err = inflate(&stream, Z_NO_FLUSH);
            if (err == Z_STREAM_END && stream.avail_out == 1) {
                // avail_out counted the probe byte; zero makes the length computed at the end
                // equal the whole buffer.
                stream.avail_out = 0;
                break;
            }
            log("ZipUtils: inflate failed: output exceeds %zd bytes", limit);
            inflateEnd(&stream);
            free(buffer);
            return Z_BUF_ERROR;
        }

        // With a hint of 100 and a limit of 250 the sizes run 100, 200, 250; the step to 400 is
        // clamped.
        ssize_t newSize = bufferSize * 2;
        if (newSize > limit)
            newSize = limit;
        // The result goes into a separate pointer because a failed realloc leaves the old block
        // allocated, and it must still be freed.
        unsigned char* grown = static_cast<unsigned char*>(realloc(buffer, newSize));
        if (!grown) {
            log("ZipUtils: cannot grow the inflate buffer to %zd bytes", newSize);
            inflateEnd(&stream);
            free(buffer);
            return Z_MEM_ERROR;
        }
        buffer = grown;
        // realloc may have moved the block, so next_out is set again from the new start plus the
        // bytes already written.
        stream.next_out = buffer + bufferSize;
        stream.avail_out = static_cast<uInt>(newSize - bufferSize);
        bufferSize = newSize;
    }

    err = inflateEnd(&stream);
    if (err != Z_OK) {
        log("ZipUtils: inflateEnd failed (%d)", err);
        free(buffer);
        return err;
    }
    *outLength = bufferSize - stream.avail_out;
    *out = buffer;
    return Z_OK;
}

ssize_t ZipUtils::inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint)
{
    // The other overload reports a null out only as an error code, and the clean-up below
    // dereferences out, so null has to be stopped here.
    if (!out)
        return 0;
    ssize_t outLength = 0;
    int err = inflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
    // An empty result is answered like a failure, 0 and no buffer, so that a
    // caller testing the length never leaks.
    if (err != Z_OK || !*out || outLength == 0) {
        // Frees the buffer of a successful but empty inflate; after a failure *out is null and
        // free does nothing.
        free(*out);
        *out = nullptr;
        return 0;
    }
    return outLength;
}

ssize_t ZipUtils::inflateMemory(unsigned char* in, ssize_t inLength, unsigned char** out)
{
    return inflateMemoryWithHint(in, inLength, out, DEFAULT_INFLATE_HINT);
}

bool ZipUtils::isKTZBuffer(const unsigned char* buffer, ssize_t length)
{
    // The 16-byte minimum lets inflateKTZBuffer read every header field without further length
    // checks.
    if (!buffer || length < 16)
        return false;
    return buffer[0] == 'K' && buffer[1] == 'T' && buffer[2] == 'Z' && (buffer[3] == '!' || buffer[3] == 'p');
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t length)
{
    if (!buffer || length < 2)
        return false;
    return buffer[0] == 0x1f && buffer[1] == 0x8b;
}

// Answers 0 with *out null for a container that validly holds no data, so callers must tell 0 from
// -1 and must not expect a buffer with it.
int ZipUtils::inflateKTZBuffer(const unsigned char* buffer, ssize_t length, unsigned char** out)
{
    if (!out)
        return -1;
    *out = nullptr;

    if (!isKTZBuffer(buffer, length)) {
        log("ZipUtils: not a KTZ container");
        return -1;
    }

    const uint16_t compressionType = readBE16(buffer + 4);
    const uint16_t version = readBE16(buffer + 6);
    // The signature, type and version lie before byte 12 and are never scrambled, so they can be
    // checked before any copy is made.
    const bool scrambled = buffer[3] == 'p';

    if (!scrambled && (version > 2 || compressionType != 0)) {
        log("ZipUtils: unsupported KTZ version %u or compression type %u", version, compressionType);
        return -1;
    }
    if (scrambled && (version != 0 || compressionType != 0)) {
        log("ZipUtils: unsupported scrambled KTZ version %u or compression type %u", version,
            compressionType);
        return -1;
    }

    // The length field and the stream, from byte 12 on; a scrambled container
    // is unscrambled in a copy so the caller's bytes stay as they were.
    const unsigned char* tail = buffer + 12;
    const ssize_t tailLength = length - 12;
    unsigned char* plain = nullptr;
    if (scrambled) {
        plain = static_cast<unsigned char*>(malloc(tailLength));
        if (!plain) {
            log("ZipUtils: cannot allocate %zd bytes to unscramble a KTZ container", tailLength);
            return -1;
        }
        memcpy(plain, tail, tailLength);
        // Rounds down to whole words; up to three trailing bytes are left as they are. The length
        // field is the first word of the tail, so it can be read only after this step.
        decodeEncodedPvr(plain, tailLength / 4);
        tail = plain;
    }

    const uint32_t claimedLength = readBE32(tail);
    const unsigned char* stream = tail + 4;
    const uint64_t streamLength = static_cast<uint64_t>(tailLength - 4);

    int result = -1;
    // These checks run before the allocation, so a false length field costs no memory. With 100
    // stream bytes the ratio test allows at most 103200 claimed bytes. The limit also keeps the
    // result within int.
    if (static_cast<uint64_t>(claimedLength) > static_cast<uint64_t>(MAX_INFLATED_LENGTH)) {
        log("ZipUtils: KTZ claims %u bytes, more than the limit of %zd", claimedLength, MAX_INFLATED_LENGTH);
    } else if (streamLength == 0) {
        log("ZipUtils: KTZ container holds no data");
    } else if (static_cast<uint64_t>(claimedLength) > streamLength * kMaxDeflateRatio) {
        log("ZipUtils: KTZ claims %u bytes from %llu compressed bytes", claimedLength,
            static_cast<unsigned long long>(streamLength));
    } else {
        // At least one byte is requested because malloc(0) may return null, which would look like
        // a failed allocation.
        unsigned char* data = static_cast<unsigned char*>(malloc(claimedLength ? claimedLength : 1));
        if (!data) {
            log("ZipUtils: cannot allocate %u bytes for a KTZ container", claimedLength);
        } else {
            uLongf produced = claimedLength;
            // A stream that holds more than claimedLength fails here, as it does not fit; one that
            // holds less succeeds and is caught by the comparison with produced.
            int err = uncompress(data, &produced, stream, static_cast<uLong>(streamLength));
            if (err != Z_OK) {
                log("ZipUtils: KTZ inflate failed: %s (%d)", zError(err), err);
                free(data);
            } else if (produced != claimedLength) {
                // Never hand out bytes the stream did not write.
                log("ZipUtils: KTZ claims %u bytes but holds %lu", claimedLength,
                    static_cast<unsigned long>(produced));
                free(data);
            } else if (claimedLength == 0) {
                free(data);
                result = 0;
            } else {
                *out = data;
                result = static_cast<int>(claimedLength);
            }
        }
    }

    free(plain);
    return result;
}

// An index outside 0 to 3 is ignored. Setting a single part before the first scrambled container
// also rules out KT_KTZ_KEY, so the other three keep their built-in values unless they are set
// too.
void ZipUtils::setPvrEncryptionKeyPart(int index, uint32_t value)
{
    if (index < 0 || index > 3)
        return;
    std::lock_guard<std::mutex> lock(s_keyMutex);
    // A key set in code wins over KT_KTZ_KEY from then on.
    s_bKeyPartsChosen = true;
    if (s_uEncryptedPvrKeyParts[index] != value) {
        s_uEncryptedPvrKeyParts[index] = value;
        s_bEncryptionKeyIsValid = false;
    }
}

// Takes no lock itself: setPvrEncryptionKeyPart locks for each part, and std::mutex must not be
// locked twice by one thread.
void ZipUtils::setPvrEncryptionKey(uint32_t keyPart1, uint32_t keyPart2, uint32_t keyPart3, uint32_t keyPart4)
{
    setPvrEncryptionKeyPart(0, keyPart1);
    setPvrEncryptionKeyPart(1, keyPart2);
    setPvrEncryptionKeyPart(2, keyPart3);
    setPvrEncryptionKeyPart(3, keyPart4);
}

// XOR undoes itself, so the same pass would scramble plain data. The lock is held throughout, so
// no setter can change the key while words are being processed.
void ZipUtils::decodeEncodedPvr(unsigned char* data, ssize_t words)
{
    const ssize_t tableLength = 1024;
    const ssize_t securedWords = 512;
    const ssize_t distance = 64;

    std::lock_guard<std::mutex> lock(s_keyMutex);

    if (!s_bEncryptionKeyIsValid) {
        // The flag is set even when the variable is absent or malformed, so the environment is
        // consulted only once and the built-in parts then stand.
        if (!s_bKeyPartsChosen) {
            s_bKeyPartsChosen = true;
            // An empty setting counts as none, as kite-app's other settings do.
            const char* text = getenv(kKeyEnvironmentVariable);
            if (text && *text) {
                uint32_t parts[4];
                if (parseKeyParts(text, parts))
                    memcpy(s_uEncryptedPvrKeyParts, parts, sizeof(parts));
                else
                    log("ZipUtils: ignoring malformed %s, expected four numbers separated by commas",
                        kKeyEnvironmentVariable);
            }
        }
        // Derive from the starting content each time, so a changed key gives
        // the same stream as if it had been set before the first use.
        memset(s_uEncryptionKey, 0, sizeof(s_uEncryptionKey));
        xxteaEncrypt(s_uEncryptionKey, tableLength, s_uEncryptedPvrKeyParts);
        s_bEncryptionKeyIsValid = true;
    }

    ssize_t b = 0;
    ssize_t i = 0;
    // The first 512 words are all XORed, after that only every 64th. With 1000 words those are 0
    // to 511, then 512, 576 and so on up to 960, which uses 520 key words.
    for (; i < words && i < securedWords; ++i) {
        unsigned char* word = data + i * 4;
        writeLE32(word, zipUtilsReadLE32(word) ^ s_uEncryptionKey[b++]);
        if (b >= tableLength)
            b = 0;
    }
    // b runs on from the first loop instead of following i, and wraps to 0 after 1024 processed
    // words, which happens first at word 512 + 512 * 64 = 33280.
    for (; i < words; i += distance) {
        unsigned char* word = data + i * 4;
        writeLE32(word, zipUtilsReadLE32(word) ^ s_uEncryptionKey[b++]);
        if (b >= tableLength)
            b = 0;
    }
}

} // namespace kite
