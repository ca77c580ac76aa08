/*
 * Checks the ZipUtils inflate functions on zlib and gzip streams and on KTZ containers, plain and
 * scrambled. The helpers build input with zlib itself: makePayload gives the plain bytes,
 * zlibCompress or gzipCompress packs them, makeKTZ puts the header in front, and scramble applies
 * the key to the finished container. Tests then compare the inflated bytes with the payload or
 * damage the input and expect no buffer. The descrambling key is state shared by the whole
 * process, so the tests that depend on where it comes from run in processes of their own.
 */
#include "kite/base/ZipUtils.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using kite::ZipUtils;

namespace {

typedef std::vector<unsigned char> Bytes;

// Deterministic bytes: text-like (compressible) or noise (incompressible).
Bytes makePayload(size_t length, bool noise)
{
    Bytes out(length);
    uint32_t state = 0x12345678u;
    for (size_t i = 0; i < length; ++i) {
        // A linear congruential step that wraps at 32 bits. The noise takes the top byte because
        // the low bits of such a generator repeat after short cycles.
        state = state * 1664525u + 1013904223u;
        // The 12-character phrase repeats, changed by the number of its 997-byte block, so distant
        // parts differ: byte 997 is the phrase's character 1, 'i', XOR 1, which is 'h'.
        out[i] = noise ? static_cast<unsigned char>(state >> 24) : static_cast<unsigned char>("kite engine "[i % 12] ^ (i / 997));
    }
    return out;
}

Bytes zlibCompress(const Bytes& plain)
{
    // length goes in as the room available and comes back as the bytes used, hence the resize
    // afterwards.
    uLongf length = compressBound(plain.size());
    Bytes out(length);
    EXPECT_EQ(Z_OK, compress2(out.data(), &length, plain.data(), plain.size(), 6));
    out.resize(length);
    return out;
}

// windowBits 15 + 16 writes a gzip wrapper.
Bytes gzipCompress(const Bytes& plain)
{
    z_stream s;
    memset(&s, 0, sizeof(s));
    EXPECT_EQ(Z_OK, deflateInit2(&s, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY));
    // Room for the whole result, so the single deflate call with Z_FINISH below can reach the end
    // of the stream.
    Bytes out(deflateBound(&s, plain.size()) + 32);
    // next_in is not const in zlib's default declaration, though deflate does not write through
    // it.
    s.next_in = const_cast<unsigned char*>(plain.data());
    s.avail_in = static_cast<uInt>(plain.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&s, Z_FINISH));
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// A zlib stream of `length` zero bytes, built in pieces so the plain data is
// never held whole.
Bytes zlibZeros(size_t length)
{
    z_stream s;
    memset(&s, 0, sizeof(s));
    EXPECT_EQ(Z_OK, deflateInit(&s, 1));
    Bytes zeros(1 << 20, 0);
    Bytes out;
    unsigned char chunk[1 << 16];
    size_t left = length;
    int flush;
    // A do loop, so a length of 0 still passes once and writes a complete, empty stream.
    do {
        size_t piece = left < zeros.size() ? left : zeros.size();
        left -= piece;
        // Decided after the piece is subtracted, so the last piece itself carries Z_FINISH. For 1
        // MiB + 1 bytes the first pass uses Z_NO_FLUSH and the second, with one byte, finishes.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        s.next_in = zeros.data();
        s.avail_in = static_cast<uInt>(piece);
        // A completely filled chunk may mean that more output is waiting, so deflate is called
        // again until it leaves room. By then the piece is consumed and zeros can be reused.
        do {
            s.next_out = chunk;
            s.avail_out = sizeof(chunk);
            deflate(&s, flush);
            out.insert(out.end(), chunk, chunk + (sizeof(chunk) - s.avail_out));
        } while (s.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&s);
    return out;
}

// The KTZ header fields are big-endian, unlike the words that scramble works on.
void putBE16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = v >> 8;
    b[at + 1] = v & 0xff;
}

void putBE32(Bytes& b, size_t at, uint32_t v)
{
    b[at] = v >> 24;
    b[at + 1] = (v >> 16) & 0xff;
    b[at + 2] = (v >> 8) & 0xff;
    b[at + 3] = v & 0xff;
}

// Header layout: "KTZ" and the kind byte, compression type at 4, version at 6, four bytes left
// zero, claimed length at 12, stream from 16. The claimed length is written unchecked, so tests
// can make it lie.
Bytes makeKTZ(const Bytes& stream, uint32_t claimedLength, char kind = '!', uint16_t version = 1,
              uint16_t compressionType = 0)
{
    // Sized at once and filled: GCC 12 falsely warns (-Warray-bounds) on an insert here.
    Bytes b(16 + stream.size());
    b[0] = 'K';
    b[1] = 'T';
    b[2] = 'Z';
    b[3] = static_cast<unsigned char>(kind);
    putBE16(b, 4, compressionType);
    putBE16(b, 6, version);
    putBE32(b, 12, claimedLength);
    std::copy(stream.begin(), stream.end(), b.begin() + 16);
    return b;
}

// The scrambling as the asset tools apply it: XXTEA of a zeroed 1024-word
// table under the key, XORed over the first 512 words after byte 12 and then
// over every 64th word.
void scramble(Bytes& container, const uint32_t key[4])
{
    uint32_t table[1024] = {};
    const uint32_t n = 1024, delta = 0x9e3779b9u;
    // For 1024 words 52 / n is 0, which leaves 6 rounds. z starts as the last word because the
    // first word's left neighbour wraps around to it.
    uint32_t rounds = 6 + 52 / n, sum = 0, z = table[n - 1], y, p, e;
    do {
        sum += delta;
        e = (sum >> 2) & 3;
        // Each word is mixed with its already updated left neighbour z and its right neighbour y,
        // so the order of the loop is part of the result. It stops before the last word, whose
        // right neighbour is table[0].
        for (p = 0; p < n - 1; ++p) {
            y = table[p + 1];
            z = table[p] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
        }
        y = table[0];
        // p is n - 1 here, left so by the loop, and still selects the key word; it must not be
        // reset in between.
        z = table[n - 1] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
    } while (--rounds);

    // Counts whole words from byte 12, so the claimed length is scrambled along with the stream,
    // while one to three trailing bytes stay as they are.
    size_t words = (container.size() - 12) / 4;
    size_t t = 0;
    // Steps through 0, 1, ... 511, 512 and then 576, 640 and so on. The step is chosen from the
    // old i, so word 512 is still reached.
    for (size_t i = 0; i < words; i += (i < 512 ? 1 : 64)) {
        unsigned char* w = container.data() + 12 + i * 4;
        uint32_t k = table[t];
        // Advances once per scrambled word and not with i: word 512 uses table[512], and the next
        // one, word 576, uses table[513].
        t = (t + 1) % 1024;
        // XORs the key word in lowest byte first, independent of the host's byte order. Applying
        // the same XOR again undoes it.
        for (int j = 0; j < 4; ++j)
            w[j] ^= static_cast<unsigned char>(k >> (8 * j));
    }
}

const uint32_t kTestKey[4] = {0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u};

// Runs inflateMemory over an exact-size heap copy of the first n bytes, so an
// over-read shows under AddressSanitizer.
ssize_t inflatePrefix(const Bytes& data, size_t n, unsigned char** out)
{
    Bytes copy(data.begin(), data.begin() + n);
    // With n = 0 the call gets a null pointer and length 0, so the shortest prefix covers that
    // case too.
    return ZipUtils::inflateMemory(copy.empty() ? nullptr : copy.data(), static_cast<ssize_t>(copy.size()), out);
}

int inflateKTZPrefix(const Bytes& data, size_t n, unsigned char** out)
{
    Bytes copy(data.begin(), data.begin() + n);
    return ZipUtils::inflateKTZBuffer(copy.empty() ? nullptr : copy.data(), static_cast<ssize_t>(copy.size()), out);
}

} // namespace

