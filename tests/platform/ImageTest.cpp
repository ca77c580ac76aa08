/*
 * Checks image loading and saving by building small pictures with libpng, libjpeg, libtiff and
 * libwebp, or byte by byte for TGA, then decoding them and comparing pixels, render format and the
 * premultiplied flag with known values. The encoders at the top hand back whole files as byte
 * vectors, so a test can cut one short, overwrite a header field or wrap it before loading. Such
 * damaged input must be refused and must leave the image empty. Save tests go the other way: they
 * write a temporary file, then read it back through the engine or directly through libpng and
 * libjpeg. Temporary names carry the process id, and the tests remove what they create; one save
 * test also lowers a process-wide file-size limit and has to restore it before going on.
 */
#include "kite/platform/Image.h"
#include "kite/platform/ImageTGA.h"
#include "tests/platform/ImageTestUtils.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

using kite::Image;
using kite::Texture2D;
using namespace kite::imagetest;
using PF = Texture2D::PixelFormat;

namespace {

// ---- Fixture encoders --------------------------------------------------------------

// `pixels` holds rows top first in the layout `format` names (16-bit samples
// for the linear formats).
Bytes encodePng(const void* pixels, int width, int height, png_uint_32 format, const void* colormap = nullptr,
                int colormapEntries = 0)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = format;
    image.colormap_entries = png_uint_32(colormapEntries);
    // With a null buffer the first call only reports the size needed; the second call writes into
    // a vector of that size and updates size to the bytes used. The zero after size keeps 16-bit
    // input at 16 bits, and the zero stride means tightly packed rows, top first.
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colormap));
    out.resize(size);
    return out;
}

// Rows are tightly packed, top first, with one byte per component. Quality 100 keeps the loss
// small, but the result is still lossy, so callers compare with a tolerance.
Bytes encodeJpeg(const Bytes& pixels, int width, int height, int components)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer and size zero makes libjpeg allocate the output itself and
    // enlarge it as needed; the caller owns the final block.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that field has to be set first. The quality call
    // comes after, because the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg wants a non-const row pointer even though it only reads the samples.
        // next_scanline moves on with each write, which is what ends the loop.
        JSAMPROW row = const_cast<unsigned char*>(pixels.data()) + size_t(cinfo.next_scanline) * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // buffer and size are final only after jpeg_finish_compress, since the library may have moved
    // the block while growing it. It comes from malloc, hence free.
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// One uniform colour as a CMYK JPEG; `colorSpace` is JCS_CMYK or JCS_YCCK
// (the library turns CMYK into YCCK); `adobe` writes the Adobe marker.
Bytes encodeCmykJpeg(const unsigned char cmyk[4], J_COLOR_SPACE colorSpace, bool adobe)
{
    // A single colour over 16 x 16 pixels has no edges, so block compression and chroma
    // subsampling can't shift the values the test compares.
    const int side = 16;
    Bytes pixels;
    for (int i = 0; i < side * side; ++i)
        pixels.insert(pixels.end(), cmyk, cmyk + 4);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = side;
    cinfo.image_height = side;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    // jpeg_set_defaults picks plain CMYK for CMYK input, so the wanted colour space is set after
    // it. This call also turns the Adobe marker on for both CMYK and YCCK, so the marker flag must
    // be assigned after it or the case without a marker would be lost.
    jpeg_set_colorspace(&cinfo, colorSpace);
    cinfo.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = pixels.data() + size_t(cinfo.next_scanline) * side * 4;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// The process id keeps test runs that happen at the same time apart. Within one process the same
// name gives the same path again, so each user removes its file when done.
std::string tempPath(const std::string& name)
{
    std::string dir = ::testing::TempDir();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir + "kite_image_test_" + std::to_string(getpid()) + "_" + name;
}

// A path that can't be opened gives an empty vector rather than an error.
Bytes imageReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// 8-bit RGB or RGBA (unassociated alpha), one strip, uncompressed unless asked.
Bytes encodeTiff(const Bytes& pixels, int width, int height, int samples, uint16_t compression = COMPRESSION_NONE)
{
    // The picture is written to a temporary file and read back as bytes. The name is fixed within
    // the process, so the file is removed before returning and the next call starts afresh.
    const std::string path = tempPath("fixture.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(nullptr, tif);
    if (tif == nullptr)
        return Bytes();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // Rows per strip equal to the height puts the whole picture in one strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    // A fourth sample has no meaning by itself in an RGB TIFF. This tag declares it as alpha that
    // has not been multiplied into the colours, which is why the loader is expected to
    // premultiply.
    if (samples == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tif, const_cast<unsigned char*>(pixels.data()) + size_t(y) * width * samples, uint32_t(y), 0);
    // Closing writes the directory and flushes the data, so the file must not be read before this.
    TIFFClose(tif);
    Bytes out = imageReadFile(path);
    remove(path.c_str());
    return out;
}

Bytes encodeWebp(const Bytes& rgba, int width, int height)
{
    uint8_t* out = nullptr;
    // The stride is in bytes, four per pixel. libwebp allocates the output, which must be released
    // with WebPFree; if encoding fails the size is zero and the result is an empty vector.
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
    Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

// Builds the fixed 18-byte TGA header with little-endian sizes; pixel data is appended by the
// caller. The bytes left at zero mean no id field and no colour map, so pixels start right at
// offset 18.
Bytes tgaHeader(int type, int width, int height, int depth, int descriptor)
{
    Bytes b(18, 0);
    b[2] = uint8_t(type);
    putLE16(b, 12, uint32_t(width));
    putLE16(b, 14, uint32_t(height));
    b[16] = uint8_t(depth);
    b[17] = uint8_t(descriptor);
    return b;
}

Bytes rgbaPixels(int width, int height, uint32_t seed)
{
    // Alpha is noise as well, so these pixels are usually not opaque. The cast comes first so the
    // product is computed as size_t.
    return noise(size_t(width) * height * 4, seed);
}

// Includes the "." and ".." entries and keeps the order of the file system, so a caller that
// compares the list has to sort it. A folder that can't be opened gives an empty list.
std::vector<std::string> listDir(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Reads a PNG written by the engine back with libpng's simplified API.
struct DecodedPng
{
    // The layout the file itself has, before conversion to RGBA; its flags tell whether alpha was
    // stored. It stays zero, with rgba empty, when the file can't be read.
    png_uint_32 fileFormat = 0;
    Bytes rgba;
};

DecodedPng readPngFile(const std::string& path)
{
    DecodedPng result;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return result;
    // The file's own format has to be saved before the next line replaces it with the requested
    // one. PNG_IMAGE_SIZE depends on the requested format, so the buffer is sized after that: a 2
    // x 2 picture needs 16 bytes.
    result.fileFormat = image.format;
    image.format = PNG_FORMAT_RGBA;
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr);
    return result;
}

// Reads only the header, which is enough for the component count, and destroys the decoder without
// decoding pixels.
int jpegComponents(const Bytes& jpeg)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    const int components = cinfo.num_components;
    jpeg_destroy_decompress(&cinfo);
    return components;
}

// Rewrites a chunk's CRC after a test edits its data.
void fixPngChunkCrc(Bytes& png, size_t chunkStart)
{
    // A PNG chunk is a big-endian length, a four-byte type, the data and a CRC. The CRC covers
    // type and data but not the length: for IHDR at offset 8 with 13 data bytes it runs over 17
    // bytes from offset 12 and is stored at 8 + 8 + 13 = 29.
    const uint32_t length = (uint32_t(png[chunkStart]) << 24) | (uint32_t(png[chunkStart + 1]) << 16) | (uint32_t(png[chunkStart + 2]) << 8) | png[chunkStart + 3];
    const uLong crc = crc32(0, png.data() + chunkStart + 4, uInt(length + 4));
    const size_t at = chunkStart + 8 + length;
    png[at] = uint8_t(crc >> 24);
    png[at + 1] = uint8_t(crc >> 16);
    png[at + 2] = uint8_t(crc >> 8);
    png[at + 3] = uint8_t(crc);
}

// The high half goes first: 100000 is 0x000186A0 and becomes 00 01 86 A0.
void imagePutBE32(Bytes& b, size_t at, uint32_t v)
{
    putBE16(b, at, v >> 16);
    putBE16(b, at + 2, v & 0xFFFF);
}

// Returns the offset of the 0xFF byte of the first match, or the file size if there is none, so
// callers must compare with the size before using it. It scans bytes and does not walk the
// segments.
size_t findJpegMarker(const Bytes& jpeg, unsigned char marker)
{
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker)
            return i;
    return jpeg.size();
}

// The value field of one IFD entry of a little-endian TIFF.
size_t tiffTagValueOffset(const Bytes& tiff, uint16_t tag)
{
    // Bytes 4 to 7 hold the directory's offset. The directory is a two-byte count followed by
    // 12-byte entries, each with its tag at 0 and its value at 8. With the directory at 8, the
    // second entry starts at 8 + 2 + 12 = 22 and its value at 30.
    const uint32_t ifd = uint32_t(tiff[4]) | (uint32_t(tiff[5]) << 8) | (uint32_t(tiff[6]) << 16) | (uint32_t(tiff[7]) << 24);
    const uint32_t count = uint32_t(tiff[ifd]) | (uint32_t(tiff[ifd + 1]) << 8);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        if ((uint32_t(tiff[entry]) | (uint32_t(tiff[entry + 1]) << 8)) == tag)
            return entry + 8;
    }
    // Zero can stand for "not found" because offset 0 is always inside the file header.
    return 0;
}

} // namespace

