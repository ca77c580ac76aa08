/*
 * Turns image files held in memory into pixel buffers for textures, and writes RGB and RGBA pixels
 * back as PNG or JPEG files. Loading runs from a file or buffer through initWithImageData, which
 * drops the old image, unwraps a compressed container, detects the format and hands the bytes to
 * that format's reader. The PNG and JPEG libraries report errors by longjmp, so their work sits in
 * plain functions that return results through structs, and the Image methods then take over the
 * buffers. Saving checks the pixels first, encodes into memory and replaces the target file in one
 * step. Pixel buffers come from malloc, because resetData releases them with free.
 */
#include "kite/platform/Image.h"

#include "kite/base/Data.h"
#include "kite/base/Log.h"
#include "kite/base/ZipUtils.h"
#include "kite/platform/AtomicFile.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/ImageInternal.h"
#include "kite/platform/ImageTGA.h"
#include "kite/platform/ktETC1Decoder.h"

#include <sys/types.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

namespace kite {

namespace imageutil {

// Logs the message and returns false, so a caller can report and leave in one statement: return
// fail(...). Text beyond 511 characters is cut.
bool fail(const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    log("Image: %s", message);
    return false;
}

} // namespace imageutil

using imageutil::fail;
using imageutil::mul;

namespace {

typedef PixelFormat PF;

// Set once at start-up by the Director; read by loader threads.
std::atomic<bool> s_PVRHaveAlphaPremultiplied {false};

// Bytes of a decoded width × height image of the given bytes per pixel, or
// -1 when that exceeds Image::MAX_DECODED_LENGTH.
int64_t decodedLength(uint64_t width, uint64_t height, uint64_t bytesPerPixel)
{
    // A zero width or height gives 0 and not -1, which is why the callers refuse any total that is
    // not above zero.
    uint64_t pixels = 0;
    uint64_t bytes = 0;
    if (!mul(width, height, &pixels) || !mul(pixels, bytesPerPixel, &bytes) || bytes > uint64_t(Image::MAX_DECODED_LENGTH))
        return -1;
    return static_cast<int64_t>(bytes);
}

// The in-memory read cursor of the PNG and TIFF readers.
struct ReadCursor
{
    // The bytes are borrowed and must outlive the decode. offset stays between 0 and size, so size
    // - offset is what is left and cannot be negative.
    const unsigned char* data;
    int64_t size;
    int64_t offset;
};

// ---- PNG -------------------------------------------------------------------

struct PngErrorState
{
    // The text is copied into this fixed buffer because it has to outlast the jump out of libpng;
    // a longer message is cut.
    char message[256];
};

// libpng does not allow an error handler to return. This one saves the message and jumps to the
// setjmp point in decodePng or encodePng, where the cleanup is done.
void pngError(png_structp png, png_const_charp message)
{
    PngErrorState* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    snprintf(state->message, sizeof(state->message), "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp)
{
    // Ancillary-chunk complaints do not stop a decode.
}

void pngReadCallback(png_structp png, png_bytep out, png_size_t length)
{
    // The request is met in full or not at all. When too few bytes are left, png_error jumps out
    // of the decode, so a truncated file fails here instead of being read past its end.
    ReadCursor* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    if (uint64_t(length) <= uint64_t(cursor->size - cursor->offset)) {
        memcpy(out, cursor->data + cursor->offset, length);
        cursor->offset += static_cast<int64_t>(length);
    } else {
        png_error(png, "pngReaderCallback failed");
    }
}

// After a success `data` belongs to the caller, who must free it, and `rows` is already released.
// After a failure both are null. The buffers are held here and not in locals so that the code
// after the jump sees their current values.
struct PngDecodeResult
{
    unsigned char* data = nullptr;
    png_bytep* rows = nullptr;
    int64_t dataLen = 0;
    int width = 0;
    int height = 0;
    int colorType = 0;
    PngErrorState error {};
};

// Kept free of objects with destructors: libpng leaves it by longjmp. What
// the jump must see is reached through `out`.
bool decodePng(const unsigned char* data, ssize_t dataLen, PngDecodeResult* out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out->error, pngError, pngWarning);
    if (png == nullptr)
        return fail("PNG: cannot create the read structure");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return fail("PNG: cannot create the info structure");
    }
    ReadCursor cursor = {data, dataLen, 0};

    // Any libpng error from here on, including those decodePng raises itself, continues in this
    // branch. The buffers may not be allocated yet, which is fine since free accepts null.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        free(out->rows);
        out->rows = nullptr;
        free(out->data);
        out->data = nullptr;
        return fail("PNG: %s", out->error.message);
    }

