// Every image reader behind Image::initWithImageData: PNG, JPEG, TIFF, WebP,
// TGA, PVR, PKM, DDS, KTX, and the gzip and KTZ wrappers around them.

#include "kite/platform/Image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::Image image;
    if (image.initWithImageData(data, static_cast<ssize_t>(size))) {
        // Touch every byte the image claims to hold.
        volatile unsigned char sum = 0;
        const unsigned char* pixels = image.getData();
        for (ssize_t i = 0; i < image.getDataLen(); ++i)
            sum = static_cast<unsigned char>(sum + pixels[i]);
        for (int level = 0; level < image.getNumberOfMipmaps(); ++level) {
            const auto& mipmap = image.getMipmaps()[level];
            for (int i = 0; i < mipmap.len; ++i)
                sum = static_cast<unsigned char>(sum + mipmap.address[i]);
        }
        image.premultipliedAlpha();
    }
    return 0;
}