// ---- Format detection -------------------------------------------------------------

TEST(ImageTest, DetectFormatNeedsEnoughBytesForEachSignature)
{
    // One row of the table: the leading bytes of a file and the format they should be recognised
    // as.
    struct Case
    {
        Bytes bytes;
        Image::Format expected;
    };
    const Bytes pngSig = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The eight signature bytes alone are not accepted as PNG; one byte more is needed. The RIFF
    // pair below tests the same edge at 12 and 13 bytes.
    Bytes png9 = pngSig;
    png9.push_back(0);
    Bytes riff12 = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
    Bytes riff13 = riff12;
    riff13.push_back(0);
    // The older PVR header keeps its tag at offset 44, the newer one at offset 0. Both are 52
    // bytes long, and pvr3Short shows that 51 bytes are refused even with the right tag.
    Bytes pvr2(52, 0);
    memcpy(&pvr2[44], "PVR!", 4);
    Bytes pvr3(52, 0);
    memcpy(&pvr3[0], "PVR\3", 4);
    Bytes pvr3Short(pvr3.begin(), pvr3.end() - 1);
    // The four big-endian numbers from offset 8 are padded width 12, padded height 8, real width
    // 10 and real height 8. The padded sizes have to be the real ones rounded up to a multiple of
    // 4.
    Bytes pkm = {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 12, 0, 8, 0, 10, 0, 8};
    Bytes pkmBad = pkm;
    // A padded width of 14 does not match a real width of 10, which rounds up to 12, so the tag
    // alone must not be enough.
    pkmBad[9] = 14;

    // Most signatures appear both with just enough bytes and one or more short, so a length check
    // that is off by one shows up as a failing case number.
    const Case cases[] = {
        {pngSig, Image::Format::UNKNOWN},
        {png9, Image::Format::PNG},
        {{0xFF, 0xD8, 0, 0, 0, 0, 0, 0}, Image::Format::JPG},
        {{0xFF, 0xD8, 0, 0}, Image::Format::UNKNOWN},
        {{'I', 'I', 0x2A, 0x00, 0}, Image::Format::TIFF},
        {{'M', 'M', 0x00, 0x2A, 0}, Image::Format::TIFF},
        {{'M', 'M', 0x00, 0x2A}, Image::Format::UNKNOWN},
        {riff12, Image::Format::UNKNOWN},
        {riff13, Image::Format::WEBP},
        {pvr2, Image::Format::PVR},
        {pvr3, Image::Format::PVR},
        {pvr3Short, Image::Format::UNKNOWN},
        {pkm, Image::Format::ETC},
        {pkmBad, Image::Format::UNKNOWN},
        {{'D', 'D', 'S'}, Image::Format::S3TC},
        {{'D', 'D'}, Image::Format::UNKNOWN},
        {{0xAB, 'K', 'T', 'X'}, Image::Format::ATITC},
        {{0xAB, 'K', 'T'}, Image::Format::UNKNOWN},
        {{1}, Image::Format::UNKNOWN},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(cases[i].expected, Image::detectFormat(cases[i].bytes.data(), ssize_t(cases[i].bytes.size())))
            << "case " << i;
    // A null pointer has to be caught even though the length claims 100 bytes.
    EXPECT_EQ(Image::Format::UNKNOWN, Image::detectFormat(nullptr, 100));
}

TEST(ImageTest, FreshImageIsEmptyAndPremultiplied)
{
    Image image;
    expectEmpty(image);
    EXPECT_EQ(Image::Format::UNKNOWN, image.getFileType());
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_TRUE(image.getFilePath().empty());
    // Null data with a length and real data with length zero are separate checks; both must fail.
    EXPECT_FALSE(image.initWithImageData(nullptr, 10));
    const unsigned char one = 0;
    EXPECT_FALSE(image.initWithImageData(&one, 0));
}

// ---- PNG ---------------------------------------------------------------------------

TEST(ImageTest, PngWithAlphaIsPremultiplied)
{
    // Top row: a half-transparent pixel and an opaque one; bottom row: clear.
    const Bytes pixels = {200, 100, 50, 128, 10, 20, 30, 255, 90, 80, 70, 0, 255, 255, 255, 1};
    const Bytes png = encodePng(pixels.data(), 2, 2, PNG_FORMAT_RGBA);
    Image image;
    ASSERT_TRUE(load(image, png));
    EXPECT_EQ(Image::Format::PNG, image.getFileType());
    EXPECT_EQ(PF::RGBA8888, image.getRenderFormat());
    EXPECT_EQ(2, image.getWidth());
    EXPECT_EQ(2, image.getHeight());
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ(32, image.getBitPerPixel());
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_FALSE(image.isCompressed());
    EXPECT_EQ(0, image.getNumberOfMipmaps());
    // Each colour becomes about colour x alpha / 255, rounded down: 200 x 128 / 255 = 100.4 gives
    // 100. Opaque pixels don't change, alpha 0 clears the colour, and 255 at alpha 1 becomes 1.
    const Bytes expected = {100, 50, 25, 128, 10, 20, 30, 255, 0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(expected, bytesOf(image));
}

// Grey with alpha is delivered with its colours unmultiplied; of these cases, only the one that
// ends up as RGBA has the premultiplied flag set.
TEST(ImageTest, PngColourTypesGiveTheirRenderFormats)
{
    const Bytes grey = {0, 64, 128, 255};
    const Bytes greyAlpha = {10, 20, 30, 40};
    const Bytes rgb = {1, 2, 3, 4, 5, 6};
    const uint16_t rgb16[] = {0xFFFF, 0x0000, 0x8080, 0x0101, 0x4040, 0xFFFF};
    // A two-entry palette with a transparent first entry (written as tRNS).
    const unsigned char palette[] = {255, 0, 0, 0, 0, 0, 255, 255};
    // Read as rows of two: transparent red then blue, and below it blue then transparent red.
    const Bytes indices = {0, 1, 1, 0};

    struct Case
    {
        Bytes png;
        PF format;
        int width;
        int height;
        // Width x height x bytes per pixel of the delivered format, not of the file: the four
        // palette indices become 16 bytes.
        ssize_t length;
        bool premultiplied;
    };
    const Case cases[] = {
        {encodePng(grey.data(), 2, 2, PNG_FORMAT_GRAY), PF::I8, 2, 2, 4, false},
        {encodePng(greyAlpha.data(), 1, 2, PNG_FORMAT_GA), PF::AI88, 1, 2, 4, false},
        {encodePng(rgb.data(), 2, 1, PNG_FORMAT_RGB), PF::RGB888, 2, 1, 6, false},
        // 16-bit samples are stripped to 8 bits: 3 bytes per pixel.
        {encodePng(rgb16, 2, 1, PNG_FORMAT_LINEAR_RGB), PF::RGB888, 2, 1, 6, false},
        // Palette and tRNS expand to RGBA.
        {encodePng(indices.data(), 2, 2, PNG_FORMAT_RGBA_COLORMAP, palette, 2), PF::RGBA8888, 2, 2, 16, true},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        Image image;
        ASSERT_TRUE(load(image, cases[i].png));
        EXPECT_EQ(cases[i].format, image.getRenderFormat());
        EXPECT_EQ(cases[i].width, image.getWidth());
        EXPECT_EQ(cases[i].height, image.getHeight());
        EXPECT_EQ(cases[i].length, image.getDataLen());
        EXPECT_EQ(cases[i].premultiplied, image.hasPremultipliedAlpha());
    }

    // These checks pick cases by position, so the first and the last row of the table must stay
    // where they are.
    Image image;
    ASSERT_TRUE(load(image, cases[0].png));
    EXPECT_EQ(grey, bytesOf(image));
    ASSERT_TRUE(load(image, cases[4].png));
    // The red of the transparent palette entry is gone, because premultiplying by alpha 0 clears
    // it.
    EXPECT_EQ((Bytes {0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0}), bytesOf(image));
}

// ---- JPEG --------------------------------------------------------------------------

TEST(ImageTest, JpegGreyAndColour)
{
    const Bytes grey(8 * 8, 77);
    Image image;
    ASSERT_TRUE(load(image, encodeJpeg(grey, 8, 8, 1)));
    EXPECT_EQ(Image::Format::JPG, image.getFileType());
    EXPECT_EQ(PF::I8, image.getRenderFormat());
    // One byte per pixel and no row padding: 8 x 8 = 64.
    EXPECT_EQ(64, image.getDataLen());
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    for (unsigned char v : bytesOf(image))
        EXPECT_NEAR(77, v, 2);

    // Top half red, bottom half blue: the first row read is the top one.
    Bytes rgb;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            rgb.push_back(y < 8 ? 250 : 0);
            rgb.push_back(0);
            rgb.push_back(y < 8 ? 0 : 250);
        }
    ASSERT_TRUE(load(image, encodeJpeg(rgb, 16, 16, 3)));
    EXPECT_EQ(PF::RGB888, image.getRenderFormat());
    EXPECT_EQ(16, image.getWidth());
    EXPECT_EQ(16 * 16 * 3, image.getDataLen());
    // The limits are wide because JPEG blurs strong colour edges; they only need to tell red from
    // blue. The first pixel must be red and the last one blue, which fails if the rows come out
    // upside down.
    EXPECT_GT(image.getData()[0], 200);
    EXPECT_LT(image.getData()[2], 50);
    const unsigned char* last = image.getData() + image.getDataLen() - 3;
    EXPECT_LT(last[0], 50);
    EXPECT_GT(last[2], 200);
}

// ---- TIFF --------------------------------------------------------------------------

TEST(ImageTest, CmykAndYcckJpegsBecomeRgb)
{
    struct Colour
    {
        unsigned char ink[4]; // C, M, Y, K: 255 is full ink
        unsigned char rgb[3];
    };
    // Each channel is (255 - ink) x (255 - K) / 255. In the second row K is 64, so red is 255 x
    // 191 / 255 = 191, green is 127 x 191 / 255 = 95 and blue is 0. Full black gives 0 whatever
    // the other inks are.
    const Colour colours[] = {
        {{255, 0, 0, 0}, {0, 255, 255}},
        {{0, 128, 255, 64}, {191, 95, 0}},
        {{0, 0, 0, 0}, {255, 255, 255}},
        {{30, 60, 90, 255}, {0, 0, 0}},
    };
    struct Encoding
    {
        const char* name;
        J_COLOR_SPACE colorSpace;
        bool adobe; // Adobe files store 255 - ink
    };
    // The marker tells a reader whether ink values are stored inverted, so the same CMYK layout is
    // tried with and without it.
    const Encoding encodings[] = {
        {"adobe cmyk", JCS_CMYK, true},
        {"plain cmyk", JCS_CMYK, false},
        {"adobe ycck", JCS_YCCK, true},
    };
    for (const Encoding& e : encodings)
        for (const Colour& c : colours) {
            SCOPED_TRACE(::testing::Message() << e.name << " ink " << int(c.ink[0]) << "," << int(c.ink[1]) << ","
                                              << int(c.ink[2]) << "," << int(c.ink[3]));
            // With the Adobe marker, ink 64 is stored as 191. The expected RGB is the same for all
            // three encodings.
            unsigned char stored[4];
            for (int i = 0; i < 4; ++i)
                stored[i] = e.adobe ? uint8_t(255 - c.ink[i]) : c.ink[i];
            Image image;
            ASSERT_TRUE(load(image, encodeCmykJpeg(stored, e.colorSpace, e.adobe)));
            EXPECT_EQ(Image::Format::JPG, image.getFileType());
            EXPECT_EQ(PF::RGB888, image.getRenderFormat());
            ASSERT_EQ(16 * 16 * 3, image.getDataLen());
            // Checking the first and the last pixel also shows that the conversion covered the
            // whole picture.
            for (int p : {0, 16 * 16 - 1})
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(c.rgb[i], image.getData()[p * 3 + i], 3) << "pixel " << p << " channel " << i;
        }

    // A damaged CMYK file fails cleanly like any other.
    const unsigned char ink[4] = {10, 20, 30, 40};
    const Bytes cmyk = encodeCmykJpeg(ink, JCS_CMYK, true);
    // Every cut gets a new image, so emptiness afterwards can't come from an earlier attempt.
    for (size_t cut : cutPoints(cmyk.size())) {
        SCOPED_TRACE(cut);
        Image image;
        EXPECT_FALSE(load(image, truncated(cmyk, cut)));
        expectEmpty(image);
    }
}

TEST(ImageTest, TiffDeliversPremultipliedRgbaTopRowFirst)
{
    const Bytes rgba = {200, 100, 50, 128, 1, 2, 3, 255, 9, 9, 9, 255, 40, 50, 60, 255};
    Image image;
    ASSERT_TRUE(load(image, encodeTiff(rgba, 2, 2, 4)));
    EXPECT_EQ(Image::Format::TIFF, image.getFileType());
    EXPECT_EQ(PF::RGBA8888, image.getRenderFormat());
    EXPECT_EQ(16, image.getDataLen());
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    const Bytes got = bytesOf(image);
    const Bytes expected = {100, 50, 25, 128, 1, 2, 3, 255, 9, 9, 9, 255, 40, 50, 60, 255};
    // A difference of one is allowed, which leaves room for another way of rounding when colours
    // are multiplied by alpha.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], got[i], 1) << i;

    // A file without alpha still comes out as RGBA, with 255 filled in, so the two pixels take 8
    // bytes and their colours stay exact. Loading into the same image also shows that the earlier
    // picture is replaced.
    const Bytes rgb = {10, 20, 30, 40, 50, 60};
    ASSERT_TRUE(load(image, encodeTiff(rgb, 1, 2, 3, COMPRESSION_LZW)));
    EXPECT_EQ((Bytes {10, 20, 30, 255, 40, 50, 60, 255}), bytesOf(image));
}

// ---- WebP --------------------------------------------------------------------------

TEST(ImageTest, WebpDecodesStraightRgba)
{
    // The fourth pixel is opaque and the third, 9 8 7 at alpha 6, has colours above its alpha.
    // Premultiplied data could not hold such a pixel, so it shows the colours are delivered as
    // stored.
    const Bytes rgba = {200, 100, 50, 128, 1, 2, 3, 255, 9, 8, 7, 6, 40, 50, 60, 255, 0, 0, 0, 0, 5, 5, 5, 5};
    Image image;
    ASSERT_TRUE(load(image, encodeWebp(rgba, 3, 2)));
    EXPECT_EQ(Image::Format::WEBP, image.getFileType());
    EXPECT_EQ(PF::RGBA8888, image.getRenderFormat());
    EXPECT_EQ(3, image.getWidth());
    EXPECT_EQ(2, image.getHeight());
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    // Lossless keeps the visible pixels exactly (fully transparent ones may
    // lose their colour).
    const Bytes got = bytesOf(image);
    ASSERT_EQ(rgba.size(), got.size());
    for (size_t p = 0; p < 6; ++p) {
        if (rgba[p * 4 + 3] == 0)
            continue;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(rgba[p * 4 + c], got[p * 4 + c]) << p;
    }
}

// ---- TGA ---------------------------------------------------------------------------

TEST(ImageTest, TgaTopDownIsFlippedAndSwapped)
{
    // Stored top row first (descriptor bit 0x20), BGR.
    Bytes tga = tgaHeader(2, 2, 2, 24, 0x20);
    // In the file each pixel is blue, green, red. The first stored pixel, 1 2 3, is therefore
    // expected as 3 2 1 and, being in the top row, in the second half of the delivered bytes.
    append(tga, {1, 2, 3, 4, 5, 6, /* bottom row: */ 7, 8, 9, 10, 11, 12});
    Image image;
    ASSERT_TRUE(load(image, tga));
    EXPECT_EQ(Image::Format::TGA, image.getFileType());
    EXPECT_EQ(PF::RGB888, image.getRenderFormat());
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    EXPECT_EQ(12, image.getDataLen());
    // Delivered bottom row first, RGB.
    EXPECT_EQ((Bytes {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}), bytesOf(image));

    // Without the bit the rows stay as stored.
    tga[17] = 0;
    // With the bit cleared the file counts as bottom row first already, so only the channel order
    // changes.
    ASSERT_TRUE(load(image, tga));
    EXPECT_EQ((Bytes {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}), bytesOf(image));
}

TEST(ImageTest, TgaTypesAndDepths)
{
    struct Case
    {
        int type;
        int depth;
        bool ok;
        PF format;
    };
    // Type 2 is true colour, 3 is grey, 1 is indexed, and 9 and 11 are the run-length forms of
    // indexed and grey. A refused file must also leave the render format at NONE.
    const Case cases[] = {
        {2, 32, true, PF::RGBA8888},
        {2, 24, true, PF::RGB888},
        {2, 16, true, PF::RGB5A1},
        {2, 8, false, PF::NONE},
        {3, 8, true, PF::I8},
        {3, 16, false, PF::NONE},
        {1, 8, false, PF::NONE},
        {9, 8, false, PF::NONE},
        {11, 8, false, PF::NONE},
        {2, 15, false, PF::NONE},
        {2, 0, false, PF::NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " depth " << c.depth);
        Bytes tga = tgaHeader(c.type, 2, 1, c.depth, 0);
        // Eight bytes cover two pixels at the deepest format, 32 bits. Shallower cases have bytes
        // left over, which the loader must accept.
        append(tga, noise(2 * 4, 3));
        Image image;
        EXPECT_EQ(c.ok, load(image, tga));
        EXPECT_EQ(c.format, image.getRenderFormat());
        // The delivered data keeps the file's depth: two pixels at 16 bits give 4 bytes.
        if (c.ok)
            EXPECT_EQ(2 * c.depth / 8, image.getDataLen());
        else
            expectEmpty(image);
    }

    // The loader's own status codes.
    struct StatusCase
    {
        Bytes bytes;
        int status;
    };
    Bytes indexed = tgaHeader(1, 1, 1, 8, 0);
    indexed.push_back(0);
    // A 4 x 4 picture at 32 bits needs 64 bytes, so 63 is exactly one too few.
    Bytes shortData = tgaHeader(2, 4, 4, 32, 0);
    append(shortData, noise(63, 1));
    // The first entry is one byte short of the 18-byte header. The last two have no pixel data at
    // all: one claims 65535 x 4 bytes, the other has a width of zero.
    const StatusCase statuses[] = {
        {Bytes(17, 0), kite::TGA_ERROR_MEMORY},
        {indexed, kite::TGA_ERROR_INDEXED_COLOR},
        {tgaHeader(32, 1, 1, 8, 0), kite::TGA_ERROR_COMPRESSED_FILE},
        {shortData, kite::TGA_ERROR_READING_FILE},
        {tgaHeader(2, 0xFFFF, 1, 32, 0), kite::TGA_ERROR_READING_FILE},
        {tgaHeader(2, 0, 1, 32, 0), kite::TGA_ERROR_READING_FILE},
    };
    // A refused file still yields an object that carries the status but no pixels, and it has to
    // be destroyed too. Only a null buffer gives a null result, as checked after the loop.
    for (const StatusCase& s : statuses) {
        kite::sImageTGA* info = kite::tgaLoadBuffer(s.bytes.data(), long(s.bytes.size()));
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(s.status, info->status);
        EXPECT_EQ(nullptr, info->imageData);
        kite::tgaDestroy(info);
    }
    EXPECT_EQ(nullptr, kite::tgaLoadBuffer(nullptr, 10));
    // Destroying null must be allowed, so callers can pass on whatever the loader returned.
    kite::tgaDestroy(nullptr);
}

TEST(ImageTest, TgaRunLengthPackets)
{
    // 4 x 1, 24-bit: a run of three copies of one pixel, then one literal.
    Bytes tga = tgaHeader(10, 4, 1, 24, 0);
    // The high bit of a packet byte marks a run, and the low seven bits hold the count minus one.
    // So 0x82 repeats the next pixel three times, and 0x00 is one literal pixel.
    append(tga, {0x82, 1, 2, 3, 0x00, 4, 5, 6});
    Image image;
    ASSERT_TRUE(load(image, tga));
    EXPECT_EQ(PF::RGB888, image.getRenderFormat());
    EXPECT_EQ((Bytes {3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4}), bytesOf(image));

    // Runs longer than the image are cut at its end.
    Bytes longRun = tgaHeader(10, 2, 1, 32, 0);
    // 0xFF asks for 128 copies, but only two pixels fit.
    append(longRun, {0xFF, 1, 2, 3, 4});
    ASSERT_TRUE(load(image, longRun));
    EXPECT_EQ((Bytes {3, 2, 1, 4, 3, 2, 1, 4}), bytesOf(image));

    // A file that ends early is kept; the pixels not reached are zero.
    Bytes early = tgaHeader(10, 3, 1, 24, 0);
    // 0x02 announces three literal pixels, yet only five of their nine bytes follow. The first
    // pixel is complete; the second has two of its three bytes and so stays zero as a whole.
    append(early, {0x02, 1, 2, 3, 4, 5});
    ASSERT_TRUE(load(image, early));
    EXPECT_EQ((Bytes {3, 2, 1, 0, 0, 0, 0, 0, 0}), bytesOf(image));
}

TEST(ImageTest, TgaDataThatCannotReachItsSizeIsRefusedBeforeAllocating)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        int status;
    };
    // Descriptor 0x20 marks all these files as top row first, so accepted ones also go through the
    // row flip.
    auto rle = [](int width, int height, int depth, const Bytes& body) {
        Bytes tga = tgaHeader(10, width, height, depth, 0x20);
        append(tga, body);
        return tga;
    };
    Bytes raw = tgaHeader(2, 4, 4, 32, 0);
    append(raw, noise(64, 2));
    // A packet can cover at most 128 pixels, so the data length limits how large a picture it
    // could fill. At 8 bits a run takes two bytes, so four bytes reach 256 pixels and a claim of
    // 257 must fail. Uncompressed data has to be there in full.
    const Case cases[] = {
        // A bare header claiming about 256 MB, stored top-down (so it would be
        // flipped too).
        {"rle header only, 8192 x 8191", rle(8192, 8191, 32, {}), kite::TGA_ERROR_READING_FILE},
        {"rle one packet, 8192 x 8191", rle(8192, 8191, 32, {0xFF, 1, 2, 3, 4}), kite::TGA_ERROR_READING_FILE},
        // One run packet of five bytes covers at most 128 pixels.
        {"rle 128 from one packet", rle(128, 1, 32, {0xFF, 1, 2, 3, 4}), kite::TGA_OK},
        {"rle 129 from one packet", rle(129, 1, 32, {0xFF, 1, 2, 3, 4}), kite::TGA_ERROR_READING_FILE},
        {"rle 8-bit 256 from two", rle(16, 16, 8, {0xFF, 7, 0xFF, 9}), kite::TGA_OK},
        {"rle 8-bit 257 from two", rle(257, 1, 8, {0xFF, 7, 0xFF, 9}), kite::TGA_ERROR_READING_FILE},
        {"uncompressed whole", raw, kite::TGA_OK},
        {"uncompressed one byte short", truncated(raw, raw.size() - 1), kite::TGA_ERROR_READING_FILE},
        {"uncompressed header only, 8192 x 8191", tgaHeader(2, 8192, 8191, 32, 0), kite::TGA_ERROR_READING_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loader is called directly because Image reports only success or failure, while the
        // exact status is what matters here.
        kite::sImageTGA* info = kite::tgaLoadBuffer(c.bytes.data(), long(c.bytes.size()));
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(c.status, info->status);
        EXPECT_EQ(c.status == kite::TGA_OK, info->imageData != nullptr);
        kite::tgaDestroy(info);
    }

    // The pixels one run covers are all written, bottom row first.
    Image image;
    // 0x83 is a run of four copies, which crosses from the first row into the second.
    ASSERT_TRUE(load(image, rle(2, 2, 32, {0x83, 1, 2, 3, 4})));
    EXPECT_EQ((Bytes {3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4}), bytesOf(image));
}