    png_set_read_fn(png, &cursor, pngReadCallback);
    png_read_info(png, info);

    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    // These conversions bring the many PNG layouts down to four with 8 bits per channel: gray,
    // gray with alpha, RGB and RGBA. A palette image becomes RGB, or RGBA when it has a
    // transparency chunk, and 16-bit channels lose their low byte.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    png_set_interlace_handling(png);
    // Makes libpng work out the layout after the conversions, so row size and colour type have to
    // be read below this call. An 8-bit palette image 100 pixels wide has rows of 100 bytes before
    // it, and 400 after it when transparency was added.
    png_read_update_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    out->colorType = png_get_color_type(png, info);
    // rowBytes already includes the channels, so the row length goes in as the width with one byte
    // per unit. The check comes before any allocation and uses png_error to share the cleanup
    // above.
    const int64_t total = decodedLength(rowBytes, height, 1);
    if (total <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        png_error(png, "image too large");

    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->dataLen = total;
    out->data = static_cast<unsigned char*>(malloc(static_cast<size_t>(total)));
    out->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    if (out->data == nullptr || out->rows == nullptr)
        png_error(png, "out of memory");
    // The rows lie one after another in a single block without padding, which is the layout the
    // rest of the class expects.
    for (png_uint_32 y = 0; y < height; ++y)
        out->rows[y] = out->data + size_t(y) * rowBytes;

    png_read_image(png, out->rows);
    // Reads up to the end chunk, so a file cut after its pixel data is
    // refused too.
    png_read_end(png, nullptr);

    png_destroy_read_struct(&png, &info, nullptr);
    free(out->rows);
    out->rows = nullptr;
    return true;
}

// Growable buffer the PNG writer fills.
struct MemoryWriter
{
    // The bytes belong to the caller of encodePng, who frees them even when encoding failed
    // halfway.
    unsigned char* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};

void pngWriteCallback(png_structp png, png_bytep bytes, png_size_t length)
{
    MemoryWriter* writer = static_cast<MemoryWriter*>(png_get_io_ptr(png));
    if (writer->capacity - writer->size < length) {
        // Capacity starts at 4096 and doubles until the new bytes fit. With 4000 bytes held and
        // 10000 coming, 8192 leaves 4192, which is too little, so the buffer grows to 16384.
        size_t capacity = writer->capacity ? writer->capacity : 4096;
        while (capacity - writer->size < length)
            capacity *= 2;
        // The result goes into a separate pointer because a failed realloc leaves the old block
        // alive. writer->data then still names it, and saveImageToPNG can free it.
        unsigned char* grown = static_cast<unsigned char*>(realloc(writer->data, capacity));
        if (grown == nullptr)
            png_error(png, "out of memory");
        writer->data = grown;
        writer->capacity = capacity;
    }
    memcpy(writer->data + writer->size, bytes, length);
    writer->size += length;
}

// Nothing to flush, since the output stays in memory; passing a callback keeps libpng from using
// its default one for files.
void pngFlushCallback(png_structp) {}

bool encodePng(const unsigned char* pixels, int width, int height, bool withAlpha, MemoryWriter* out,
               PngErrorState* error)
{
    // Rows are expected without padding, 4 bytes per pixel with alpha and 3 without. Output goes
    // to `out` through pngWriteCallback, and a failed allocation there jumps back to the setjmp
    // point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, pngError, pngWarning);
    if (png == nullptr)
        return fail("PNG: cannot create the write structure");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return fail("PNG: cannot create the info structure");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return fail("PNG: encoding failed: %s", error->message);
    }
    png_set_write_fn(png, out, pngWriteCallback, pngFlushCallback);
    png_set_IHDR(png, info, width, height, 8, withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = size_t(width) * (withAlpha ? 4 : 3);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels + size_t(y) * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- JPEG ------------------------------------------------------------------

struct JpegErrorManager
{
    // Has to stay the first member: the library holds a pointer to it, and jpegErrorExit casts
    // that pointer back to the whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The library's default exit routine ends the process; this one jumps back
// to the decoder with the message.
void jpegErrorExit(j_common_ptr cinfo)
{
    // The message is formatted before the jump because the code it lands in destroys cinfo, from
    // which the text is built.
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    longjmp(manager->jump, 1);
}

// Warnings that mean pixels were lost (a truncated or damaged file) end the
// decode like errors; the rest (unknown markers and the like) are ignored.
void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    // The library passes -1 for a warning about damaged data and 0 or more for trace messages,
    // which are dropped here.
    if (level >= 0)
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        jpegErrorExit(cinfo);
        break;
    default:
        break;
    }
}

// `components` counts the channels delivered, 1 for gray and 3 for colour, CMYK files included
// since they are converted. On success the caller owns `data`. Both buffers are kept here so the
// error branch of decodeJpeg can find and free them after a jump.
struct JpegDecodeResult
{
    unsigned char* data = nullptr;
    int64_t dataLen = 0;
    int width = 0;
    int height = 0;
    int components = 0;
    // One row of CMYK samples while a CMYK or YCCK file is read.
    unsigned char* cmykRow = nullptr;
};

// Each colour is what is left of white after its ink and the black ink:
// R = (255 - C) × (255 - K) / 255. Inverted samples hold 255 - ink.
void cmykToRgb(const unsigned char* cmyk, unsigned char* rgb, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        // Both forms are first turned into what the ink leaves over. An inverted C of 200 with K
        // of 128 gives (200 × 128 + 127) / 255 = 100; plain samples of 55 and 127 lead to the same
        // result. Adding 127 rounds to the nearest value.
        const unsigned int k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned int left = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = static_cast<unsigned char>((left * k + 127) / 255);
        }
    }
}

// Working memory of one decode (progressive files keep every coefficient):
// more is refused by the library instead of being allocated.
const long kJpegMaxMemory = 512L * 1024 * 1024;