TEST(ZipUtilsTest, InflatesZlibAndGzipStreams)
{
    const Bytes plain = makePayload(100000, false);
    for (const Bytes& packed : {zlibCompress(plain), gzipCompress(plain)}) {
        Bytes input = packed;
        // An address that is not null and must not be used, so a call that forgets to set the
        // output cannot pass for one that did.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        ssize_t length = ZipUtils::inflateMemory(input.data(), input.size(), &out);
        ASSERT_EQ(static_cast<ssize_t>(plain.size()), length);
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(0, memcmp(out, plain.data(), plain.size()));
        free(out);

        // Hints smaller than the output, and nonsense hints, still grow to fit.
        for (ssize_t hint : {ssize_t(1), ssize_t(777), ssize_t(0), ssize_t(-5), SSIZE_MAX}) {
            out = nullptr;
            ssize_t outLength = -1;
            ASSERT_EQ(Z_OK, ZipUtils::inflateMemoryWithHint(input.data(), input.size(), &out, &outLength, hint))
                << "hint " << hint;
            ASSERT_EQ(static_cast<ssize_t>(plain.size()), outLength);
            EXPECT_EQ(0, memcmp(out, plain.data(), plain.size()));
            free(out);
        }
    }
}

TEST(ZipUtilsTest, GrowsPastTheDefaultHint)
{
    const Bytes plain = makePayload(600000, false);
    Bytes packed = gzipCompress(plain);
    unsigned char* out = nullptr;
    ssize_t outLength = 0;
    // 600000 is more than twice the hint, 2 * 262144 = 524288, so doubling the buffer once would
    // not be enough.
    ASSERT_EQ(Z_OK, ZipUtils::inflateMemoryWithHint(packed.data(), packed.size(), &out, &outLength, 262144));
    ASSERT_EQ(600000, outLength);
    EXPECT_EQ(0, memcmp(out, plain.data(), plain.size()));
    free(out);
}