// ---- Wrappers and raw data ---------------------------------------------------------------

TEST(ImageTest, CompressedWrappersDecodeLikeTheirContents)
{
    const Bytes pixels = {200, 100, 50, 128, 10, 20, 30, 255};
    const Bytes png = encodePng(pixels.data(), 2, 1, PNG_FORMAT_RGBA);
    // The bare PNG is the reference: a wrapped copy must report the type of its contents and give
    // the same pixels.
    Image plain;
    ASSERT_TRUE(load(plain, png));

    for (const Bytes& wrapped : {gzip(png), ktz(png)}) {
        Image image;
        ASSERT_TRUE(load(image, wrapped));
        EXPECT_EQ(Image::Format::PNG, image.getFileType());
        EXPECT_EQ(bytesOf(plain), bytesOf(image));
    }

    // A damaged wrapper is refused.
    Bytes badGzip = gzip(png);
    // Half a gzip stream can't be unpacked completely. The bad ktz has a single flipped bit, and
    // the last case is just the two gzip magic bytes with nothing after them.
    badGzip.resize(badGzip.size() / 2);
    Bytes badKtz = ktz(png);
    badKtz[13] ^= 0x40;
    for (const Bytes& bad : {badGzip, badKtz, Bytes {0x1F, 0x8B}}) {
        Image image;
        EXPECT_FALSE(load(image, bad));
        expectEmpty(image);
    }
}