// Kept free of objects with destructors: the error routine longjmps here.
bool decodeJpeg(const unsigned char* data, ssize_t dataLen, JpegDecodeResult* out, JpegErrorManager* errors)
{
    jpeg_decompress_struct cinfo;
    // The error routines are installed, and the jump target set, before jpeg_create_decompress,
    // because that call can already report an error. Without them the library's default would end
    // the process.
    cinfo.err = jpeg_std_error(&errors->pub);
    errors->pub.error_exit = jpegErrorExit;
    errors->pub.emit_message = jpegEmitMessage;

    if (setjmp(errors->jump)) {
        jpeg_destroy_decompress(&cinfo);
        free(out->cmykRow);
        out->cmykRow = nullptr;
        free(out->data);
        out->data = nullptr;
        return fail("JPEG: %s", errors->message);
    }

    jpeg_create_decompress(&cinfo);
    // Can be set only once jpeg_create_decompress has made the memory manager, and has to come
    // before the header is read and decoding allocates its buffers.
    cinfo.mem->max_memory_to_use = kJpegMaxMemory;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(dataLen));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return fail("JPEG: no image in the data");
    }
    // The library converts YCbCr and RGB files to RGB, and YCCK to CMYK but
    // not on to RGB: CMYK rows are read as they are and converted below.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // The output colour space has to be chosen between reading the header, which tells the file's
    // own, and jpeg_start_decompress, which fixes the conversion.
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else
        cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    const int components = cinfo.out_color_space == JCS_GRAYSCALE ? 1 : 3;
    // Adobe files store CMYK inverted (0 is full ink).
    const bool inverted = cmyk && cinfo.saw_Adobe_marker;
    // The size from the header is checked before decoding starts, so an oversized picture is
    // refused before its pixel buffer is allocated.
    const int64_t total = decodedLength(cinfo.image_width, cinfo.image_height, components);
    if (total <= 0) {
        jpeg_destroy_decompress(&cinfo);
        return fail("JPEG: image of %u x %u is too large", cinfo.image_width, cinfo.image_height);
    }

    jpeg_start_decompress(&cinfo);
    // Compares the layout the library will really deliver with the one planned from the header,
    // since buffer size and row offsets depend on it. A CMYK file of 100 × 50 must report 4
    // components, yet needs 100 × 50 × 3 = 15000 bytes, because its rows are converted to RGB.
    if (int64_t(cinfo.output_width) * cinfo.output_height * (cmyk ? 3 : cinfo.output_components) != total || cinfo.output_components != (cmyk ? 4 : components)) {
        jpeg_destroy_decompress(&cinfo);
        return fail("JPEG: unexpected output layout");
    }
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    out->components = components;
    out->dataLen = total;
    out->data = static_cast<unsigned char*>(malloc(static_cast<size_t>(total)));
    if (out->data == nullptr) {
        jpeg_destroy_decompress(&cinfo);
        return fail("JPEG: out of memory");
    }
    if (cmyk) {
        out->cmykRow = static_cast<unsigned char*>(malloc(size_t(out->width) * 4));
        if (out->cmykRow == nullptr) {
            jpeg_destroy_decompress(&cinfo);
            free(out->data);
            out->data = nullptr;
            return fail("JPEG: out of memory");
        }
    }
    const size_t rowBytes = size_t(out->width) * components;
    while (cinfo.output_scanline < cinfo.output_height) {
        // Worked out before the read, which moves output_scanline on to the next row. Gray and RGB
        // rows are decoded straight into place; CMYK rows go through cmykRow, as they are wider
        // than the target row.
        unsigned char* target = out->data + size_t(cinfo.output_scanline) * rowBytes;
        JSAMPROW row = cmyk ? out->cmykRow : target;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            jpeg_destroy_decompress(&cinfo);
            free(out->cmykRow);
            out->cmykRow = nullptr;
            free(out->data);
            out->data = nullptr;
            return fail("JPEG: scan line %u could not be read", cinfo.output_scanline);
        }
        if (cmyk)
            cmykToRgb(out->cmykRow, target, out->width, inverted);
    }
    // Freed and set to null before jpeg_finish_decompress, which can still raise an error. The
    // error branch would otherwise free the same block again.
    free(out->cmykRow);
    out->cmykRow = nullptr;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// The library allocates `data` with malloc while it encodes, so the caller releases it with free
// once the file is written.
struct JpegEncodeResult
{
    unsigned char* data = nullptr;
    unsigned long size = 0;
};

