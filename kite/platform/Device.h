#pragma once
// kite::Device: the services the engine takes from the device: screen
// density, the accelerometer, keeping the screen awake, and rendering text
// with the platform's fonts into an RGBA bitmap (how system-font labels get
// their textures). All operations are static and main-thread only.

#include <cstdint>

#include "kite/platform/FontDefinition.h"
#include "kite/base/Data.h"

namespace kite {

class Device
{
public:
    // One byte of two nibbles. Low nibble, horizontal: 1 left, 2 right,
    // 3 centre. High nibble, vertical: 1 top, 2 bottom, 3 centre.
    enum class TextAlign : uint8_t
    {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Dots per inch of the screen, computed at the first call and kept.
    static int getDPI();

    // Starts or stops the accelerometer. While it runs, each sample becomes an
    // acceleration event dispatched through the Director's event dispatcher
    // on the thread that switched it on.
    static void setAccelerometerEnabled(bool isEnabled);

    // Seconds between samples (0.02 until set). A negative or non-finite
    // interval is ignored.
    static void setAccelerometerInterval(float interval);

    // True keeps the screen from dimming and locking while the game runs.
    static void setKeepScreenOn(bool value);

    // Renders text (UTF-8) as the definition and the alignment say. On success
    // the data holds width x height x 4 bytes of RGBA, alpha premultiplied,
    // rows from the top, and hasPremultipliedAlpha is set to true. On failure
    // (null or malformed text, a font size of 0 or less, a negative
    // dimension, no usable font, an empty bitmap or one larger than the
    // largest texture) the data is empty and the out-parameters are untouched.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);

    Device() = delete;
};

} // namespace kite