TEST(ZipUtilsTest, ReadsAGzipFile)
{
    char path[] = "/tmp/kite_gzip_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);

    const Bytes plain = makePayload(300000, false);
    gzFile gz = gzopen(path, "wb");
    ASSERT_NE(nullptr, gz);
    // gzwrite answers the number of plain bytes taken, not the size of what reaches the file.
    ASSERT_EQ(static_cast<int>(plain.size()), gzwrite(gz, plain.data(), plain.size()));
    // Closing writes the remaining data and the gzip trailer, so it has to come before the file is
    // read back.
    ASSERT_EQ(Z_OK, gzclose(gz));

    Bytes file;
    FILE* f = fopen(path, "rb");
    ASSERT_NE(nullptr, f);
    unsigned char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        file.insert(file.end(), chunk, chunk + n);
    fclose(f);
    unlink(path);

    ASSERT_TRUE(ZipUtils::isGZipBuffer(file.data(), file.size()));
    unsigned char* out = nullptr;
    ASSERT_EQ(static_cast<ssize_t>(plain.size()), ZipUtils::inflateMemory(file.data(), file.size(), &out));
    EXPECT_EQ(0, memcmp(out, plain.data(), plain.size()));
    free(out);
}

TEST(ZipUtilsTest, BadStreamsAnswerZeroAndNoBuffer)
{
    // Noise hardly compresses, so the streams stay about as long as the payload and offer
    // thousands of places to cut.
    const Bytes plain = makePayload(5000, true);
    const Bytes zlib = zlibCompress(plain);
    const Bytes gzip = gzipCompress(plain);

    // Every truncation, including those that keep the whole deflate data but
    // cut the checksum or length trailer.
    for (const Bytes* stream : {&zlib, &gzip}) {
        // n stops one short of the full size, so even a stream lacking just its last trailer byte
        // must be refused.
        for (size_t n = 0; n < stream->size(); ++n) {
            unsigned char* out = reinterpret_cast<unsigned char*>(1);
            EXPECT_EQ(0, inflatePrefix(*stream, n, &out)) << "cut at " << n;
            EXPECT_EQ(nullptr, out);
        }
    }

    struct Corruption
    {
        const char* what;
        Bytes data;
    };
    std::vector<Corruption> cases;
    Bytes badAdler = zlib;
    // A zlib stream ends with its Adler-32 checksum, so this damages the check value and leaves
    // the data intact.
    badAdler.back() ^= 0x01;
    cases.push_back({"zlib checksum", badAdler});
    Bytes badCrc = gzip;
    // A gzip stream ends with four bytes of CRC and four bytes of plain length; size - 8 is the
    // first CRC byte and size - 4 the first length byte.
    badCrc[gzip.size() - 8] ^= 0x01;
    cases.push_back({"gzip CRC", badCrc});
    Bytes badSize = gzip;
    badSize[gzip.size() - 4] ^= 0x01;
    cases.push_back({"gzip length", badSize});
    Bytes badBlock = zlib;
    // Byte 2 is the first one after the two-byte zlib header, where the first deflate block
    // begins.
    badBlock[2] = 0xff; // reserved block type
    cases.push_back({"block type", badBlock});
    cases.push_back({"not compressed", makePayload(300, false)});
    // A valid zlib header with nothing behind it.
    Bytes header = {0x78, 0x9c};
    cases.push_back({"header only", header});
    // A zlib header asking for a preset dictionary (FDICT) and its id.
    Bytes dict = {0x78, 0xbb, 0, 0, 0, 1, 0x03, 0x00};
    cases.push_back({"dictionary", dict});

    for (const Corruption& c : cases) {
        Bytes input = c.data;
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(0, ZipUtils::inflateMemory(input.data(), input.size(), &out)) << c.what;
        EXPECT_EQ(nullptr, out) << c.what;

        out = reinterpret_cast<unsigned char*>(1);
        ssize_t outLength = -1;
        // Unlike inflateMemory, whose 0 only says that there is no output, this form names the
        // error, and the same one for each case.
        EXPECT_EQ(Z_DATA_ERROR, ZipUtils::inflateMemoryWithHint(input.data(), input.size(), &out, &outLength, 64))
            << c.what;
        EXPECT_EQ(nullptr, out) << c.what;
        EXPECT_EQ(0, outLength) << c.what;
    }

    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(0, ZipUtils::inflateMemory(nullptr, 10, &out));
    EXPECT_EQ(nullptr, out);
    Bytes input = zlib;
    // The length is signed, so a negative one must be refused and not be taken for a huge size.
    EXPECT_EQ(0, ZipUtils::inflateMemory(input.data(), -1, &out));
    EXPECT_EQ(nullptr, out);
}