bool encodeJpeg(const unsigned char* rgb, int width, int height, JpegEncodeResult* out, JpegErrorManager* errors)
{
    jpeg_compress_struct cinfo;
    // As in decodeJpeg, the error routine and the jump target come before the create call. The
    // rows of `rgb` are read as 3 bytes per pixel without padding, so alpha must be gone by then.
    cinfo.err = jpeg_std_error(&errors->pub);
    errors->pub.error_exit = jpegErrorExit;

    if (setjmp(errors->jump)) {
        jpeg_destroy_compress(&cinfo);
        return fail("JPEG: encoding failed: %s", errors->message);
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out->data, &out->size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. The quality comes after them,
    // because this call sets one of its own.
    jpeg_set_defaults(&cinfo);
    // The best quality the encoder offers.
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t(width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb) + size_t(cinfo.next_scanline) * rowBytes;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Writes out what the encoder still holds and stores the final address and length in `out`;
    // before this call they do not describe a complete file.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// ---- TIFF ------------------------------------------------------------------

tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t size)
{
    // A request for more bytes than are left gets 0 and leaves the cursor where it was; there are
    // no partial reads.
    ReadCursor* cursor = static_cast<ReadCursor*>(handle);
    if (size <= 0 || size > cursor->size - cursor->offset)
        return 0;
    // Copied in chunks of at most 2 GiB.
    tmsize_t done = 0;
    while (done < size) {
        const tmsize_t chunk = size - done < tmsize_t(0x80000000) ? size - done : tmsize_t(0x80000000);
        memcpy(static_cast<unsigned char*>(buffer) + done, cursor->data + cursor->offset, size_t(chunk));
        cursor->offset += chunk;
        done += chunk;
    }
    return size;
}

// The image is opened for reading, so a write reports that no bytes were taken.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    // toff_t is unsigned in libtiff, so the offset is read as signed to allow steps backwards.
    // With 1000 bytes, -10 from the end gives 990. A target of 1000 is accepted as the end, while
    // 1001, a negative target or an overflow returns -1 and leaves the cursor unmoved.
    ReadCursor* cursor = static_cast<ReadCursor*>(handle);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = cursor->offset;
    else if (whence == SEEK_END)
        base = cursor->size;
    int64_t target = 0;
    if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &target) || target < 0 || target > cursor->size)
        return static_cast<toff_t>(-1);
    cursor->offset = target;
    return static_cast<toff_t>(target);
}

// The bytes are borrowed from the caller, so closing has nothing to release.
int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return static_cast<toff_t>(static_cast<ReadCursor*>(handle)->size);
}

// Returning 0 tells the library that the data cannot be mapped, so it fetches everything through
// tiffRead and tiffSeek.
int tiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

struct TiffErrorState
{
    bool failed = false;
    char message[256] = {0};
};

// Keeps the text of the first error; later ones do not overwrite it. `failed` is looked at even
// when the library reports success. The non-zero result tells libtiff that the error is handled,
// so it is not passed on to the process-wide handler.
int tiffErrorHandler(TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    TiffErrorState* state = static_cast<TiffErrorState*>(userData);
    if (!state->failed) {
        state->failed = true;
        vsnprintf(state->message, sizeof(state->message), format, args);
    }
    return 1;
}

// Warnings are swallowed, and the non-zero result keeps them from the process-wide handler as
// well.
int tiffWarningHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// ---- Saving ----------------------------------------------------------------

// Writes the bytes through a file beside `path` that is renamed over it, so
// the old file stays whole until the new one is.
bool saveFileAtomically(const std::string& path, const unsigned char* bytes, size_t length)
{
    AtomicWriteError error;
    if (writeFileAtomically(path, bytes, length, &error))
        return true;
    return fail("%s", describeAtomicWriteError(path, error).c_str());
}

} // namespace

// ---- Image -------------------------------------------------------------------

Image::Image()
    : _data(nullptr)
    , _dataLen(0)
    , _width(0)
    , _height(0)
    , _unpack(false)
    , _fileType(Format::UNKNOWN)
    , _renderFormat(PF::NONE)
    , _mipmaps()
    , _numberOfMipmaps(0)
    , _hasPremultipliedAlpha(true)
{
}

Image::~Image()
{
    resetData();
}

// Brings the object back to the state the constructor sets, apart from _filePath. The file loaders
// store the path before initWithImageData calls this, so clearing it here would lose it.
void Image::resetData()
{
    // The flag decides who owns the pixels and how they are released: mipmap levels come from
    // new[], a single buffer from malloc. It therefore has to be read before the fields below are
    // cleared.
    if (_unpack) {
        // The levels own their buffers; _data points into the first.
        for (int i = 0; i < MIPMAP_MAX; ++i)
            delete[] _mipmaps[i].address;
    } else {
        free(_data);
    }
    _data = nullptr;
    _dataLen = 0;
    _width = 0;
    _height = 0;
    _unpack = false;
    _fileType = Format::UNKNOWN;
    _renderFormat = PF::NONE;
    for (int i = 0; i < MIPMAP_MAX; ++i)
        _mipmaps[i] = _MipmapInfo();
    _numberOfMipmaps = 0;
    _hasPremultipliedAlpha = true;
}

