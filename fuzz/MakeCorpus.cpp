// Writes the seed corpus of the fuzz targets: one small file per format the
// readers take. Usage: fuzz_make_corpus <corpus folder>.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zip.h>
#include <zlib.h>

#include "tests/support/TestSoundWriter.h"
#include "tests/support/TestVideoWriter.h"

namespace {

// Each builder below returns a whole file or frame as one of these vectors, and main writes it
// into a folder per fuzz target. The scratch-file builders, zlibCompressed and main's writeTone
// report failure as an empty vector, not an exception. main folds the results into one flag and
// carries on, so a file that cannot be made does not stop those after it, and the exit status
// tells at the end.
typedef std::vector<unsigned char> Bytes;

// Overwrites two bytes in place, low byte first, and drops the bits of v above 16: 0x0102 is
// stored as 02 01. Nothing here grows the vector, so it must already reach at + 2.
void putLE16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// Low half first, so 0x04030201 is stored as 01 02 03 04. Four bytes must already exist from at.
void putLE32(Bytes& b, size_t at, uint32_t v)
{
    putLE16(b, at, v & 0xFFFF);
    putLE16(b, at + 2, v >> 16);
}

// High byte first, under the same size rule as the little-endian pair: 300 is stored as 01 2C.
void putBE16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

void putBE32(Bytes& b, size_t at, uint32_t v)
{
    putBE16(b, at, v >> 16);
    putBE16(b, at + 2, v & 0xFFFF);
}

// more must be another vector than b: insert may not take a range that points into the vector it
// grows.
void append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

// A fixed formula instead of random bytes, so that every run gives the same contents. The i * 37
// part alone would repeat after 256 bytes; the second part shifts each group of eight by 11 more.
// Byte 8 is 296 + 11 = 307, kept as 51, and byte 256 is 96 where the first part alone gives 0.
Bytes pattern(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 37 + (i >> 3) * 11);
    return b;
}

// A file that cannot be opened leaves the stream failed, the write then does nothing and the
// result is false. The folder must exist already; an existing file is replaced.
bool writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// A file that cannot be opened reads as no bytes, the same value the builders use for failure.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Uses libpng's simplified writer in two passes, the first to learn the size and the second to
// fill a buffer of that size.
Bytes png(int width, int height, png_uint_32 format)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = format;
    // PNG_IMAGE_SIZE works from the width, height and format in image, so those are set first. A 5
    // by 4 RGBA picture takes 5 * 4 * 4 = 80 bytes.
    const Bytes pixels = pattern(PNG_IMAGE_SIZE(image));
    png_alloc_size_t size = 0;
    // With no buffer given, libpng only stores the needed length in size. The row stride of 0
    // means rows packed without gaps, as pattern lays them out.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    // The second call sets size to the bytes really written, so the vector is cut to that.
    out.resize(size);
    return out;
}

// components 1 (grey), 3 (RGB) or 4 (Adobe CMYK).
Bytes jpeg(int width, int height, int components, bool progressive)
{
    const Bytes pixels = pattern(size_t(width) * height * components);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it. The standard handler ends the process on a fatal error, so no call below returns
    // a failure to test.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates and enlarges the memory itself; it belongs to
    // this function afterwards and goes back with free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : (components == 3 ? JCS_RGB : JCS_CMYK);
    // The defaults depend on in_color_space, so they come after it, and the quality and
    // progression calls change what the defaults set up.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 50, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and picks the next
    // row; a row is width * components bytes.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(pixels.data()) + size_t(cinfo.next_scanline) * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // buffer and size hold their final values only once compression is finished, so the copy is
    // taken after this.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// libtiff writes to a path here, so the picture goes through a scratch file that is read back and
// removed. An empty result means the file could not be opened or read.
Bytes tiffFile(const std::string& scratch, int width, int height)
{
    const Bytes pixels = pattern(size_t(width) * height * 4);
    TIFF* tif = TIFFOpen(scratch.c_str(), "w");
    if (tif == nullptr)
        return Bytes();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The whole picture forms a single strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    // RGB accounts for three of the four samples, so the fourth has to be declared as an extra
    // one, here alpha that is not multiplied into the colours.
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tif, const_cast<unsigned char*>(pixels.data()) + size_t(y) * width * 4, uint32_t(y), 0);
    // Closing writes out the pending strip and the directory, so the file is complete only after
    // this and is read back next.
    TIFFClose(tif);
    Bytes out = readFile(scratch);
    unlink(scratch.c_str());
    return out;
}

// One entry for zipArchive. The name is only pointed to and must outlive the call, which the
// string literals in main do; the data is held by value.
struct ZipEntry
{
    const char* name;
    Bytes data;
    int method; // 0 stored, Z_DEFLATED
};