TEST(ZipUtilsTest, EmptyOutputGivesNoBuffer)
{
    Bytes packed = zlibCompress(Bytes());
    // A valid stream that holds nothing gives the same answer as a broken one, 0 and null; callers
    // of inflateMemory cannot tell the two apart.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(0, ZipUtils::inflateMemory(packed.data(), packed.size(), &out));
    EXPECT_EQ(nullptr, out);
}

TEST(ZipUtilsTest, OutputIsCappedAtTheLimit)
{
    const size_t limit = static_cast<size_t>(ZipUtils::MAX_INFLATED_LENGTH);

    // Exactly the limit is still allowed. The first and last bytes are read to show that the
    // buffer really spans the whole length.
    Bytes exact = zlibZeros(limit);
    unsigned char* out = nullptr;
    ASSERT_EQ(static_cast<ssize_t>(limit), ZipUtils::inflateMemory(exact.data(), exact.size(), &out));
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(0, out[limit - 1]);
    free(out);

    // One byte more is a bomb as far as the engine is concerned.
    Bytes bomb = zlibZeros(limit + 1);
    out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(0, ZipUtils::inflateMemory(bomb.data(), bomb.size(), &out));
    EXPECT_EQ(nullptr, out);
}

TEST(ZipUtilsTest, RecognisesContainers)
{
    Bytes ktz = makeKTZ(Bytes(), 0);
    EXPECT_TRUE(ZipUtils::isKTZBuffer(ktz.data(), 16));
    // The same bytes with a stated length of 15: the signature is there but the 16-byte header is
    // not complete.
    EXPECT_FALSE(ZipUtils::isKTZBuffer(ktz.data(), 15));
    // '!' marks a plain container and 'p' a scrambled one; both are recognised, any other kind,
    // such as 'x', is not.
    ktz[3] = 'p';
    EXPECT_TRUE(ZipUtils::isKTZBuffer(ktz.data(), 16));
    ktz[3] = 'x';
    EXPECT_FALSE(ZipUtils::isKTZBuffer(ktz.data(), 16));
    EXPECT_FALSE(ZipUtils::isKTZBuffer(nullptr, 16));

    // The two magic bytes of gzip. Both must lie within the stated length before they count.
    const unsigned char gz[] = {0x1f, 0x8b};
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gz, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gz, 1));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 2));
    const unsigned char notGz[] = {0x1f, 0x8c};
    EXPECT_FALSE(ZipUtils::isGZipBuffer(notGz, 2));
}