bool Image::initWithImageFile(const std::string& path)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (fileUtils == nullptr)
        return fail("no file utilities to read \"%s\"", path.c_str());
    // Looks up the full path and keeps it in _filePath even when the read then fails. The file's
    // bytes live until this method returns, so the readers must not keep pointers to them.
    _filePath = fileUtils->fullPathForFilename(path);
    Data data = fileUtils->getDataFromFile(_filePath);
    if (data.isNull())
        return fail("cannot read \"%s\"", path.c_str());
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithImageFileThreadSafe(const std::string& fullPath)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (fileUtils == nullptr)
        return fail("no file utilities to read \"%s\"", fullPath.c_str());
    // Takes the path as already complete and skips the lookup that initWithImageFile makes through
    // fullPathForFilename.
    _filePath = fullPath;
    Data data = fileUtils->getDataFromFile(fullPath);
    if (data.isNull())
        return fail("cannot read \"%s\"", fullPath.c_str());
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen)
{
    // The old image goes first, so after any failure, bad arguments included, the object is empty
    // and does not show the previous picture.
    resetData();
    if (data == nullptr || dataLen < 1)
        return fail("no image data");

    // `unpacked` points either at the caller's bytes or at a new buffer that `inflated` owns.
    // Without a container `inflated` stays null and freeing it does nothing. One layer is
    // unwrapped: a container inside a container is not opened again.
    const unsigned char* unpacked = data;
    ssize_t unpackedLen = dataLen;
    unsigned char* inflated = nullptr;
    if (ZipUtils::isKTZBuffer(data, dataLen)) {
        const int length = ZipUtils::inflateKTZBuffer(data, dataLen, &inflated);
        unpacked = inflated;
        unpackedLen = length;
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        unpackedLen = ZipUtils::inflateMemory(const_cast<unsigned char*>(data), dataLen, &inflated);
        unpacked = inflated;
    }
    // Covers a failed unwrap in each form it can take here: no buffer, or a length of zero or
    // less. A buffer may exist although the length is bad, so it is freed too.
    if (unpacked == nullptr || unpackedLen <= 0) {
        free(inflated);
        return fail("cannot unwrap the compressed image container");
    }

    const Format type = detectFormat(unpacked, unpackedLen);
    _fileType = type;
    bool ok = false;
    switch (type) {
    case Format::PNG:
        ok = initWithPngData(unpacked, unpackedLen);
        break;
    case Format::JPG:
        ok = initWithJpgData(unpacked, unpackedLen);
        break;
    case Format::TIFF:
        ok = initWithTiffData(unpacked, unpackedLen);
        break;
    case Format::WEBP:
        ok = initWithWebpData(unpacked, unpackedLen);
        break;
    case Format::PVR:
        ok = initWithPVRData(unpacked, unpackedLen);
        break;
    case Format::ETC:
        ok = initWithETCData(unpacked, unpackedLen);
        break;
    case Format::S3TC:
        ok = initWithS3TCData(unpacked, unpackedLen);
        break;
    case Format::ATITC:
        ok = initWithATITCData(unpacked, unpackedLen);
        break;
    default: {
        // detectFormat has no test for TGA, so bytes it does not recognise are tried as TGA last.
        // A status other than TGA_OK ends as an unknown format.
        sImageTGA* tga = tgaLoadBuffer(unpacked, static_cast<long>(unpackedLen));
        if (tga != nullptr && tga->status == TGA_OK) {
            // This call either takes over imageData or frees it, and clears the pointer in both
            // cases. That leaves the struct itself to be freed below, while the failure branch has
            // to free both.
            ok = initWithTGAData(tga);
        } else {
            fail("unknown image format (or unreadable TGA data, status %d)", tga ? tga->status : -1);
            if (tga != nullptr)
                free(tga->imageData);
        }
        free(tga);
        break;
    }
    }
    free(inflated);

    if (!ok) {
        // A reader may have set the file type or other fields before it failed; this wipes them,
        // so callers do not see a half-loaded image.
        resetData();
        return false;
    }
    return true;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                            bool preMulti)
{
    if (width <= 0 || height <= 0)
        return fail("raw image of %d x %d", width, height);
    if (data == nullptr)
        return fail("raw image without data");
    const int64_t total = decodedLength(uint64_t(width), uint64_t(height), 4);
    if (total <= 0)
        return fail("raw image of %d x %d is too large", width, height);
    unsigned char* copy = static_cast<unsigned char*>(malloc(static_cast<size_t>(total)));
    if (copy == nullptr)
        return fail("out of memory for a raw image of %d x %d", width, height);
    // The copy is complete before resetData runs. A failure above thus leaves the current image
    // untouched, and `data` may even point into the pixels this object holds now.
    memcpy(copy, data, static_cast<size_t>(total));

    // resetData would set the file type to UNKNOWN, so it is carried over: raw pixels replace the
    // content but not the recorded type.
    const Format fileType = _fileType;
    resetData();
    _fileType = fileType;
    _renderFormat = PF::RGBA8888;
    _width = width;
    _height = height;
    _hasPremultipliedAlpha = preMulti;
    _data = copy;
    _dataLen = total;
    return true;
}

bool Image::isTiff(const unsigned char* data, ssize_t dataLen)
{
    if (data == nullptr || dataLen < 5)
        return false;
    // The two marks are the same number, 42, in the two byte orders: "II" files store the low byte
    // first, "MM" files the high byte first.
    return (data[0] == 'I' && data[1] == 'I' && data[2] == 0x2A && data[3] == 0x00) || (data[0] == 'M' && data[1] == 'M' && data[2] == 0x00 && data[3] == 0x2A);
}

