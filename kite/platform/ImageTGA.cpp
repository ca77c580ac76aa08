#include "kite/platform/ImageTGA.h"

#include "kite/base/Data.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/Image.h"

#include <cstdlib>
#include <cstring>

namespace kite {

namespace {

const unsigned long kHeaderSize = 18;

// BGR(A) as stored in the file to RGB(A).
void swapRedAndBlue(unsigned char* pixel, int bytesPerPixel)
{
    if (bytesPerPixel >= 3) {
        unsigned char t = pixel[0];
        pixel[0] = pixel[2];
        pixel[2] = t;
    }
}

// Run-length packets: the high bit of the packet byte marks a run of the one
// pixel that follows, the low seven bits count the further pixels. Decoding
// stops where the data ends; pixels not reached keep the zeros the buffer was
// made with.
void tgaLoadRLEImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info)
{
    const int bytesPerPixel = info->pixelDepth / 8;
    const size_t total = size_t(info->width) * size_t(info->height);
    unsigned long pos = kHeaderSize;
    unsigned char pixel[4] = {0, 0, 0, 0};
    unsigned int pending = 0;
    bool repeating = false;

    for (size_t i = 0; i < total; ++i) {
        bool readPixel = true;
        if (pending == 0) {
            if (pos >= bufSize)
                break;
            const unsigned char packet = buffer[pos++];
            repeating = (packet & 0x80) != 0;
            pending = repeating ? packet - 128u : packet;
        } else {
            --pending;
            readPixel = !repeating;
        }
        if (readPixel) {
            if (bufSize - pos < static_cast<unsigned long>(bytesPerPixel))
                break;
            memcpy(pixel, buffer + pos, bytesPerPixel);
            pos += bytesPerPixel;
            swapRedAndBlue(pixel, bytesPerPixel);
        }
        memcpy(info->imageData + i * bytesPerPixel, pixel, bytesPerPixel);
    }
}

} // namespace

bool tgaLoadHeader(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info)
{
    if (bufSize < kHeaderSize) {
        info->status = TGA_ERROR_MEMORY;
        return false;
    }
    info->type = buffer[2];
    info->width = static_cast<int16_t>(uint16_t(buffer[12] | (buffer[13] << 8)));
    info->height = static_cast<int16_t>(uint16_t(buffer[14] | (buffer[15] << 8)));
    info->pixelDepth = buffer[16];
    info->flipped = (buffer[17] & 0x20) ? 1 : 0;
    return true;
}

bool tgaLoadImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info)
{
    const int bytesPerPixel = info->pixelDepth / 8;
    const size_t pixels = size_t(info->width) * size_t(info->height);
    const size_t total = pixels * bytesPerPixel;
    if (bufSize < kHeaderSize || bufSize - kHeaderSize < total) {
        info->status = TGA_ERROR_READING_FILE;
        return false;
    }
    memcpy(info->imageData, buffer + kHeaderSize, total);
    if (bytesPerPixel >= 3) {
        for (size_t i = 0; i < pixels; ++i)
            swapRedAndBlue(info->imageData + i * bytesPerPixel, bytesPerPixel);
    }
    return true;
}

void tgaFlipImage(sImageTGA* info)
{
    const size_t rowBytes = size_t(info->width) * (info->pixelDepth / 8);
    unsigned char* row = static_cast<unsigned char*>(malloc(rowBytes));
    if (row == nullptr) {
        info->status = TGA_ERROR_MEMORY;
        return;
    }
    for (int y = 0; y < info->height / 2; ++y) {
        unsigned char* top = info->imageData + size_t(y) * rowBytes;
        unsigned char* bottom = info->imageData + size_t(info->height - 1 - y) * rowBytes;
        memcpy(row, top, rowBytes);
        memcpy(top, bottom, rowBytes);
        memcpy(bottom, row, rowBytes);
    }
    free(row);
    info->flipped = 0;
}

sImageTGA* tgaLoadBuffer(const unsigned char* buffer, long size)
{
    if (buffer == nullptr)
        return nullptr;
    sImageTGA* info = static_cast<sImageTGA*>(calloc(1, sizeof(sImageTGA)));
    if (info == nullptr)
        return nullptr;
    const unsigned long bufSize = size > 0 ? static_cast<unsigned long>(size) : 0;
    info->status = TGA_ERROR_READING_FILE;

    do {
        if (!tgaLoadHeader(buffer, bufSize, info))
            break;
        if (info->type == 1) {
            info->status = TGA_ERROR_INDEXED_COLOR;
            break;
        }
        if (info->type != 2 && info->type != 3 && info->type != 10) {
            info->status = TGA_ERROR_COMPRESSED_FILE;
            break;
        }
        // The header fields come from the file: a size that does not fit the
        // record or a depth that is not whole bytes cannot be read.
        const int depth = info->pixelDepth;
        if (info->width <= 0 || info->height <= 0 || (depth != 8 && depth != 16 && depth != 24 && depth != 32)) {
            info->status = TGA_ERROR_READING_FILE;
            break;
        }
        const int64_t total = int64_t(info->width) * info->height * (depth / 8);
        if (total > Image::MAX_DECODED_LENGTH) {
            info->status = TGA_ERROR_MEMORY;
            break;
        }
        // Refuse data that cannot fill the claimed size before allocating
        // for it. Uncompressed pixels must all be there. A run-length packet
        // of 1 + pixel bytes covers at most 128 pixels, which bounds what the
        // remaining bytes can produce; a file that ends a little early stays
        // within it and is kept.
        const uint64_t available = bufSize - kHeaderSize;
        const uint64_t pixels = uint64_t(info->width) * uint64_t(info->height);
        const bool reachable = info->type == 10 ? pixels <= available * 128 / (1 + depth / 8)
                                                : available >= uint64_t(total);
        if (!reachable) {
            info->status = TGA_ERROR_READING_FILE;
            break;
        }
        info->imageData = static_cast<unsigned char*>(calloc(1, static_cast<size_t>(total)));
        if (info->imageData == nullptr) {
            info->status = TGA_ERROR_MEMORY;
            break;
        }
        if (info->type == 10)
            tgaLoadRLEImageData(buffer, bufSize, info);
        else if (!tgaLoadImageData(buffer, bufSize, info))
            break;

        info->status = TGA_OK;
        if (info->flipped)
            tgaFlipImage(info);
    } while (false);

    if (info->status != TGA_OK) {
        free(info->imageData);
        info->imageData = nullptr;
    }
    return info;
}

sImageTGA* tgaLoad(const char* fileName)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (fileName == nullptr || fileUtils == nullptr)
        return nullptr;
    Data data = fileUtils->getDataFromFile(fileName);
    if (data.isNull())
        return nullptr;
    return tgaLoadBuffer(data.getBytes(), static_cast<long>(data.getSize()));
}

void tgaDestroy(sImageTGA* info)
{
    if (info == nullptr)
        return;
    free(info->imageData);
    free(info);
}

} // namespace kite