TEST(ZipUtilsTest, UnwrapsPlainKTZ)
{
    const Bytes plain = makePayload(70000, false);
    const Bytes stream = zlibCompress(plain);

    for (uint16_t version : {0, 1, 2}) {
        Bytes ktz = makeKTZ(stream, plain.size(), '!', version);
        unsigned char* out = nullptr;
        ASSERT_EQ(static_cast<int>(plain.size()), ZipUtils::inflateKTZBuffer(ktz.data(), ktz.size(), &out));
        EXPECT_EQ(0, memcmp(out, plain.data(), plain.size()));
        free(out);
    }

    struct Case
    {
        const char* what;
        Bytes data;
    };
    // The true length, used where a case has another defect, so that the length cannot be the
    // reason for the refusal.
    const uint32_t n = plain.size();
    // The deflate ratio case claims 100000 bytes from an 8-byte stream, while deflate expands at
    // most about 1032 times, here to about 8256. The gzip case packs valid data, but in a wrapper
    // this container does not take, although inflateMemory does.
    std::vector<Case> cases = {
        {"version 3", makeKTZ(stream, n, '!', 3)},
        {"compression type 1", makeKTZ(stream, n, '!', 0, 1)},
        {"scrambled version 1", makeKTZ(stream, n, 'p', 1)},
        {"foreign signature", makeKTZ(stream, n, 'x')},
        // Lying length fields: more than the stream holds (never hand out
        // unwritten bytes), less, and far more than memory should be spent on.
        {"length too large", makeKTZ(stream, n + 1)},
        {"length too small", makeKTZ(stream, n - 1)},
        {"length huge", makeKTZ(stream, 0xffffffffu)},
        {"length beyond deflate ratio", makeKTZ(Bytes(stream.begin(), stream.begin() + 8), 100000)},
        {"no stream", makeKTZ(Bytes(), 0)},
        {"not zlib", makeKTZ(gzipCompress(plain), n)},
    };
    Bytes flipped = makeKTZ(stream, n);
    // Flips one bit in the middle of the stream; the header stays correct.
    flipped[16 + stream.size() / 2] ^= 0x40;
    cases.push_back({"corrupt stream", flipped});

    for (const Case& c : cases) {
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        // Failure is -1 here and not 0, which keeps 0 free for a container that is truly empty.
        EXPECT_EQ(-1, inflateKTZPrefix(c.data, c.data.size(), &out)) << c.what;
        EXPECT_EQ(nullptr, out) << c.what;
    }

    // Truncated anywhere: header, length field or stream.
    const Bytes whole = makeKTZ(stream, n);
    for (size_t cut : {size_t(0), size_t(3), size_t(12), size_t(15), size_t(16), size_t(18), whole.size() / 2,
                       whole.size() - 4, whole.size() - 1}) {
        // Among the cuts, 12 ends just before the length field, 15 inside it, 16 leaves no stream
        // and 18 just the zlib header, while the last two cut into the checksum.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(-1, inflateKTZPrefix(whole, cut, &out)) << "cut at " << cut;
        EXPECT_EQ(nullptr, out);
    }

    // An honest empty container: length 0, no buffer.
    Bytes empty = makeKTZ(zlibCompress(Bytes()), 0);
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(0, ZipUtils::inflateKTZBuffer(empty.data(), empty.size(), &out));
    EXPECT_EQ(nullptr, out);
}