bool Image::isWebp(const unsigned char* data, ssize_t dataLen)
{
    if (data == nullptr || dataLen < 13)
        return false;
    // A WebP file is a RIFF container: the tag stands at byte 0 and the form type at byte 8. The
    // four bytes between hold a length and are not looked at.
    return memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "WEBP", 4) == 0;
}

Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen)
{
    // Each test first makes sure that the bytes it looks at exist, so short input falls through to
    // UNKNOWN. The first match wins. The result only chooses a reader, which may still refuse the
    // data.
    static const unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (data == nullptr || dataLen < 1)
        return Format::UNKNOWN;
    if (dataLen >= 9 && memcmp(data, kPngSignature, 8) == 0)
        return Format::PNG;
    if (dataLen >= 5 && data[0] == 0xFF && data[1] == 0xD8)
        return Format::JPG;
    if (isTiff(data, dataLen))
        return Format::TIFF;
    if (isWebp(data, dataLen))
        return Format::WEBP;
    // Two header forms are accepted: one with "PVR!" at byte 44, the other starting with "PVR" and
    // the byte 3. The minimum of 52 bytes covers both reads.
    if (dataLen >= 52 && (memcmp(data + 44, "PVR!", 4) == 0 || (memcmp(data, "PVR", 3) == 0 && data[3] == 3)))
        return Format::PVR;
    if (dataLen >= 16 && etc1_pkm_is_valid(data, static_cast<size_t>(dataLen)))
        return Format::ETC;
    if (dataLen >= 3 && memcmp(data, "DDS", 3) == 0)
        return Format::S3TC;
    // The letters follow a first byte that is not compared, hence the offset of 1.
    if (dataLen >= 4 && memcmp(data + 1, "KTX", 3) == 0)
        return Format::ATITC;
    return Format::UNKNOWN;
}

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen)
{
    if (dataLen < 8 || png_sig_cmp(data, 0, 8) != 0)
        return fail("PNG: bad signature");

    PngDecodeResult result;
    if (!decodePng(data, dataLen, &result))
        return false;

    // The colour type is the one left after decodePng's conversions, so palette images arrive here
    // as RGB or RGBA. Until the fields are set below, the pixels still belong to `result`, which
    // is why the default branch frees them.
    switch (result.colorType) {
    case PNG_COLOR_TYPE_GRAY:
        _renderFormat = PF::I8;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        _renderFormat = PF::AI88;
        break;
    case PNG_COLOR_TYPE_RGB:
        _renderFormat = PF::RGB888;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        _renderFormat = PF::RGBA8888;
        break;
    default:
        free(result.data);
        return fail("PNG: unexpected colour type %d", result.colorType);
    }
    _data = result.data;
    _dataLen = result.dataLen;
    _width = result.width;
    _height = result.height;
    // RGBA pixels are premultiplied on load. Gray with alpha keeps its straight values and is
    // marked as not premultiplied, like the opaque formats.
    if (_renderFormat == PF::RGBA8888)
        premultipliedAlpha();
    else
        _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen)
{
    JpegDecodeResult result;
    JpegErrorManager errors;
    if (!decodeJpeg(data, dataLen, &result, &errors))
        return false;
    // A gray file stays at one byte per pixel; colour files, CMYK ones included, arrive as three.
    _renderFormat = result.components == 1 ? PF::I8 : PF::RGB888;
    _data = result.data;
    _dataLen = result.dataLen;
    _width = result.width;
    _height = result.height;
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen)
{
    ReadCursor cursor = {data, dataLen, 0};
    TiffErrorState errors;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return fail("TIFF: out of memory");
    // Limits any single allocation the library makes, so sizes claimed inside the file cannot ask
    // for more than a decoded image may take.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(MAX_DECODED_LENGTH));
    // The handlers belong to this one open file and write to a local struct, so loads on several
    // threads do not mix their messages.
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffErrorHandler, &errors);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarningHandler, nullptr);
    TIFF* tif = TIFFClientOpenExt("file.tif", "r", &cursor, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                  tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (tif == nullptr)
        return fail("TIFF: cannot open: %s", errors.message);

    uint32_t width = 0;
    uint32_t height = 0;
    // Both values start at zero and stay so when a tag is absent; the size check below then
    // refuses the file.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    const int64_t total = decodedLength(width, height, 4);
    if (width == 0 || height == 0 || total <= 0) {
        TIFFClose(tif);
        return fail("TIFF: bad image size %u x %u", width, height);
    }

    unsigned char* pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(total)));
    uint32_t* raster = static_cast<uint32_t*>(_TIFFmalloc(static_cast<tmsize_t>(total)));
    // The stop-on-error argument is 0, so the library may carry on past damaged data and still
    // report success; errors.failed catches that. The orientation asks for the top row first,
    // where the library's plain call would start at the bottom.
    bool ok = pixels != nullptr && raster != nullptr && TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 0) && !errors.failed;
    if (ok)
        memcpy(pixels, raster, static_cast<size_t>(total));
    // The raster comes from the library's allocator and has to go back to it. The pixels were
    // copied into a malloc block for that reason, since resetData releases _data with free.
    if (raster != nullptr)
        _TIFFfree(raster);
    TIFFClose(tif);
    if (!ok) {
        free(pixels);
        return fail("TIFF: cannot read the pixels: %s", errors.failed ? errors.message : "out of memory");
    }

    _renderFormat = PF::RGBA8888;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _data = pixels;
    _dataLen = total;
    // The library delivers associated (premultiplied) alpha.
    _hasPremultipliedAlpha = true;
    return true;
}

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return fail("WebP: decoder version mismatch");
    if (WebPGetFeatures(data, static_cast<size_t>(dataLen), &config.input) != VP8_STATUS_OK)
        return fail("WebP: cannot read the bitstream features");
    const int width = config.input.width;
    const int height = config.input.height;
    // The sizes are signed, so they are tested before the casts, which would turn a negative one
    // into a huge number.
    const int64_t total = width > 0 && height > 0 ? decodedLength(uint64_t(width), uint64_t(height), 4) : -1;
    if (total <= 0)
        return fail("WebP: bad image size %d x %d", width, height);

    unsigned char* pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(total)));
    if (pixels == nullptr)
        return fail("WebP: out of memory");
    config.output.colorspace = MODE_RGBA;
    // The decoder writes straight into `pixels`. With the memory marked as external,
    // WebPFreeDecBuffer leaves it alone, so the block stays ours to keep or free.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = static_cast<size_t>(total);
    const VP8StatusCode status = WebPDecode(data, static_cast<size_t>(dataLen), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        free(pixels);
        return fail("WebP: decoding failed (status %d)", int(status));
    }

    _renderFormat = PF::RGBA8888;
    _width = width;
    _height = height;
    _data = pixels;
    _dataLen = total;
    // MODE_RGBA delivers straight colours, and they are left that way. Opaque files are expanded
    // to four bytes per pixel too.
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithTGAData(sImageTGA* tgaData)
{
    PF format = PF::NONE;
    // In TGA files type 2 is plain true colour, type 10 the same with run-length packing, and type
    // 3 plain gray. The depth then selects the pixel format; any other pairing is refused.
    if (tgaData->type == 2 || tgaData->type == 10) {
        if (tgaData->pixelDepth == 32)
            format = PF::RGBA8888;
        else if (tgaData->pixelDepth == 24)
            format = PF::RGB888;
        else if (tgaData->pixelDepth == 16)
            format = PF::RGB5A1;
    } else if (tgaData->type == 3 && tgaData->pixelDepth == 8) {
        format = PF::I8;
    }
    if (format == PF::NONE) {
        free(tgaData->imageData);
        tgaData->imageData = nullptr;
        return fail("TGA: type %d with %d bits per pixel is not supported", tgaData->type, tgaData->pixelDepth);
    }

    _renderFormat = format;
    _width = tgaData->width;
    _height = tgaData->height;
    _data = tgaData->imageData;
    // The pixels now belong to this image. Clearing the pointer marks the handover, so the caller
    // frees just the struct.
    tgaData->imageData = nullptr;
    // At 16 bits a pixel takes 2 bytes, so 64 × 32 gives 4096. The product is made in 64 bits to
    // keep large sizes from overflowing an int.
    _dataLen = int64_t(_width) * _height * (tgaData->pixelDepth / 8);
    _fileType = Format::TGA;
    _hasPremultipliedAlpha = false;
    return true;
}

