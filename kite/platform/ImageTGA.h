#pragma once
// TGA loader: uncompressed true-colour and grey images and run-length
// true-colour images. The pixels are delivered bottom row first, as the
// format stores them by default; files stored top-down are flipped.

#include <cstdint>

namespace kite {

enum
{
    TGA_OK = 0,
    TGA_ERROR_FILE_OPEN = 1,
    TGA_ERROR_READING_FILE = 2,
    TGA_ERROR_INDEXED_COLOR = 3,
    TGA_ERROR_MEMORY = 4,
    TGA_ERROR_COMPRESSED_FILE = 5,
};

// The loader's result, allocated with malloc.
struct sImageTGA
{
    int32_t status;
    // TGA image type: 2 true colour, 3 grey, 10 run-length true colour.
    uint8_t type;
    uint8_t pixelDepth;
    int16_t width;
    int16_t height;
    // height × width × pixelDepth / 8 bytes (malloc), null unless loaded.
    unsigned char* imageData;
    // 1 while the rows are still stored top-down.
    int32_t flipped;
};

// Reads the 18-byte header into the record. False for a short buffer
// (status TGA_ERROR_MEMORY).
bool tgaLoadHeader(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info);

// Reads the pixels of an uncompressed (type 2 or 3) image. False with status
// TGA_ERROR_READING_FILE when the buffer holds fewer bytes than the header
// claims.
bool tgaLoadImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info);

// Reverses the row order and clears `flipped`; status TGA_ERROR_MEMORY when
// the temporary row cannot be allocated.
void tgaFlipImage(sImageTGA* info);

// Null only for a null buffer; otherwise a record whose status tells the
// outcome. Free it with tgaDestroy.
sImageTGA* tgaLoadBuffer(const unsigned char* buffer, long size);

// The file's bytes through the file utilities, then tgaLoadBuffer; null when
// the file cannot be read.
sImageTGA* tgaLoad(const char* fileName);

// Frees the pixels and the record; nothing for null.
void tgaDestroy(sImageTGA* info);

} // namespace kite
