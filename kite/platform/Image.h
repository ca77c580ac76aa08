#pragma once
// kite::Image: the bytes of an image file decoded into pixels in memory, with
// the pixel format the texture code uploads them in, the size, optional
// mipmap levels and whether the colours are premultiplied by alpha.
//
// Reads PNG, JPEG, TIFF and WebP through their libraries, the compressed
// texture containers PVR (v2, v3), PKM (ETC1), DDS (S3TC) and KTX (ATITC),
// and TGA; any of them may be wrapped in a KTZ or gzip container. Saves PNG
// and JPEG. Image files arrive in downloaded updates, so every reader checks
// the sizes it is given before it trusts them: bad data is refused with a log
// line and leaves the image empty. One thread uses an image at a time.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "kite/base/Ref.h"
#include "kite/platform/PixelFormat.h"

namespace kite {

struct sImageTGA;
struct ImageLevels;

class Image : public Ref
{
public:
    enum class Format : int32_t
    {
        JPG = 0,
        PNG,
        TIFF,
        WEBP,
        PVR,
        ETC,
        S3TC,
        ATITC,
        TGA,
        RAW_DATA,
        UNKNOWN,
    };

    // The most mipmap levels an image holds.
    static constexpr int MIPMAP_MAX = 16;

    // Largest pixel buffer a decoder makes: data that claims more (8192 ×
    // 8192 RGBA8888 is the most) is refused rather than allowed to exhaust
    // memory.
    static constexpr int64_t MAX_DECODED_LENGTH = 256 * 1024 * 1024;

    Image();
    ~Image() override;

    // Resolves the name through the file utilities (main thread only: they
    // cache), reads the file and decodes it.
    bool initWithImageFile(const std::string& path);

    // The same for a full path, without the resolution; for loader threads.
    bool initWithImageFileThreadSafe(const std::string& fullPath);

    // Decodes a whole image file held in memory. On failure the image is
    // left empty (no data, size 0 × 0, no levels).
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);

    // Copies width × height × 4 bytes of RGBA8888 pixels; the caller provides
    // that many. dataLen and bitsPerComponent are not used.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                         bool preMulti = false);

    // Writes the format formatForSavePath picks (an empty path fails). The
    // file is replaced atomically: a failed save leaves whatever stood at the
    // path untouched, and a path naming anything but a regular file (folder,
    // device, FIFO, link) is refused. Handles RGBA8888 and RGB888 images.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    _MipmapInfo* getMipmaps() { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }

    // From the render format's row of the texture pixel-format table. A
    // format without a row (hardware DXT or ATITC data) answers 0 bits, no
    // alpha, and compressed.
    int getBitPerPixel() const;
    bool hasAlpha() const;
    bool isCompressed() const;

    // Multiplies the colours of an RGBA8888 image by their alpha and marks
    // the image premultiplied; other formats are left as they are.
    void premultipliedAlpha();

    // Whether PVR version 2 files hold premultiplied colours (false at start).
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    // The one rule for the format a saved picture takes from its name: JPG
    // when the name ends in ".jpg" or ".jpeg" (any case), PNG otherwise;
    // UNKNOWN for an empty name, which cannot be saved.
    static Format formatForSavePath(const std::string& path);

    // Signature tests over the first bytes of a file.
    static bool isTiff(const unsigned char* data, ssize_t dataLen);
    static bool isWebp(const unsigned char* data, ssize_t dataLen);
    static Format detectFormat(const unsigned char* data, ssize_t dataLen);

protected:
    // The per-format decoders, over an unwrapped file held in memory.
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);
    // Takes the record's pixel buffer on success; frees it on failure.
    bool initWithTGAData(sImageTGA* tgaData);

    // Takes the data and levels a container reader built.
    void adoptLevels(ImageLevels& levels);

    // Frees the pixel buffers and returns every decoded field to its state
    // after construction (the file path stays).
    void resetData();

    bool saveImageToPNG(const std::string& filePath, bool isToRGB);
    bool saveImageToJPG(const std::string& filePath);

    unsigned char* _data;
    ssize_t _dataLen;
    int _width;
    int _height;
    // True when the levels own buffers of their own (decoded in software)
    // and _data points into the first.
    bool _unpack;
    Format _fileType;
    PixelFormat _renderFormat;
    _MipmapInfo _mipmaps[MIPMAP_MAX];
    // 0 means a single image in _data.
    int _numberOfMipmaps;
    bool _hasPremultipliedAlpha;
    std::string _filePath;

private:
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
};

} // namespace kite
