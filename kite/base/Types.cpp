/*
 * Converts colours between 8-bit and float channels, compares the two forms and defines the named
 * constants. Conversion and comparison both multiply a float channel by 255 and cut toward zero.
 * Conversion then wraps the result into a byte, while comparison does not, so a converted colour
 * equals its source only when each product is finite and its cut value lies in 0 to 255.
 */
#include "kite/base/Types.h"

#include <cmath>

namespace kite {

namespace {

// The float channel times 255 (single precision), truncated toward zero, as a
// double holding an integer. NaN and infinities give 0.
double truncatedProduct(float channel)
{
    const float product = channel * 255.0f;
    if (!std::isfinite(product))
        return 0.0;
    return std::trunc(static_cast<double>(product));
}

// The low byte of the truncated product, as a 32-bit two's-complement integer
// would hold it; computed without an out-of-range float-to-int conversion.
uint8_t lowByteOfProduct(float channel)
{
    // fmod keeps the sign of its first operand, so negatives need the shift below. Channel 1.5
    // gives 382 and wraps to 126; channel -0.5 gives -127 and becomes 129.
    double wrapped = std::fmod(truncatedProduct(channel), 256.0);
    if (wrapped < 0.0)
        wrapped += 256.0;
    return static_cast<uint8_t>(wrapped);
}

bool byteMatches(uint8_t byte, float channel)
{
    const float product = channel * 255.0f;
    if (!std::isfinite(product))
        return false;
    // No wrapping here: channel 1.5 gives 382, which no byte can equal.
    return static_cast<double>(byte) == std::trunc(static_cast<double>(product));
}

} // namespace

// Color3B

Color3B::Color3B(const Color4B& color)
    : r(color.r)
    , g(color.g)
    , b(color.b)
{}

bool Color3B::operator==(const Color3B& right) const
{
    return r == right.r && g == right.g && b == right.b;
}

// Constexpr constructors with constant arguments initialise these colours before any dynamic
// initialiser runs, so other static objects may read them.
const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

// Color4B

Color4B::Color4B(const Color3B& color)
    : r(color.r)
    , g(color.g)
    , b(color.b)
    , a(255)
{}

Color4B::Color4B(const Color4F& color)
    : r(lowByteOfProduct(color.r))
    , g(lowByteOfProduct(color.g))
    , b(lowByteOfProduct(color.b))
    , a(lowByteOfProduct(color.a))
{
}

bool Color4B::operator==(const Color4B& right) const
{
    return r == right.r && g == right.g && b == right.b && a == right.a;
}

bool Color4B::operator!=(const Color4B& right) const
{
    return !(*this == right);
}

bool Color4B::operator==(const Color4F& right) const
{
    return byteMatches(r, right.r) && byteMatches(g, right.g) && byteMatches(b, right.b) && byteMatches(a, right.a);
}

bool Color4B::operator!=(const Color4F& right) const
{
    return !(*this == right);
}

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);

// Color4F

Color4F::Color4F(const Color3B& color)
    : r(color.r / 255.0f)
    , g(color.g / 255.0f)
    , b(color.b / 255.0f)
    , a(1.0f)
{
}

const Color4F Color4F::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const Color4F Color4F::YELLOW(1.0f, 1.0f, 0.0f, 1.0f);
const Color4F Color4F::GREEN(0.0f, 1.0f, 0.0f, 1.0f);
const Color4F Color4F::BLUE(0.0f, 0.0f, 1.0f, 1.0f);
const Color4F Color4F::RED(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::MAGENTA(1.0f, 0.0f, 1.0f, 1.0f);
const Color4F Color4F::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::ORANGE(1.0f, 0.5f, 0.0f, 1.0f);
// Converting this to bytes gives 165 (0.65 times 255 is 165.75, cut), so it does not equal the
// byte GRAY of 166.
const Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1.0f);

// BlendFunc: GL_ZERO 0, GL_ONE 1, GL_SRC_ALPHA 0x302, GL_ONE_MINUS_SRC_ALPHA 0x303.

const BlendFunc BlendFunc::DISABLE = {1, 0};
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {1, 0x303};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {0x302, 0x303};
const BlendFunc BlendFunc::ADDITIVE = {0x302, 1};

const std::string STD_STRING_EMPTY;

} // namespace kite
