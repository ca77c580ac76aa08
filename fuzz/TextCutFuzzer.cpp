// The system-font text's cut: a long text in a fixed box is drawn from the
// first part of it that decides the lines the box shows. Whatever the text
// and the box, that draws, pixel for pixel, what the whole text's layout
// draws in the same box.
//
// Input: four bytes of box width, box height, font size and alignment, then
// one byte a piece of text: its low five bits pick the piece (letters of
// both directions, digits, brackets, spaces, paragraph breaks, directional
// embeddings, overrides, isolates and marks, Han, a combining accent), its
// high three bits repeat it 1 to 128 times, so that a few bytes make a text
// longer than the first part. The alignment's top bit (left out of the
// alignment) turns pieces 28 to 30 into two emoji skin-tone modifiers and a
// full-width comma: modifiers that follow no emoji base make breaks inside a
// cluster.

#include "kite/platform/linux/PangoTextRenderer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kTextCutPieces[32] = {
    "a",
    "kite ",
    " ",
    "(",
    ")",
    "[",
    "]",
    "\xD7\x90", // Hebrew alef
    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", // a Hebrew word
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 ", // an Arabic word
    "\xD9\xA1", // Arabic-Indic digit one
    "12",
    "\n",
    "\r\n",
    "\xE2\x80\xA9", // paragraph separator
    "\xE2\x80\xAA", // left-to-right embedding
    "\xE2\x80\xAB", // right-to-left embedding
    "\xE2\x80\xAC", // pop directional formatting
    "\xE2\x80\xAD", // left-to-right override
    "\xE2\x80\xAE", // right-to-left override
    "\xE2\x81\xA6", // left-to-right isolate
    "\xE2\x81\xA7", // right-to-left isolate
    "\xE2\x81\xA8", // first-strong isolate
    "\xE2\x81\xA9", // pop directional isolate
    "\xE2\x80\x8E", // left-to-right mark
    "\xE2\x80\x8F", // right-to-left mark
    "\xE5\xA4\xA9", // Han
    "\xCC\x81", // combining acute accent
    "$",
    "-",
    ",",
    "\xE3\x80\x8C", // CJK corner bracket
};

const char* const kSkinTonePieces[3] = {
    "\xF0\x9F\x8F\xBB", // light skin tone
    "\xF0\x9F\x8F\xBF", // dark skin tone
    "\xEF\xBC\x8C", // full-width comma
};

std::string textCutEscaped(const std::string& text)
{
    std::string out;
    char hex[8];
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

struct TextCutRenderers
{
    kite::PangoTextRenderer cut;
    kite::PangoTextRenderer whole;

    TextCutRenderers()
    {
        cut.setMaxBitmapSize(4096);
        whole.setMaxBitmapSize(4096);
        whole.setLaysOutWholeTexts(true);
    }
};

} // namespace

// What fontconfig allocates for Pango's font caches, as in the tests'
// suppressions (tests/lsan.supp).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TextCutRenderers* renderers = new TextCutRenderers();
    if (size < 5) {
        return 0;
    }
    kite::FontDefinition definition;
    definition.fontSize = 8 + data[2] % 17;
    definition.fontDimensions = kite::Size(static_cast<float>(8 + data[0] % 200), static_cast<float>(1 + data[1] % 80));
    const uint8_t align = data[3] & 0x7F;
    const bool skinTones = (data[3] & 0x80) != 0;
    std::string text;
    for (size_t i = 4; i < size && text.size() < 8192; ++i) {
        const unsigned index = data[i] & 0x1F;
        const char* piece = skinTones && index >= 28 && index <= 30 ? kSkinTonePieces[index - 28] : kTextCutPieces[index];
        for (int n = 1 << (data[i] >> 5); n > 0; --n) {
            text += piece;
        }
    }

    kite::Data cutPixels, wholePixels;
    int cutW = -1, cutH = -1, wholeW = -1, wholeH = -1;
    const bool cutDrawn = renderers->cut.renderText(text.c_str(), definition, align, cutPixels, cutW, cutH);
    const bool wholeDrawn = renderers->whole.renderText(text.c_str(), definition, align, wholePixels, wholeW, wholeH);
    if (cutDrawn != wholeDrawn || cutW != wholeW || cutH != wholeH || cutPixels.getSize() != wholePixels.getSize()
        || (cutPixels.getSize() > 0
            && std::memcmp(cutPixels.getBytes(), wholePixels.getBytes(), static_cast<size_t>(cutPixels.getSize())) != 0)) {
        std::fprintf(stderr, "the cut draws otherwise than the whole layout: size %d in %g x %g, align 0x%02X:\n%s\n",
                     definition.fontSize, definition.fontDimensions.width, definition.fontDimensions.height, align,
                     textCutEscaped(text).c_str());
        std::abort();
    }
    return 0;
}