TEST(ImageTest, RawDataAndPremultiplication)
{
    Image image;
    // Sixteen bytes make up the 2 x 2 picture; the trailing 77 must not show up in the copy.
    const Bytes rgba = {200, 100, 50, 128, 1, 2, 3, 255, 9, 9, 9, 0, 255, 255, 255, 255, 77};
    // A zero or negative side is refused although the data and its length are valid.
    EXPECT_FALSE(image.initWithRawData(rgba.data(), 16, 0, 2, 8, false));
    EXPECT_FALSE(image.initWithRawData(rgba.data(), 16, 2, -1, 8, false));
    expectEmpty(image);

    // The length is not consulted: width × height × 4 bytes are copied.
    ASSERT_TRUE(image.initWithRawData(rgba.data(), 1, 2, 2, 8, false));
    EXPECT_EQ(PF::RGBA8888, image.getRenderFormat());
    EXPECT_EQ(16, image.getDataLen());
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    EXPECT_EQ(Image::Format::UNKNOWN, image.getFileType());
    EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + 16), bytesOf(image));

    // Converts the stored pixels in place and sets the flag. The colour of the third pixel
    // disappears because its alpha is 0.
    image.premultipliedAlpha();
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ((Bytes {100, 50, 25, 128, 1, 2, 3, 255, 0, 0, 0, 0, 255, 255, 255, 255}), bytesOf(image));

    // The last argument only states what the given pixels already are; here it sets the flag
    // directly. The image still holds the earlier picture, so this also covers loading over old
    // data.
    ASSERT_TRUE(image.initWithRawData(rgba.data(), 16, 1, 1, 8, true));
    EXPECT_TRUE(image.hasPremultipliedAlpha());
}

