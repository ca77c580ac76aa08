#pragma once
// Colour value types, blend-function pairs and the shared empty string.

#include <cstdint>
#include <string>

namespace kite {

struct Color4B;
struct Color4F;

// An opaque colour with 8-bit channels.
struct Color3B
{
    constexpr Color3B()
        : r(0)
        , g(0)
        , b(0)
    {}
    constexpr Color3B(uint8_t red, uint8_t green, uint8_t blue)
        : r(red)
        , g(green)
        , b(blue)
    {}
    // Drops the alpha channel.
    Color3B(const Color4B& color);

    bool operator==(const Color3B& right) const;
    bool operator!=(const Color3B& right) const { return !(*this == right); }

    uint8_t r;
    uint8_t g;
    uint8_t b;

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B BLUE;
    static const Color3B GREEN;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

// A colour with 8-bit channels and alpha.
struct Color4B
{
    constexpr Color4B()
        : r(0)
        , g(0)
        , b(0)
        , a(0)
    {}
    constexpr Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
        : r(red)
        , g(green)
        , b(blue)
        , a(alpha)
    {}
    // Opaque: alpha 255.
    Color4B(const Color3B& color);
    // Each channel times 255, truncated toward zero; the low byte is kept.
    Color4B(const Color4F& color);

    bool operator==(const Color4B& right) const;
    bool operator!=(const Color4B& right) const;
    // Each byte equals the float channel times 255, truncated.
    bool operator==(const Color4F& right) const;
    bool operator!=(const Color4F& right) const;

    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B BLUE;
    static const Color4B GREEN;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

// A colour with float channels in [0, 1].
struct Color4F
{
    constexpr Color4F()
        : r(0.0f)
        , g(0.0f)
        , b(0.0f)
        , a(0.0f)
    {}
    constexpr Color4F(float red, float green, float blue, float alpha)
        : r(red)
        , g(green)
        , b(blue)
        , a(alpha)
    {}
    // Each channel divided by 255; alpha 1.
    Color4F(const Color3B& color);

    float r;
    float g;
    float b;
    float a;

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F BLUE;
    static const Color4F GREEN;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

// An OpenGL source/destination blend-factor pair.
struct BlendFunc
{
    uint32_t src;
    uint32_t dst;

    // GL_ONE, GL_ZERO: blending off.
    static const BlendFunc DISABLE;
    // GL_ONE, GL_ONE_MINUS_SRC_ALPHA: colours already multiplied by alpha.
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA: straight alpha.
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    // GL_SRC_ALPHA, GL_ONE: light-like accumulation.
    static const BlendFunc ADDITIVE;

    bool operator==(const BlendFunc& right) const { return src == right.src && dst == right.dst; }
    bool operator!=(const BlendFunc& right) const { return !(*this == right); }
};

// The shared empty string, returned by reference where an API has no string to give.
extern const std::string STD_STRING_EMPTY;

} // namespace kite