int Image::getBitPerPixel() const
{
    // A format without a row in the table gives 0, so callers that divide by the result or size a
    // buffer with it have to expect that.
    const auto& table = getPixelFormatInfoMap();
    auto it = table.find(_renderFormat);
    return it != table.end() ? it->second.bpp : 0;
}

bool Image::hasAlpha() const
{
    const auto& table = getPixelFormatInfoMap();
    auto it = table.find(_renderFormat);
    return it != table.end() && it->second.alpha;
}

bool Image::isCompressed() const
{
    // The table answers first. The fallback is a range test that depends on the order of the
    // PixelFormat enumerators: a compressed format without a row has to be declared between the
    // two bounds to be recognised.
    const auto& table = getPixelFormatInfoMap();
    auto it = table.find(_renderFormat);
    if (it != table.end())
        return it->second.compressed;
    // Formats without a row are the GPU-compressed ones (ETC1, DXT, ATITC).
    return _renderFormat >= PF::PVRTC4 && _renderFormat <= PF::ATITC_INTERPOLATED_ALPHA;
}

void Image::premultipliedAlpha()
{
    // Anything but RGBA8888 with pixels is left as it is, and the flag is not changed. The flag is
    // not consulted either, so this should run once per set of straight pixels; a second run would
    // darken them again.
    if (_renderFormat != PF::RGBA8888 || _data == nullptr || _width <= 0 || _height <= 0)
        return;
    const size_t pixels = size_t(_width) * size_t(_height);
    // Dividing the length instead of multiplying the pixel count keeps the comparison free of
    // overflow.
    if (_dataLen < 0 || size_t(_dataLen) / 4 < pixels)
        return;
    unsigned char* p = _data;
    for (size_t i = 0; i < pixels; ++i, p += 4) {
        // Adding 1 lets a shift replace the division by 255 and keeps opaque pixels exact. For a
        // colour of 200, alpha 255 gives 200 × 256 / 256 = 200, alpha 128 gives 200 × 129 / 256 =
        // 100, and alpha 0 gives 0.
        const unsigned int a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
    _hasPremultipliedAlpha = true;
}

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    // Relaxed order is enough because the flag stands alone: no other data is published with it.
    s_PVRHaveAlphaPremultiplied.store(haveAlphaPremultiplied, std::memory_order_relaxed);
}

bool imageutil::pvrImagesHavePremultipliedAlpha()
{
    return s_PVRHaveAlphaPremultiplied.load(std::memory_order_relaxed);
}

// ---- Saving ----------------------------------------------------------------