TEST(ZipUtilsTest, UnwrapsScrambledKTZ)
{
    // Sets the key for the whole process, so it must match the one given to scramble below.
    ZipUtils::setPvrEncryptionKey(kTestKey[0], kTestKey[1], kTestKey[2], kTestKey[3]);

    // Noise keeps the stream long enough (over 512 words) to reach the
    // every-64th-word part, and 10001 bytes leaves a partial trailing word.
    const Bytes plain = makePayload(10001, true);
    Bytes ktz = makeKTZ(zlibCompress(plain), plain.size(), 'p', 0);
    // The sparse part starts after 512 words, at byte 12 + 4 * 512 = 2060; this demands at least
    // 2412 bytes, so word 576 is certainly covered.
    ASSERT_GT(ktz.size(), 12u + 4 * 600);
    // Comes last, once the claimed length is in place, because that field is scrambled as well.
    scramble(ktz, kTestKey);
    const Bytes original = ktz;

    for (int pass = 0; pass < 2; ++pass) {
        unsigned char* out = nullptr;
        ASSERT_EQ(static_cast<int>(plain.size()), inflateKTZPrefix(ktz, ktz.size(), &out)) << "pass " << pass;
        EXPECT_EQ(0, memcmp(out, plain.data(), plain.size()));
        free(out);
        // The caller's bytes are left alone, so the same buffer unwraps again.
        EXPECT_EQ(original, ktz);
    }

    // A key changed at run time takes effect at the next container.
    ZipUtils::setPvrEncryptionKeyPart(2, 0xdeadbeefu);
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    // One changed key word alters the whole table, so both length and stream come out as garbage.
    EXPECT_EQ(-1, inflateKTZPrefix(ktz, ktz.size(), &out));
    EXPECT_EQ(nullptr, out);
    // Restores the third key word. The same bytes must open again, so nothing derived from the
    // wrong key may linger.
    ZipUtils::setPvrEncryptionKeyPart(2, kTestKey[2]);
    ASSERT_EQ(static_cast<int>(plain.size()), inflateKTZPrefix(ktz, ktz.size(), &out));
    free(out);

    // Truncated scrambled containers fail cleanly too.
    for (size_t cut : {size_t(16), size_t(17), size_t(100), ktz.size() / 2, ktz.size() - 1}) {
        // With a cut at 17 the only stream byte lies past the last whole word, as (17 - 12) / 4 =
        // 1 covers just the length field.
        out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(-1, inflateKTZPrefix(ktz, cut, &out)) << "cut at " << cut;
        EXPECT_EQ(nullptr, out);
    }
}

namespace {

// In a fresh process (the key is decided once per process): unwraps a
// container scrambled with key and exits 0 when it comes out right.
void unwrapScrambledAndExit(const uint32_t key[4])
{
    const Bytes plain = makePayload(3000, false);
    Bytes ktz = makeKTZ(zlibCompress(plain), plain.size(), 'p', 0);
    scramble(ktz, key);
    unsigned char* out = nullptr;
    int length = ZipUtils::inflateKTZBuffer(ktz.data(), ktz.size(), &out);
    // The length is compared first, so memcmp is not reached with the null buffer of a failed
    // call.
    bool ok = length == static_cast<int>(plain.size()) && memcmp(out, plain.data(), plain.size()) == 0;
    free(out);
    // The exit code is what carries the result back to the parent process, where EXPECT_EXIT
    // compares it with 0.
    exit(ok ? 0 : 1);
}

} // namespace

TEST(ZipUtilsTest, ScrambledKeyComesFromBuildOrEnvironment)
{
    // The threadsafe style starts the test program anew for each EXPECT_EXIT, so a key set by an
    // earlier test or statement is not inherited as it would be by a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    // The built-in key: assets scrambled with it must keep opening.
    const uint32_t builtIn[4] = {0x4b697465u, 0x5f4b545au, 0x2d536372u, 0x616d626cu};
    // The variable is removed first, because a value in the environment the tests are run from
    // would replace the built-in key.
    EXPECT_EXIT(
        {
            unsetenv("KT_KTZ_KEY");
            unwrapScrambledAndExit(builtIn);
        },
        ::testing::ExitedWithCode(0), "");

    // The same key as kTestKey with its parts written in different ways: hexadecimal and decimal,
    // with and without a space after the comma. 4275878552 is 0xfedcba98.
    EXPECT_EXIT(
        {
            setenv("KT_KTZ_KEY", "0x01234567, 0x89abcdef,4275878552,0x76543210", 1);
            unwrapScrambledAndExit(kTestKey);
        },
        ::testing::ExitedWithCode(0), "");

    // A malformed setting is ignored with a log line: the built-in key stays.
    EXPECT_EXIT(
        {
            setenv("KT_KTZ_KEY", "0x01234567,zz", 1);
            unwrapScrambledAndExit(builtIn);
        },
        ::testing::ExitedWithCode(0), "");
}