// ---- Bad input ---------------------------------------------------------------------

TEST(ImageTest, TruncatedFilesAreRefused)
{
    const Bytes rgba = rgbaPixels(8, 8, 7);
    // JPEG has no alpha, so its fixture gets the same pixels with every fourth byte left out.
    Bytes rgb;
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
    Bytes tga = tgaHeader(2, 8, 8, 32, 0);
    append(tga, rgba);

    struct Fixture
    {
        const char* name;
        Bytes bytes;
    };
    const Fixture fixtures[] = {
        {"png", encodePng(rgba.data(), 8, 8, PNG_FORMAT_RGBA)},
        {"jpeg", encodeJpeg(rgb, 8, 8, 3)},
        {"tiff", encodeTiff(rgba, 8, 8, 4)},
        {"webp", encodeWebp(rgba, 8, 8)},
        {"tga", tga},
        {"gzip png", gzip(encodePng(rgba.data(), 8, 8, PNG_FORMAT_RGBA))},
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        // Loading the whole file first proves the fixture is valid, so the refusals below come
        // from the cut alone.
        Image whole;
        ASSERT_TRUE(load(whole, f.bytes));
        for (size_t cut : cutPoints(f.bytes.size())) {
            SCOPED_TRACE(cut);
            Image image;
            EXPECT_FALSE(load(image, truncated(f.bytes, cut)));
            expectEmpty(image);
        }
    }
}