bool Image::saveToFile(const std::string& filename, bool isToRGB)
{
    if (filename.empty())
        return fail("cannot save an image without a file name");
    // The encoders take rows of 3 or 4 bytes per pixel, so other formats are refused here.
    // saveImageToPNG and saveImageToJPG rely on this and on the size check below, and do not
    // repeat them.
    if (_renderFormat != PF::RGBA8888 && _renderFormat != PF::RGB888)
        return fail("only RGBA8888 and RGB888 images can be saved (\"%s\")", filename.c_str());
    // Negative sizes are turned into 0 before the cast to unsigned, where they would become huge.
    // The buffer must hold at least the bytes this works out to.
    const int64_t needed = decodedLength(uint64_t(_width > 0 ? _width : 0), uint64_t(_height > 0 ? _height : 0),
                                         _renderFormat == PF::RGBA8888 ? 4 : 3);
    if (_data == nullptr || _width <= 0 || _height <= 0 || needed <= 0 || _dataLen < needed)
        return fail("no pixels to save to \"%s\"", filename.c_str());

    // isToRGB plays no part for JPEG, which has no alpha channel and so drops it in any case.
    if (formatForSavePath(filename) == Format::JPG)
        return saveImageToJPG(filename);
    return saveImageToPNG(filename, isToRGB);
}

Image::Format Image::formatForSavePath(const std::string& path)
{
    if (path.empty())
        return Format::UNKNOWN;
    // Only the path is lowered, so the suffixes passed in must be in lower case. "Shot.JPG" counts
    // as JPEG, while "shot.bmp" or a name without a suffix is saved as PNG.
    auto endsWith = [&path](const char* suffix) {
        const size_t n = strlen(suffix);
        if (path.size() < n)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (tolower(static_cast<unsigned char>(path[path.size() - n + i])) != suffix[i])
                return false;
        return true;
    };
    return endsWith(".jpg") || endsWith(".jpeg") ? Format::JPG : Format::PNG;
}

bool Image::saveImageToPNG(const std::string& filePath, bool isToRGB)
{
    const bool sourceAlpha = hasAlpha();
    const bool writeAlpha = sourceAlpha && !isToRGB;
    const size_t pixels = size_t(_width) * size_t(_height);

    // The pixels as the file stores them: three bytes per pixel when the
    // alpha is dropped, and straight (not premultiplied) colours with it,
    // since PNG files hold straight colours.
    std::unique_ptr<unsigned char, void (*)(void*)> converted(nullptr, free);
    // RGB888 pixels, and RGBA pixels that are already straight, are encoded from the image's own
    // buffer. The two branches below replace the source with a converted copy, so the image itself
    // is not changed by saving.
    const unsigned char* source = _data;
    if (sourceAlpha && !writeAlpha) {
        converted.reset(static_cast<unsigned char*>(malloc(pixels * 3)));
        if (!converted)
            return fail("out of memory saving \"%s\"", filePath.c_str());
        // The colours are copied as stored. If they are premultiplied, the file shows the picture
        // as it would look over black.
        for (size_t i = 0; i < pixels; ++i)
            memcpy(converted.get() + i * 3, _data + i * 4, 3);
        source = converted.get();
    } else if (writeAlpha && _hasPremultipliedAlpha) {
        converted.reset(static_cast<unsigned char*>(malloc(pixels * 4)));
        if (!converted)
            return fail("out of memory saving \"%s\"", filePath.c_str());
        memcpy(converted.get(), _data, pixels * 4);
        for (size_t i = 0; i < pixels; ++i) {
            unsigned char* p = converted.get() + i * 4;
            const unsigned int a = p[3];
            for (int c = 0; c < 3; ++c) {
                // Reverses the premultiplication, rounding to the nearest value: 100 at alpha 128
                // gives (25500 + 64) / 128 = 199. A colour of 200 thus comes back as 199, as the
                // load rounded it down. Alpha 0 has no colour to recover and gives 0, which also
                // avoids dividing by zero.
                const unsigned int v = a ? (p[c] * 255u + a / 2) / a : 0;
                // A colour larger than its alpha would go past the byte: 101 at alpha 100 gives
                // 258, stored as 255.
                p[c] = static_cast<unsigned char>(v > 255 ? 255 : v);
            }
        }
        source = converted.get();
    }

    MemoryWriter writer;
    PngErrorState error {};
    const bool encoded = encodePng(source, _width, _height, writeAlpha, &writer, &error);
    // The file is touched only after the whole picture has been encoded, so an encoding error
    // leaves an existing file as it was.
    const bool ok = encoded && saveFileAtomically(filePath, writer.data, writer.size);
    // Runs on success and failure alike, since a failed encode may leave a partly filled buffer
    // behind.
    free(writer.data);
    return ok;
}

bool Image::saveImageToJPG(const std::string& filePath)
{
    const size_t pixels = size_t(_width) * size_t(_height);
    std::unique_ptr<unsigned char, void (*)(void*)> rgb(nullptr, free);
    const unsigned char* source = _data;
    // RGBA pixels lose every fourth byte, and premultiplied colours are not converted back, so
    // transparent areas of such an image come out black. RGB888 pixels go to the encoder without a
    // copy.
    if (_renderFormat == PF::RGBA8888) {
        rgb.reset(static_cast<unsigned char*>(malloc(pixels * 3)));
        if (!rgb)
            return fail("out of memory saving \"%s\"", filePath.c_str());
        for (size_t i = 0; i < pixels; ++i)
            memcpy(rgb.get() + i * 3, _data + i * 4, 3);
        source = rgb.get();
    }

    JpegEncodeResult result;
    JpegErrorManager errors;
    const bool encoded = encodeJpeg(source, _width, _height, &result, &errors);
    const bool ok = encoded && saveFileAtomically(filePath, result.data, result.size);
    free(result.data);
    return ok;
}

} // namespace kite