// A zip archive written by minizip into scratch, read back and removed.
Bytes zipArchive(const std::string& scratch, const std::vector<ZipEntry>& entries)
{
    zipFile zf = zipOpen(scratch.c_str(), APPEND_STATUS_CREATE);
    if (zf == nullptr)
        return Bytes();
    bool ok = true;
    for (const ZipEntry& e : entries) {
        zip_fileinfo info = {};
        // Each call stands left of the && so that it runs even after an earlier failure: the
        // entries are still closed and the archive is still finished, while ok stays false.
        ok = zipOpenNewFileInZip(zf, e.name, &info, nullptr, 0, nullptr, 0, nullptr, e.method,
                                 e.method ? Z_DEFAULT_COMPRESSION : 0)
                == ZIP_OK
            && ok;
        // A folder entry or an empty file is opened and closed without a write, giving an entry of
        // length zero.
        if (!e.data.empty())
            ok = zipWriteInFileInZip(zf, e.data.data(), unsigned(e.data.size())) == ZIP_OK && ok;
        ok = zipCloseFileInZip(zf) == ZIP_OK && ok;
    }
    ok = zipClose(zf, nullptr) == ZIP_OK && ok;
    // zipClose writes the central directory, so the file is an archive only from here on. After
    // any failure the result is empty, and the scratch file is removed either way, which lets the
    // next archive use the same name.
    Bytes out = ok ? readFile(scratch) : Bytes();
    unlink(scratch.c_str());
    return out;
}