TEST(ImageTest, HeadersThatLieAreRefused)
{
    const Bytes rgba = rgbaPixels(4, 4, 11);
    Bytes rgb;
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);

    // A label and the damaged file; the label is shown when a case fails.
    std::vector<std::pair<std::string, Bytes>> cases;

    // PNG: IHDR sizes (CRC kept valid so only the claim is wrong), and a
    // damaged pixel chunk.
    const Bytes png = encodePng(rgba.data(), 4, 4, PNG_FORMAT_RGBA);
    // IHDR starts at offset 8, after the signature, and its data at 16: width first, then height
    // at 20. The sizes are zero, one far beyond the pixel data, and the largest the PNG format
    // permits.
    for (uint32_t size : {0u, 100000u, 0x7FFFFFFFu}) {
        Bytes lie = png;
        imagePutBE32(lie, 16, size);
        imagePutBE32(lie, 20, size);
        fixPngChunkCrc(lie, 8);
        cases.push_back({"png size " + std::to_string(size), lie});
    }
    Bytes badCrc = png;
    // The file ends with the 12-byte IEND chunk, and before it comes the pixel chunk's 4-byte CRC.
    // Twenty bytes from the end is therefore inside the pixel data, which then no longer matches
    // its CRC.
    badCrc[png.size() - 20] ^= 0xFF;
    cases.push_back({"png crc", badCrc});

    // JPEG: the frame header's height and width.
    const Bytes jpeg = encodeJpeg(rgb, 4, 4, 3);
    // 0xC0 is the baseline frame header. After the two marker bytes come a two-byte length and one
    // byte of precision, which puts the height at offset 5 and the width at 7.
    const size_t sof = findJpegMarker(jpeg, 0xC0);
    ASSERT_LT(sof, jpeg.size());
    for (uint32_t size : {0u, 65000u}) {
        Bytes lie = jpeg;
        putBE16(lie, sof + 5, size);
        putBE16(lie, sof + 7, size);
        cases.push_back({"jpeg size " + std::to_string(size), lie});
    }

    // TIFF: width and height tags far beyond the strip's bytes.
    const Bytes tiff = encodeTiff(rgba, 4, 4, 4);
    const size_t widthAt = tiffTagValueOffset(tiff, TIFFTAG_IMAGEWIDTH);
    const size_t heightAt = tiffTagValueOffset(tiff, TIFFTAG_IMAGELENGTH);
    // Zero means the tag was not found; going on would overwrite the file header instead of the
    // size.
    ASSERT_NE(0u, widthAt);
    ASSERT_NE(0u, heightAt);
    for (uint32_t size : {0u, 64u, 60000u}) {
        Bytes lie = tiff;
        // All four value bytes are written. Low bytes come first, so the number reads the same
        // whether the entry is 16 or 32 bits wide, as long as it is below 65536. At 64 x 64 the
        // file would need 16384 bytes but holds 64.
        putLE32(lie, widthAt, size);
        putLE32(lie, heightAt, size);
        cases.push_back({"tiff size " + std::to_string(size), lie});
    }

    // WebP: the RIFF chunk claims more than is there.
    Bytes webp = encodeWebp(rgba, 4, 4);
    // The RIFF size is the four bytes right after the "RIFF" tag.
    putLE32(webp, 4, 0x7FFFFFF0);
    cases.push_back({"webp riff size", webp});

    // TGA: a size the data does not hold.
    Bytes tga = tgaHeader(2, 300, 300, 32, 0);
    // 300 x 300 pixels at 32 bits need 360000 bytes; only 64 follow the header.
    append(tga, rgba);
    cases.push_back({"tga size", tga});
    Bytes tgaHuge = tgaHeader(10, 0x7FFF, 0x7FFF, 32, 0);
    cases.push_back({"tga rle huge", tgaHuge});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Image image;
        EXPECT_FALSE(load(image, c.second));
        expectEmpty(image);
    }
}

TEST(ImageTest, FailedDecodeEmptiesAnImageThatHeldPixels)
{
    const Bytes rgba = rgbaPixels(4, 4, 5);
    const Bytes png = encodePng(rgba.data(), 4, 4, PNG_FORMAT_RGBA);
    Image image;
    ASSERT_TRUE(load(image, png));
    // The image must not keep the old picture after a failed load, and its premultiplied flag goes
    // back to the value a new image has.
    EXPECT_FALSE(load(image, truncated(png, png.size() / 2)));
    expectEmpty(image);
    EXPECT_TRUE(image.hasPremultipliedAlpha());
}

// ---- Files and saving ----------------------------------------------------------------

TEST(ImageTest, LoadsFromFilesByPath)
{
    // The single pixel is opaque, so premultiplying leaves it alone and the bytes can be compared
    // exactly.
    const Bytes rgba = {1, 2, 3, 255};
    const std::string path = tempPath("load.png");
    writeFile(path, encodePng(rgba.data(), 1, 1, PNG_FORMAT_RGBA));

    Image image;
    ASSERT_TRUE(image.initWithImageFile(path));
    EXPECT_EQ(path, image.getFilePath());
    EXPECT_EQ(rgba, bytesOf(image));

    Image threaded;
    ASSERT_TRUE(threaded.initWithImageFileThreadSafe(path));
    EXPECT_EQ(path, threaded.getFilePath());
    EXPECT_EQ(rgba, bytesOf(threaded));
    remove(path.c_str());

    // The file has just been removed, so both ways of loading now meet a path that does not exist.
    Image missing;
    EXPECT_FALSE(missing.initWithImageFile(path));
    EXPECT_FALSE(missing.initWithImageFileThreadSafe(path));
    expectEmpty(missing);
}

TEST(ImageTest, SavesPngAndJpeg)
{
    Image image;
    const Bytes pixels = {200, 100, 50, 128, 10, 20, 30, 255, 90, 80, 70, 0, 255, 128, 0, 255};
    ASSERT_TRUE(load(image, encodePng(pixels.data(), 2, 2, PNG_FORMAT_RGBA)));

    // Upper-case extension, alpha kept: a 32-bit PNG with straight colours
    // that loads back as the same premultiplied pixels.
    const std::string pngPath = tempPath("SAVE.PNG");
    ASSERT_TRUE(image.saveToFile(pngPath, false));
    // Read with libpng and not with the engine, so that a mistake shared by the engine's writer
    // and reader can't hide itself.
    const DecodedPng written = readPngFile(pngPath);
    EXPECT_TRUE(written.fileFormat & PNG_FORMAT_FLAG_ALPHA);
    EXPECT_TRUE(written.fileFormat & PNG_FORMAT_FLAG_COLOR);
    ASSERT_EQ(16u, written.rgba.size());
    // The stored 100 at alpha 128 is divided back to 100 x 255 / 128 = 199.2. The rounding already
    // done when loading can't be undone, hence the tolerance of two.
    EXPECT_NEAR(200, written.rgba[0], 2);
    EXPECT_NEAR(100, written.rgba[1], 2);
    EXPECT_NEAR(50, written.rgba[2], 2);
    EXPECT_EQ(128, written.rgba[3]);
    Image reloaded;
    ASSERT_TRUE(reloaded.initWithImageFile(pngPath));
    // Although the file's straight colours are slightly off, multiplying them by alpha again must
    // give exactly the pixels in memory.
    EXPECT_EQ(bytesOf(image), bytesOf(reloaded));

    // isToRGB drops the alpha bytes.
    ASSERT_TRUE(image.saveToFile(pngPath, true));
    EXPECT_FALSE(readPngFile(pngPath).fileFormat & PNG_FORMAT_FLAG_ALPHA);
    ASSERT_TRUE(reloaded.initWithImageFile(pngPath));
    EXPECT_EQ(PF::RGB888, reloaded.getRenderFormat());
    // The colours are written as they are in memory, still multiplied by alpha: 200 stays 100, and
    // the clear pixel turns into opaque black.
    EXPECT_EQ((Bytes {100, 50, 25, 10, 20, 30, 0, 0, 0, 255, 128, 0}), bytesOf(reloaded));
    remove(pngPath.c_str());

    // A .jpg name is a JPEG of three components.
    const std::string jpgPath = tempPath("save.jpg");
    ASSERT_TRUE(image.saveToFile(jpgPath, false));
    const Bytes jpeg = imageReadFile(jpgPath);
    ASSERT_GE(jpeg.size(), 2u);
    EXPECT_EQ(0xFF, jpeg[0]);
    EXPECT_EQ(0xD8, jpeg[1]);
    EXPECT_EQ(3, jpegComponents(jpeg));
    remove(jpgPath.c_str());
}