// Both encoders allocate the output themselves and return a size of 0 with a null pointer on
// failure, which makes the vector empty. The stride is width * 4 because the RGBA rows are packed.
Bytes webp(int width, int height, bool lossless)
{
    const Bytes pixels = pattern(size_t(width) * height * 4);
    uint8_t* out = nullptr;
    const size_t size = lossless ? WebPEncodeLosslessRGBA(pixels.data(), width, height, width * 4, &out)
                                 : WebPEncodeRGBA(pixels.data(), width, height, width * 4, 50, &out);
    Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

// An 18-byte header, then the body as given. The bytes left at zero say that there is no id text
// and no colour map, so pixels start at byte 18. The body is not checked against width, height and
// depth; the caller has to make it fit.
Bytes tga(int type, int width, int height, int depth, int descriptor, const Bytes& body)
{
    Bytes b(18, 0);
    b[2] = uint8_t(type);
    putLE16(b, 12, uint32_t(width));
    putLE16(b, 14, uint32_t(height));
    b[16] = uint8_t(depth);
    b[17] = uint8_t(descriptor);
    append(b, body);
    return b;
}

// Height comes before width in this header. The 64-bit format is stored low word first, so
// 0x0808080861626772 becomes 72 67 62 61 08 08 08 08. The metadata length at 48 stays zero, so the
// payload follows straight after byte 52.
Bytes pvr3(uint64_t format, uint32_t width, uint32_t height, const Bytes& payload)
{
    Bytes b(52, 0);
    putLE32(b, 0, 0x03525650);
    putLE32(b, 8, uint32_t(format));
    putLE32(b, 12, uint32_t(format >> 32));
    putLE32(b, 24, height);
    putLE32(b, 28, width);
    putLE32(b, 32, 1);
    putLE32(b, 36, 1);
    putLE32(b, 40, 1);
    putLE32(b, 44, 1);
    append(b, payload);
    return b;
}

// The older header gives its own length first and the payload's length at 20, taken from the
// payload itself. The type shares a word with a flag: 0x12 gives 0x8012, stored as 12 80 00 00.
Bytes pvr2(uint32_t width, uint32_t height, uint8_t type, const Bytes& payload)
{
    Bytes b(52, 0);
    putLE32(b, 0, 52);
    putLE32(b, 4, height);
    putLE32(b, 8, width);
    putLE32(b, 16, 0x8000u | type);
    putLE32(b, 20, uint32_t(payload.size()));
    memcpy(&b[44], "PVR!", 4);
    putLE32(b, 48, 1);
    append(b, payload);
    return b;
}

// The fields are big-endian. The size is stored twice: first rounded up to whole 4 by 4 blocks, as
// ETC1 is coded in those, then as it is. A width of 5 would be stored as 8 and then 5; 4 stays 4.
Bytes pkm(uint32_t width, uint32_t height, const Bytes& blocks)
{
    Bytes b = {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    putBE16(b, 8, (width + 3) & ~3u);
    putBE16(b, 10, (height + 3) & ~3u);
    putBE16(b, 12, width);
    putBE16(b, 14, height);
    append(b, blocks);
    return b;
}

// Four magic bytes and a 124-byte header make the 128. fourCC needs at least four characters, as
// exactly four are copied. The payload must hold all the levels: for DXT5 at 8 by 4 with two
// levels that is two 16-byte blocks and then one, 48 bytes.
Bytes dds(uint32_t width, uint32_t height, uint32_t mipmaps, const char* fourCC, const Bytes& payload)
{
    Bytes b(128, 0);
    memcpy(&b[0], "DDS ", 4);
    putLE32(b, 4, 124);
    putLE32(b, 12, height);
    putLE32(b, 16, width);
    putLE32(b, 28, mipmaps);
    putLE32(b, 76, 32);
    memcpy(&b[84], fourCC, 4);
    append(b, payload);
    return b;
}

Bytes ktx(uint32_t internalFormat, uint32_t width, uint32_t height, const std::vector<Bytes>& levels)
{
    Bytes b = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    b.resize(64, 0);
    // The byte-order mark: stored as 01 02 03 04, it tells a reader that the other fields are
    // little-endian too.
    putLE32(b, 12, 0x04030201);
    putLE32(b, 20, 1);
    putLE32(b, 28, internalFormat);
    putLE32(b, 32, 0x1908);
    putLE32(b, 36, width);
    putLE32(b, 40, height);
    putLE32(b, 52, 1);
    putLE32(b, 56, uint32_t(levels.size()));
    // Each level is preceded by its length in four bytes. KTX wants levels padded to a multiple of
    // four and nothing is added here, so the levels passed in must already have such a length.
    for (const Bytes& level : levels) {
        const size_t at = b.size();
        b.resize(at + 4);
        putLE32(b, at, uint32_t(level.size()));
        append(b, level);
    }
    return b;
}

Bytes gzip(const Bytes& in)
{
    z_stream s {};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
    deflateInit2(&s, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // There is a single deflate call, so the buffer must hold the whole result at once.
    // deflateBound needs the initialised stream, hence the order.
    Bytes out(deflateBound(&s, uLong(in.size())) + 32);
    s.next_in = const_cast<unsigned char*>(in.data());
    s.avail_in = uInt(in.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// "KTZ!", type 0, version 2, the uncompressed length (big-endian), a zlib stream.
Bytes ktz(const Bytes& in)
{
    // size goes into compress2 as the room available and comes back as the length used, so the
    // vector is cut to it afterwards.
    uLongf size = compressBound(uLong(in.size()));
    Bytes out(16 + size, 0);
    compress2(out.data() + 16, &size, in.data(), uLong(in.size()), 9);
    out.resize(16 + size);
    memcpy(out.data(), "KTZ!", 4);
    out[7] = 2;
    const uint32_t n = uint32_t(in.size());
    // The length before compression, high byte first: a TGA of 18 + 48 = 66 bytes gives 00 00 00
    // 42.
    out[12] = uint8_t(n >> 24);
    out[13] = uint8_t(n >> 16);
    out[14] = uint8_t(n >> 8);
    out[15] = uint8_t(n);
    return out;
}

// Stops at the first zero byte, so input that contains zeros is given as a byte list instead.
Bytes text(const char* s)
{
    return Bytes(s, s + strlen(s));
}

// { "a": 5 } in the binary form: three objects, one-byte offsets and refs.
Bytes binaryPlist()
{
    Bytes b = text("bplist00");
    // 0xD1 is a dictionary of one pair, with its key in object 1 and its value in object 2; 0x51
    // is a string of one character and 0x10 an integer of one byte.
    append(b, {0xD1, 0x01, 0x02, 0x51, 'a', 0x10, 0x05});
    // The offset table: the dictionary starts at 8, after the magic, and is three bytes long, so
    // the key is at 11; the key takes two, so the value is at 13.
    append(b, {8, 11, 13});
    Bytes trailer(32, 0);
    // One byte per offset, then one byte per object reference. The three numbers after them are
    // big-endian and eight bytes wide, so only their last bytes are set.
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = 3; // objects
    trailer[23] = 0; // top object
    trailer[31] = 15; // offset table
    append(b, trailer);
    return b;
}

// { "list": [1, 2.5, "x", true], "sub": {} } with a shared string.
Bytes binaryPlistNested()
{
    Bytes b = text("bplist00");
    // 0: dict(list -> 3, sub -> 4); 1: "list"; 2: "sub"; 3: array(5, 6, 7, 8);
    // 4: empty dict; 5: 1; 6: 2.5; 7: "x"; 8: true.
    std::vector<size_t> offsets;
    // Notes where an object starts, then appends it. The order of the calls numbers the objects,
    // and the references in the containers rely on those numbers, so an object put in between
    // would shift them.
    auto object = [&](const Bytes& bytes) {
        offsets.push_back(b.size());
        append(b, bytes);
    };
    // Two pairs: both key references come first, 1 and 2, then both value references, 3 and 4.
    object({0xD2, 1, 2, 3, 4});
    object({0x54, 'l', 'i', 's', 't'});
    object({0x53, 's', 'u', 'b'});
    object({0xA4, 5, 6, 7, 8});
    object({0xD0});
    object({0x10, 0x01});
    // 0x23 is a real of 2 to the power 3, so 8 bytes, high byte first: 0x4004000000000000 is 2.5.
    object({0x23, 0x40, 0x04, 0, 0, 0, 0, 0, 0});
    object({0x51, 'x'});
    object({0x09});
    // The objects end at byte 42 and the nine offsets follow there. Offsets and table position are
    // written as single bytes, so the objects must stay within the first 256 bytes.
    const size_t table = b.size();
    for (size_t o : offsets)
        b.push_back(uint8_t(o));
    Bytes trailer(32, 0);
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = uint8_t(offsets.size());
    trailer[31] = uint8_t(table);
    append(b, trailer);
    return b;
}

// A game-server frame: "Yz", reserved 0, the id, L = 1 + payload, the flag, the payload.
Bytes wireFrame(uint16_t id, uint8_t flag, const Bytes& payload)
{
    // The four zeros at 5 to 8 are the place of the length, which is filled in next. The length
    // also counts the flag byte, so a payload of one byte gives 02 00 00 00.
    Bytes frame = {'Y', 'z', 0, uint8_t(id), uint8_t(id >> 8), 0, 0, 0, 0, flag};
    putLE32(frame, 5, uint32_t(payload.size()) + 1);
    append(frame, payload);
    return frame;
}

// A server's WebSocket frame: unmasked unless a mask is given.
Bytes webSocketFrame(uint8_t opcode, const Bytes& payload, bool final = true, const Bytes& mask = {})
{
    // The top bit marks the last frame of a message: a whole text message starts with 0x81, the
    // first part of a split one with 0x01.
    Bytes frame = {uint8_t((final ? 0x80 : 0) | opcode)};
    const uint8_t masked = mask.empty() ? 0 : 0x80;
    // Up to 125 bytes the length sits in the second byte; beyond that 126 stands there and 16 bits
    // follow, so 300 is written as 7E 01 2C. The 64-bit form is not produced, so a payload must
    // stay below 65,536 bytes.
    if (payload.size() < 126) {
        frame.push_back(uint8_t(masked | payload.size()));
    } else {
        frame.push_back(masked | 126);
        frame.resize(frame.size() + 2);
        putBE16(frame, frame.size() - 2, uint32_t(payload.size()));
    }
    append(frame, mask);
    // A mask must have four bytes, used in turn: with 12 34 56 78 the m of "masked" (0x6D) becomes
    // 0x7F, and the fifth byte meets 0x12 again.
    for (size_t i = 0; i < payload.size(); ++i)
        frame.push_back(mask.empty() ? payload[i] : uint8_t(payload[i] ^ mask[i % 4]));
    return frame;
}

// Gives a plain zlib stream, without the gzip wrapper, or nothing if zlib reports an error.
Bytes zlibCompressed(const Bytes& in)
{
    uLongf size = compressBound(in.size());
    Bytes out(size);
    if (compress(out.data(), &size, in.data(), in.size()) != Z_OK)
        return Bytes();
    out.resize(size);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const std::string imageDir = root + "/fuzz_image/";
    const std::string plistDir = root + "/fuzz_plist/";
    const std::string zipDir = root + "/fuzz_zip/";
    // mkdir makes one level at a time, so the root comes first. The results are not looked at,
    // since the folders already exist on a second run; a folder that is really missing shows when
    // writing into it fails.
    mkdir(root.c_str(), 0755);
    mkdir(imageDir.c_str(), 0755);
    mkdir(plistDir.c_str(), 0755);
    mkdir(zipDir.c_str(), 0755);

    const Bytes tgaRaw = tga(2, 4, 3, 32, 0x20, pattern(4 * 3 * 4));
    // 0x83 repeats one pixel four times, 0x02 brings three pixels as they are and 0x88 repeats one
    // nine times: 4 + 3 + 9 = 16, the 8 by 2 picture. The last run starts at the eighth pixel of
    // the first row and goes on through the second.
    const Bytes tgaRle = tga(10, 8, 2, 24, 0, {0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x88, 13, 14, 15});
    const Bytes pngRgba = png(5, 4, PNG_FORMAT_RGBA);
    const struct
    {
        const char* name;
        Bytes bytes;
    } images[] = {
        {"rgba.png", pngRgba},
        {"grey.png", png(3, 3, PNG_FORMAT_GRAY)},
        {"rgb.jpg", jpeg(9, 7, 3, false)},
        {"grey.jpg", jpeg(8, 8, 1, false)},
        {"cmyk.jpg", jpeg(8, 8, 4, false)},
        {"progressive.jpg", jpeg(16, 9, 3, true)},
        {"rgba.tif", tiffFile(imageDir + ".scratch.tif", 4, 4)},
        {"lossless.webp", webp(4, 4, true)},
        {"lossy.webp", webp(8, 8, false)},
        {"raw.tga", tgaRaw},
        {"rle.tga", tgaRle},
        {"grey.tga", tga(3, 2, 2, 8, 0, {1, 2, 3, 4})},
        {"rgba8888.pvr", pvr3(0x0808080861626772ULL, 2, 2, pattern(16))},
        {"pvrtc4.pvr", pvr3(2, 8, 8, pattern(32))},
        {"v2rgba.pvr", pvr2(2, 2, 0x12, pattern(16))},
        {"etc1.pkm", pkm(4, 4, pattern(8))},
        {"dxt1.dds", dds(4, 4, 1, "DXT1", pattern(8))},
        {"dxt5.dds", dds(8, 4, 2, "DXT5", pattern(48))},
        {"atc.ktx", ktx(0x8C92, 4, 4, {pattern(8)})},
        {"png.gz", gzip(pngRgba)},
        {"tga.ktz", ktz(tgaRaw)},
    };
    bool ok = true;
    // ok stands last, so an earlier failure does not keep the remaining files from being written.
    for (const auto& image : images)
        ok = !image.bytes.empty() && writeFile(imageDir + image.name, image.bytes) && ok;

    const struct
    {
        const char* name;
        Bytes bytes;
    } plists[] = {
        {"dict.plist", text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                            "<key>name</key><string>kite</string><key>n</key><integer>-7</integer>"
                            "<key>r</key><real>1.5</real><key>yes</key><true/><key>list</key><array>"
                            "<string>a</string><dict/><false/></array><key>when</key><date>2020-01-01T00:00:00Z"
                            "</date><key>blob</key><data>AAEC</data></dict></plist>\n")},
        {"array.plist", text("<plist><array><integer>1</integer><array><real>2</real></array></array></plist>")},
        {"small.bplist", binaryPlist()},
        {"nested.bplist", binaryPlistNested()},
    };
    for (const auto& plist : plists)
        ok = writeFile(plistDir + plist.name, plist.bytes) && ok;
    // Script archives: deflated and stored chunks, folders, an empty entry.
    const struct
    {
        const char* name;
        Bytes bytes;
    } zips[] = {
        {"chunks.zip", zipArchive(zipDir + ".scratch.zip", {{"start/", {}, 0}, {"start/main.lua", text("return require 'lib.util'"), Z_DEFLATED}, {"lib\\util.luac", pattern(300), Z_DEFLATED}, {"empty.lua", {}, Z_DEFLATED}})},
        {"stored.zip", zipArchive(zipDir + ".scratch.zip", {{"a.lua", text("return 1"), 0}, {"a.lua", text("return 2"), 0}})},
    };
    // Both archives were built with the table, one after the other through the same scratch name.
    // stored.zip holds two entries called a.lua with different text, so the reader meets a
    // duplicate name.
    for (const auto& archive : zips)
        ok = !archive.bytes.empty() && writeFile(zipDir + archive.name, archive.bytes) && ok;

    // Wire-format inputs: a settings byte (validate, stream size), a chunk-size
    // byte, then the received bytes; or 0x80 and a schema text.
    const std::string wireDir = root + "/fuzz_wire/";
    mkdir(wireDir.c_str(), 0755);
    // The payload sent under id 0x0102, which is the 258 of the schema text below; everyType goes
    // with 3001.
    const Bytes sample = {0x03, 0x00, 0x09, 0x13, 0x05, 0x02, 'a', 'b', 0x09, 0x00, 0x01, 0x02, 0x00, 0x09, 0x01, 0x01, 'x'};
    const Bytes everyType = {0x05, 0x00, 0x09, 0x12, 0x1B, 0x24, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x02, 'h', 'i', 0x03,
                             0x00, 0x00, 0x02, 0x04, 0x00, 0x01, 0x03, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01, 'x', 0x01,
                             0x05, 0x00, 0x04, 0x04, 0x00, 0x00, 0x00, 'l', 'o', 'n', 'g'};
    Bytes joined = {0x06, 0x10};
    append(joined, wireFrame(0x0102, 0, sample));
    append(joined, wireFrame(3003, 0, {0x00}));
    // Flag 1 goes with the payload that is zlib-compressed, and the frame's length counts the
    // compressed bytes.
    Bytes packed = {0x07, 0x3F};
    append(packed, wireFrame(3001, 1, zlibCompressed(everyType)));
    // After the two leading bytes come four that begin no frame, as neither Y is followed by a z;
    // two whole frames follow them.
    Bytes garbage = {0x02, 0x02, 'Y', 'Y', 0x00, 'a'};
    append(garbage, wireFrame(3001, 0, everyType));
    append(garbage, wireFrame(0x0102, 0, sample));
    const struct
    {
        const char* name;
        Bytes bytes;
    } wires[] = {
        {"joined.bin", joined},
        {"compressed.bin", packed},
        {"garbage.bin", garbage},
        {"schema.txt", text("\x80"
                            "258|sample|013|n|s|l#3001|all|01234|a|b|c|d|e#7|m||#3003|empty||")},
    };
    for (const auto& wire : wires)
        ok = wire.bytes.size() > 2 && writeFile(wireDir + wire.name, wire.bytes) && ok;

    // WebSocket inputs: a settings byte (the chunk size, 0x40 for a
    // handshake answer first, "{accept}" its key's accept value), then what
    // the server sends.
    const std::string webSocketDir = root + "/fuzz_websocket/";
    mkdir(webSocketDir.c_str(), 0755);
    Bytes frames = {0x05};
    append(frames, webSocketFrame(0x1, text("hello")));
    // A message in two parts with a ping between them, which the protocol allows for control
    // frames; the closing part has opcode 0, a continuation.
    append(frames, webSocketFrame(0x1, text("hel"), false));
    append(frames, webSocketFrame(0x9, text("ping")));
    append(frames, webSocketFrame(0x0, text("lo")));
    // Long enough to need the 16-bit length.
    append(frames, webSocketFrame(0x2, pattern(300)));
    append(frames, webSocketFrame(0xA, {}));
    // A close frame starts with its status as two big-endian bytes, 0x03E8 or 1000 here, and the
    // rest is the reason.
    append(frames, webSocketFrame(0x8, text("\x03\xe8"
                                            "bye")));
    // 0x43 is the handshake flag 0x40 with a chunk size of 3. The empty line ends the headers, and
    // the frames follow at once in the same stream.
    Bytes answered = text("\x43"
                          "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: {accept}\r\nSec-WebSocket-Protocol: chat\r\n\r\n");
    append(answered, webSocketFrame(0x1, text("hi")));
    append(answered, webSocketFrame(0x8, {0x03, 0xf4}));
    Bytes utf8 = {0x01};
    // The two bytes of one character, C3 A9, are split over two frames, so the text can be judged
    // only across the frame border. The message after it holds ED A0 80, a surrogate, which UTF-8
    // does not allow.
    append(utf8, webSocketFrame(0x1, {'h', 0xc3}, false));
    append(utf8, webSocketFrame(0x0, {0xa9}));
    append(utf8, webSocketFrame(0x1, {0xed, 0xa0, 0x80}));
    Bytes masked = {0x00};
    append(masked, webSocketFrame(0x1, text("masked"), true, {0x12, 0x34, 0x56, 0x78}));
    // huge.bin announces 2 to the power 63 minus 1 bytes and brings two; over-bound.bin announces
    // 0x01000001, or 16,777,217. Both use the 64-bit length, which webSocketFrame does not write,
    // so they are spelled out.
    const struct
    {
        const char* name;
        Bytes bytes;
    } webSockets[] = {
        {"frames.bin", frames},
        {"answered.bin", answered},
        {"utf8.bin", utf8},
        {"masked.bin", masked},
        {"huge.bin", {0x02, 0x82, 0x7f, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01, 0x02}},
        // A text frame one byte over the client's bound, whose first bytes
        // are no UTF-8, byte by byte: the bound decides, as at once.
        {"over-bound.bin", {0x01, 0x81, 0x7f, 0, 0, 0, 0, 0x01, 0, 0, 0x01, 0xc3, 0x28}},
        {"refused.bin", text("\x40"
                             "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")},
    };
    for (const auto& webSocket : webSockets)
        ok = writeFile(webSocketDir + webSocket.name, webSocket.bytes) && ok;

    // MessagePack: a message map, one object of every form read, deep
    // nesting, and the two kinds of bad input.
    const std::string msgpackDir = root + "/fuzz_cmsgpack/";
    mkdir(msgpackDir.c_str(), 0755);
    // Twenty arrays of one element, each inside the one before, and an empty array at the bottom:
    // 21 levels.
    Bytes deep(20, 0x91);
    deep.push_back(0x90);
    // message.bin is one map of seven pairs, while forms.bin is a row of separate objects. cut.bin
    // ends inside its second element: 0xcd wants two bytes and one is left.
    const struct
    {
        const char* name;
        Bytes bytes;
    } msgpacks[] = {
        {"message.bin", {0x87, 0xa2, 'i', 'd', 0xcd, 0x03, 0xe9, 0xa4, 'n', 'a', 'm', 'e', 0xa6, 'p', 'l', 'a', 'y', 'e', 'r', 0xa2, 'h', 'p', 0xca, 0x42, 0xc3, 0x00, 0x00, 0xa3, 'p', 'o', 's', 0x82, 0xa1, 'x', 0xca, 0x3f, 0xc0, 0x00, 0x00, 0xa1, 'y', 0xfe, 0xa5, 'i', 't', 'e', 'm', 's', 0x93, 0x03, 0xa5, 's', 'w', 'o', 'r', 'd', 0x91, 0x07, 0xa2, 'o', 'k', 0xc3, 0xa3, 'b', 'i', 'g', 0xcf, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {"forms.bin", {0x00, 0x7f, 0xff, 0xe0, 0xcc, 0x80, 0xcd, 0x01, 0x00, 0xce, 0x00, 0x01, 0x00, 0x00, 0xd0, 0xdf, 0xd1, 0xff, 0x7f, 0xd2, 0x80, 0x00, 0x00, 0x00, 0xd3, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xca, 0x3f, 0x00, 0x00, 0x00, 0xcb, 0x3f, 0xb9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9a, 0xc0, 0xc2, 0xc3, 0xa0, 0xda, 0x00, 0x01, 'a', 0xdb, 0x00, 0x00, 0x00, 0x01, 'b', 0xdc, 0x00, 0x01, 0x90, 0xdd, 0x00, 0x00, 0x00, 0x01, 0x80, 0xde, 0x00, 0x01, 0x01, 0x02, 0xdf, 0x00, 0x00, 0x00, 0x01, 0x03, 0x04}},
        {"deep.bin", deep},
        {"bad.bin", {0x01, 0xd9, 0x01, 'a'}},
        {"cut.bin", {0x92, 0x01, 0xcd, 0x01}},
    };
    for (const auto& msgpack : msgpacks)
        ok = writeFile(msgpackDir + msgpack.name, msgpack.bytes) && ok;

    // pack: a format length byte, a start position byte, the format, the data.
    const std::string packDir = root + "/fuzz_pack/";
    mkdir(packDir.c_str(), 0755);
    // The first byte must match the format's length, 11 here, or format letters would be taken as
    // data. The literal is split because a hex escape runs on through hex digits, and the b would
    // join \x01.
    Bytes numbers = text("\x0b\x01"
                         "bchHiIlLfdn");
    append(numbers, pattern(50));
    Bytes strings = text("\x0a\x01"
                         "z p,P a A3");
    // In the format's order: ab up to a zero byte, xy after a one-byte length, z after a two-byte
    // one, w after an eight-byte one, and abc without a length.
    append(strings, {'a', 'b', 0, 2, 'x', 'y', 1, 0, 'z', 1, 0, 0, 0, 0, 0, 0, 0, 'w', 'a', 'b', 'c'});
    Bytes orders = text("\x09\x02"
                        ">hH=iI<l2");
    append(orders, pattern(30));
    const struct
    {
        const char* name;
        Bytes bytes;
    } packs[] = {
        {"numbers.bin", numbers},
        {"strings.bin", strings},
        {"orders.bin", orders},
        {"beyond.bin", text("\x02\x40"
                            "b9123")},
    };
    // beyond.bin has a start position of 64 for three bytes of data, so it begins past the end.
    for (const auto& pack : packs)
        ok = writeFile(packDir + pack.name, pack.bytes) && ok;

    // Video: tiny clips in the containers and codecs the player is tested
    // with, two pictures each, some with sound.
    const std::string videoDir = root + "/fuzz_video/";
    mkdir(videoDir.c_str(), 0755);
    const struct
    {
        const char* name;
        const char* codec;
        const char* sound;
    } videos[] = {
        {"mjpeg_pcm.avi", "mjpeg", "pcm_s16le"},
        {"mpeg4.mkv", "mpeg4", ""},
        {"mpeg4_aac.mp4", "mpeg4", "aac"},
    };
    for (const auto& video : videos) {
        kite::test::TestVideo clip;
        clip.path = videoDir + video.name;
        clip.codec = video.codec;
        clip.soundCodec = video.sound;
        clip.width = 16;
        clip.height = 16;
        clip.colours = {{255, 0, 0}, {0, 0, 255}};
        // The writer answers with an error text, empty on success. The text is printed with the
        // clip's name and the next clip is still tried.
        const std::string error = kite::test::writeTestVideo(clip);
        if (!error.empty())
            fprintf(stderr, "%s: %s\n", video.name, error.c_str());
        ok = error.empty() && ok;
    }

    // AAC sound files, which the sound decoder reads through FFmpeg: a
    // twentieth of a second of tone in each container a phone game ships.
    const std::string audioDir = root + "/fuzz_audio/";
    mkdir(audioDir.c_str(), 0755);
    // Only the path differs between the three, so its ending has to decide the container.
    for (const char* name : {"tone.m4a", "tone_aac.caf", "tone.aac"}) {
        kite::test::TestSound tone;
        tone.path = audioDir + name;
        tone.rate = 8000;
        tone.seconds = 0.05;
        const std::string error = kite::test::writeTestSound(tone);
        if (!error.empty())
            fprintf(stderr, "%s: %s\n", name, error.c_str());
        ok = error.empty() && ok;
    }

    // Tones whose packets do not decode (their sound bytes all 0xff; an ADTS
    // frame keeps its header): the packets after a middle one keep their
    // places, and the last ones are silence to the length.
    const struct
    {
        const char* name;
        double seconds;
        // Counted from 0. In the .caf row 1 and 2 mean that packets 1 and 2 are overwritten, so at
        // least three packets must exist.
        size_t first;
        size_t count;
        // Bytes left alone at the start of each damaged packet: 7 keeps an ADTS header whole, so
        // the frame is still found.
        size_t header;
    } damagedTones[] = {
        {"tone_bad_packet.m4a", 0.6, 3, 1, 0},
        {"tone_bad_last_packet.aac", 0.25, 2, 1, 7},
        {"tone_bad_last_packets.caf", 0.25, 1, 2, 0},
    };
    for (const auto& damaged : damagedTones) {
        kite::test::TestSound tone;
        tone.path = audioDir + damaged.name;
        tone.rate = 8000;
        tone.seconds = damaged.seconds;
        tone.noiseSubstitution = false;
        const std::string error = kite::test::writeTestSound(tone);
        const std::vector<kite::test::TestSoundPacket> packets = kite::test::testSoundPackets(tone.path);
        Bytes bytes = error.empty() ? readFile(tone.path) : Bytes();
        // Also turns false when the tone could not be written: bytes is then empty and no packet
        // lies inside it.
        bool fits = packets.size() >= damaged.first + damaged.count;
        for (size_t i = damaged.first; fits && i < damaged.first + damaged.count; ++i) {
            // Checked before the fill, which has no bounds of its own: the packet must lie inside
            // the file and hold at least one byte after its header.
            fits = size_t(packets[i].size) > damaged.header && size_t(packets[i].offset + packets[i].size) <= bytes.size();
            if (fits)
                std::fill_n(bytes.begin() + packets[i].offset + std::ptrdiff_t(damaged.header),
                            size_t(packets[i].size) - damaged.header, uint8_t(0xff));
        }
        if (fits) {
            // The damaged copy replaces the good tone at the same path.
            ok = writeFile(tone.path, bytes) && ok;
        } else {
            fprintf(stderr, "%s: %s\n", damaged.name, error.empty() ? "too few packets" : error.c_str());
            ok = false;
        }
    }

    // Sound files the decoder once read wrong: float samples, two Vorbis
    // streams chained, Vorbis and Opus cut short (no length in their
    // headers), a mono Vorbis stream chained to a cut stereo one, and
    // an MPEG-4 edit list that starts inside a packet.
    auto writeTone = [&](const std::string& name, const char* codec, int rate, double seconds, int channels = 1) {
        kite::test::TestSound tone;
        tone.path = audioDir + name;
        tone.codec = codec;
        tone.rate = rate;
        tone.channels = channels;
        tone.seconds = seconds;
        const std::string error = kite::test::writeTestSound(tone);
        if (!error.empty())
            fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        // Returns the written file's bytes, so that a caller can change them in memory and write
        // them back over the same path.
        return error.empty() ? readFile(tone.path) : Bytes();
    };
    ok = !writeTone("tone_float.wav", "pcm_f32le", 8000, 0.05).empty() && ok;
    // libvorbis takes the writer's 64 kb/s at 44.1 kHz, not at 8 kHz.
    Bytes chained = writeTone("tone_chained.ogg", "libvorbis", 44100, 0.05);
    // Overwrites the first tone's file, whose bytes are already held in chained; the joined
    // streams then replace it.
    const Bytes second = writeTone("tone_chained.ogg", "libvorbis", 44100, 0.05);
    chained.insert(chained.end(), second.begin(), second.end());
    ok = !second.empty() && writeFile(audioDir + "tone_chained.ogg", chained) && ok;
    for (const auto& [name, codec] : {std::make_pair("tone_cut.ogg", "libvorbis"), std::make_pair("tone_cut.opus", "libopus")}) {
        // Inside the last page, after the page of the first second's sound.
        const Bytes whole = writeTone(name, codec, std::string(codec) == "libvorbis" ? 44100 : 8000, 1.5);
        // The size test also guards the subtraction: with fewer than 100 bytes, end() - 100 would
        // lie before the start.
        ok = whole.size() > 100 && writeFile(audioDir + name, Bytes(whole.begin(), whole.end() - 100)) && ok;
    }
    // Its frames are counted by decoding, two samples a frame where the
    // first stream has one.
    Bytes mixed = writeTone("tone_chained_channels.ogg", "libvorbis", 44100, 0.05);
    const Bytes stereo = writeTone("tone_chained_channels.ogg", "libvorbis", 44100, 1.1, 2);
    // Only the second stream loses its end; the mono one in front stays whole.
    if (stereo.size() > 100)
        mixed.insert(mixed.end(), stereo.begin(), stereo.end() - 100);
    ok = stereo.size() > 100 && writeFile(audioDir + "tone_chained_channels.ogg", mixed) && ok;
    // The edit list's first frame (after 1,024 of priming) moved 476 frames
    // into the first packet of sound, its length 60 ms shorter.
    Bytes edited = writeTone("tone_edit_in_packet.m4a", "aac", 8000, 0.3);
    const char* const editList = "elst";
    // Finds the first "elst" in the raw bytes instead of walking the boxes. Counted from that
    // name, version and flags are at 4, the entry count at 8, the first entry's length at 12 and
    // its start at 16, hence the 20 bytes asked for.
    const auto edits = std::search(edited.begin(), edited.end(), editList, editList + 4);
    if (edits != edited.end() && edited.end() - edits >= 20) {
        const size_t at = size_t(edits - edited.begin());
        // The bytes are widened before the shift, as a high byte shifted by 24 would not fit a
        // signed int.
        const uint32_t length = uint32_t(edited[at + 12]) << 24 | uint32_t(edited[at + 13]) << 16 | uint32_t(edited[at + 14]) << 8 | edited[at + 15];
        putBE32(edited, at + 12, length - 60);
        // 1,024 + 476 = 1500. At 8000 samples a second, 476 samples last 59.5 ms, which is why the
        // length above drops by 60.
        putBE32(edited, at + 16, 1500);
        ok = writeFile(audioDir + "tone_edit_in_packet.m4a", edited) && ok;
    } else {
        fprintf(stderr, "tone_edit_in_packet.m4a: no edit list\n");
        ok = false;
    }

    // An ADTS frame whose header says another rate (48 kHz to 32 kHz).
    Bytes adts = writeTone("tone_adts_rate.aac", "aac", 48000, 0.1);
    const std::vector<kite::test::TestSoundPacket> adtsPackets = kite::test::testSoundPackets(audioDir + "tone_adts_rate.aac");
    // At least four packets, so that the changed one, the third, has others on both sides. The
    // third byte of its header must lie inside the file.
    if (adtsPackets.size() > 3 && size_t(adtsPackets[2].offset) + 3 <= adts.size()) {
        unsigned char& rate = adts[size_t(adtsPackets[2].offset) + 2];
        // The rate's index takes the four bits under 0x3c. They are cleared and set to 5, ADTS's
        // index for 32 kHz, and the other bits stay: 0x4C, with index 3 for 48 kHz, would become
        // 0x54.
        rate = uint8_t((rate & ~0x3c) | 5 << 2);
        ok = writeFile(audioDir + "tone_adts_rate.aac", adts) && ok;
    } else {
        fprintf(stderr, "tone_adts_rate.aac: too few packets\n");
        ok = false;
    }

    // A failure gives status 1, apart from the 2 for wrong usage; the files that could be made are
    // left in place.
    if (!ok)
        fprintf(stderr, "some corpus files could not be made\n");
    return ok ? 0 : 1;
}