TEST(ImageTest, SaveFormatFollowsTheNameEnding)
{
    struct Case
    {
        std::string name;
        Image::Format format;
    };
    // Only an ending of .jpg or .jpeg, in any letter case, selects JPEG. A dot in a folder name
    // does not count, nor does "jpg" without a dot. Other names fall back to PNG, and only an
    // empty one has no format.
    const Case cases[] = {
        {"a.png", Image::Format::PNG},
        {"a.PNG", Image::Format::PNG},
        {"no-extension", Image::Format::PNG},
        {"shot.bmp", Image::Format::PNG},
        {"a.jpg", Image::Format::JPG},
        {"a.JPG", Image::Format::JPG},
        {"a.jpeg", Image::Format::JPG},
        {"a.JpEg", Image::Format::JPG},
        {"a.png.jpg", Image::Format::JPG},
        {"a.jpg.png", Image::Format::PNG},
        {"photo.jpg/inside", Image::Format::PNG},
        {"a.jpgx", Image::Format::PNG},
        {".jpg", Image::Format::JPG},
        {"jpg", Image::Format::PNG},
        {"", Image::Format::UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.format, Image::formatForSavePath(c.name)) << '"' << c.name << '"';

    // What is written is what the rule says.
    Image image;
    const Bytes pixels = rgbaPixels(2, 2, 4);
    ASSERT_TRUE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()), 2, 2, 8, false));
    for (const char* name : {"no-extension", "shot.bmp", "upper.JPEG"}) {
        SCOPED_TRACE(name);
        const std::string path = tempPath(name);
        ASSERT_TRUE(image.saveToFile(path, false));
        Image reloaded;
        ASSERT_TRUE(reloaded.initWithImageFile(path));
        // The type found on loading comes from the file's contents, so this compares the bytes
        // written with what the name promised.
        EXPECT_EQ(Image::formatForSavePath(name), reloaded.getFileType());
        remove(path.c_str());
    }
    EXPECT_FALSE(image.saveToFile("", false));
}

TEST(ImageTest, JpegRoundTrip)
{
    Bytes rgb;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Smooth gradients: the encoder's chroma subsampling keeps them.
            rgb.push_back(uint8_t(40 + x * 10));
            // Green is constant while red rises from 40 to 190 across and blue falls from 200 to
            // 80 downwards, so there are no hard edges and nothing is clipped at 0 or 255.
            rgb.push_back(120);
            rgb.push_back(uint8_t(200 - y * 8));
        }
    // The reference is the already decoded JPEG, so the difference measured below comes from one
    // more save and load, not from the first encoding.
    Image source;
    ASSERT_TRUE(load(source, encodeJpeg(rgb, 16, 16, 3)));
    const std::string path = tempPath("round.jpeg");
    ASSERT_TRUE(source.saveToFile(path, true));
    Image reloaded;
    ASSERT_TRUE(reloaded.initWithImageFile(path));
    remove(path.c_str());
    EXPECT_EQ(PF::RGB888, reloaded.getRenderFormat());
    ASSERT_EQ(source.getDataLen(), reloaded.getDataLen());
    for (ssize_t i = 0; i < source.getDataLen(); ++i)
        ASSERT_NEAR(source.getData()[i], reloaded.getData()[i], 6) << i;
}

TEST(ImageTest, FailedSaveReportsFailureAndKeepsTheOldFile)
{
    // The test gets a folder of its own, so that any partial or temporary file left by a failed
    // save shows up in the listing at the end.
    const std::string dir = tempPath("savedir");
    ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
    const std::string path = dir + "/old.png";
    const Bytes old = {'o', 'l', 'd'};
    writeFile(path, old);

    // Formats the writers do not take, and an empty image.
    Image grey;
    // This loads as I8, which saveToFile must refuse before it touches the existing file.
    const Bytes greyPixels = {1, 2, 3, 4};
    ASSERT_TRUE(load(grey, encodePng(greyPixels.data(), 2, 2, PNG_FORMAT_GRAY)));
    EXPECT_FALSE(grey.saveToFile(path, true));
    Image empty;
    EXPECT_FALSE(empty.saveToFile(path, true));

    // The write itself fails (the file-size limit stops it half way).
    Image big;
    // 64 x 64 noise pixels are 16384 bytes that barely compress, so the output is far larger than
    // the limit of 256 bytes set below.
    const Bytes pixels = rgbaPixels(64, 64, 9);
    ASSERT_TRUE(big.initWithRawData(pixels.data(), ssize_t(pixels.size()), 64, 64, 8, false));
    rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignoring it makes
    // the write return an error, and that error is what saveToFile has to report.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary process is
    // still permitted to raise the soft one again.
    small.rlim_cur = 256;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    // Results are kept in variables and checked only after the limit is restored, because the
    // limit applies to every file the process writes, including a test log.
    const bool pngSaved = big.saveToFile(path, false);
    // The ending .jpg sends this one through the JPEG writer, so both writers meet the limit.
    const bool jpgSaved = big.saveToFile(dir + "/old.png.jpg", false);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(pngSaved);
    EXPECT_FALSE(jpgSaved);

    // A path that names a folder.
    EXPECT_FALSE(big.saveToFile(dir, false));
    // A folder that does not exist.
    EXPECT_FALSE(big.saveToFile(dir + "/missing/x.png", false));

    // The old file is whole and nothing else was left behind.
    EXPECT_EQ(old, imageReadFile(path));
    // The order in which entries are read is not fixed, so the list is sorted before the
    // comparison.
    std::vector<std::string> names = listDir(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string> {".", "..", "old.png"}), names);

    // A save that works replaces it.
    ASSERT_TRUE(big.saveToFile(path, false));
    // A width of 64 can only come from the new picture, since the old three-byte file was not an
    // image.
    Image reloaded;
    ASSERT_TRUE(reloaded.initWithImageFile(path));
    EXPECT_EQ(64, reloaded.getWidth());
    remove(path.c_str());
    // rmdir works only on an empty folder, so the file has to go first.
    rmdir(dir.c_str());
}
