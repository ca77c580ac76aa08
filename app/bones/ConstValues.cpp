/*
 * Defines the words of the skeleton and texture documents as shared strings and tells whether a
 * given name is one of them. The constants and the table inside isKeyword() hold the same words in
 * the same order but are not linked by the compiler: a word added, renamed or removed in one must
 * be changed in the other too, or isKeyword() will disagree with the constants.
 */
#include "app/bones/ConstValues.h"

#include <cstring>

namespace bones {

// These are std::string objects, and the order in which statics of different source files are
// initialised is not fixed. Code that runs from another file's static initialiser must not rely on
// them being ready; isKeyword() can be called even then.
const std::string ConstValues::BONES = "bones";
const std::string ConstValues::ARMATURE = "armature";
const std::string ConstValues::SKIN = "skin";
const std::string ConstValues::BONE = "bone";
const std::string ConstValues::SLOT = "slot";
const std::string ConstValues::DISPLAY = "display";
const std::string ConstValues::ANIMATION = "animation";
const std::string ConstValues::TIMELINE = "timeline";
const std::string ConstValues::FRAME = "frame";
const std::string ConstValues::TRANSFORM = "transform";
const std::string ConstValues::COLOR_TRANSFORM = "colorTransform";
const std::string ConstValues::RECTANGLE = "rectangle";
const std::string ConstValues::ELLIPSE = "ellipse";
// The same text as A_TEXT further down. The two constants compare equal, so only the place where
// the word is used tells them apart.
const std::string ConstValues::TEXT = "text";
const std::string ConstValues::COLOR = "color";
const std::string ConstValues::SCALING_GRID = "scalingGrid";
// This word and SUB_TEXTURE start with a capital, unlike the rest of the list. Comparison is by
// exact case, so "textureAtlas" is not a keyword.
const std::string ConstValues::TEXTURE_ATLAS = "TextureAtlas";
const std::string ConstValues::SUB_TEXTURE = "SubTexture";
// From here on the constants carry the A_ prefix. It belongs to the C++ name only and is not part
// of the text.
const std::string ConstValues::A_ROTATED = "rotated";
const std::string ConstValues::A_FRAME_X = "frameX";
const std::string ConstValues::A_FRAME_Y = "frameY";
const std::string ConstValues::A_FRAME_WIDTH = "frameWidth";
const std::string ConstValues::A_FRAME_HEIGHT = "frameHeight";
const std::string ConstValues::A_VERSION = "version";
const std::string ConstValues::A_IMAGE_PATH = "imagePath";
const std::string ConstValues::A_FRAME_RATE = "frameRate";
const std::string ConstValues::A_NAME = "name";
const std::string ConstValues::A_PARENT = "parent";
const std::string ConstValues::A_LENGTH = "length";
const std::string ConstValues::A_TYPE = "type";
const std::string ConstValues::A_FADE_IN_TIME = "fadeInTime";
const std::string ConstValues::A_DURATION = "duration";
// A separate word from "scX" and "scY" below; none of them stands in for another.
const std::string ConstValues::A_SCALE = "scale";
const std::string ConstValues::A_OFFSET = "offset";
const std::string ConstValues::A_LOOP = "loop";
const std::string ConstValues::A_EVENT = "event";
const std::string ConstValues::A_EVENT_PARAMETERS = "eventParameters";
const std::string ConstValues::A_SOUND = "sound";
const std::string ConstValues::A_ACTION = "action";
const std::string ConstValues::A_HIDE = "hide";
const std::string ConstValues::A_AUTO_TWEEN = "autoTween";
const std::string ConstValues::A_TWEEN_EASING = "tweenEasing";
const std::string ConstValues::A_TWEEN_ROTATE = "tweenRotate";
const std::string ConstValues::A_TWEEN_SCALE = "tweenScale";
const std::string ConstValues::A_DISPLAY_INDEX = "displayIndex";
// The text is just "z", so searching the sources for a longer word will not find it.
const std::string ConstValues::A_Z_ORDER = "z";
const std::string ConstValues::A_BLENDMODE = "blendMode";
const std::string ConstValues::A_WIDTH = "width";
const std::string ConstValues::A_HEIGHT = "height";
const std::string ConstValues::A_INHERIT_ROTATION = "inheritRotation";
const std::string ConstValues::A_INHERIT_SCALE = "inheritScale";
const std::string ConstValues::A_X = "x";
const std::string ConstValues::A_Y = "y";
// The texts from here to A_BLUE_MULTIPLIER are short forms that differ from their constant names.
// Documents have to spell them exactly this way, capitals included: "skX" matches, "skx" does not.
const std::string ConstValues::A_SKEW_X = "skX";
const std::string ConstValues::A_SKEW_Y = "skY";
const std::string ConstValues::A_SCALE_X = "scX";
const std::string ConstValues::A_SCALE_Y = "scY";
const std::string ConstValues::A_PIVOT_X = "pX";
const std::string ConstValues::A_PIVOT_Y = "pY";
// Each colour channel has three words, told apart by the suffix: red is "rO" for the offset, "rM"
// for the multiplier and plain "r" for A_RED.
const std::string ConstValues::A_ALPHA_OFFSET = "aO";
const std::string ConstValues::A_RED_OFFSET = "rO";
const std::string ConstValues::A_GREEN_OFFSET = "gO";
const std::string ConstValues::A_BLUE_OFFSET = "bO";
const std::string ConstValues::A_ALPHA_MULTIPLIER = "aM";
const std::string ConstValues::A_RED_MULTIPLIER = "rM";
const std::string ConstValues::A_GREEN_MULTIPLIER = "gM";
const std::string ConstValues::A_BLUE_MULTIPLIER = "bM";
const std::string ConstValues::A_ALPHA = "a";
const std::string ConstValues::A_RED = "r";
const std::string ConstValues::A_GREEN = "g";
const std::string ConstValues::A_BLUE = "b";
const std::string ConstValues::A_LEFT = "left";
const std::string ConstValues::A_RIGHT = "right";
const std::string ConstValues::A_TOP = "top";
const std::string ConstValues::A_BOTTOM = "bottom";
const std::string ConstValues::A_BOLD = "bold";
const std::string ConstValues::A_ITALIC = "italic";
const std::string ConstValues::A_SIZE = "size";
const std::string ConstValues::A_FACE = "face";
const std::string ConstValues::A_ALIGN_H = "alignH";
const std::string ConstValues::A_ALIGN_V = "alignV";
const std::string ConstValues::A_LINE_TYPE = "lineType";
const std::string ConstValues::A_TEXT_TYPE = "textType";
// Repeats the text of TEXT, which is why "text" also appears twice in the isKeyword() table.
const std::string ConstValues::A_TEXT = "text";
const std::string ConstValues::A_HTML_TEXT = "htmlText";
const std::string ConstValues::A_LETTER_SPACING = "letterSpacing";
const std::string ConstValues::A_LINE_SPACING = "lineSpacing";
const std::string ConstValues::A_MAX_CHARACTERS = "maxCharacters";
// Built on the short "scX" form, not on "scale": the text is "scXOffset".
const std::string ConstValues::A_SCALE_X_OFFSET = "scXOffset";
const std::string ConstValues::A_SCALE_Y_OFFSET = "scYOffset";

// Compares the whole name with each table entry in turn, so "frameX" is found as its own entry and
// "frameZ" is rejected although "frame" is a keyword. The table holds only pointers to literals,
// which need no construction at run time.
bool ConstValues::isKeyword(const char* name)
{
    // Texts rather than the members: a document may be read while other
    // statics are still being made.
    static const char* const words[] = {
        "bones",
        "armature",
        "skin",
        "bone",
        "slot",
        "display",
        "animation",
        "timeline",
        "frame",
        "transform",
        "colorTransform",
        "rectangle",
        "ellipse",
        "text",
        "color",
        "scalingGrid",
        "TextureAtlas",
        "SubTexture",
        "rotated",
        "frameX",
        "frameY",
        "frameWidth",
        "frameHeight",
        "version",
        "imagePath",
        "frameRate",
        "name",
        "parent",
        "length",
        "type",
        "fadeInTime",
        "duration",
        "scale",
        "offset",
        "loop",
        "event",
        "eventParameters",
        "sound",
        "action",
        "hide",
        "autoTween",
        "tweenEasing",
        "tweenRotate",
        "tweenScale",
        "displayIndex",
        "z",
        "blendMode",
        "width",
        "height",
        "inheritRotation",
        "inheritScale",
        "x",
        "y",
        "skX",
        "skY",
        "scX",
        "scY",
        "pX",
        "pY",
        "aO",
        "rO",
        "gO",
        "bO",
        "aM",
        "rM",
        "gM",
        "bM",
        "a",
        "r",
        "g",
        "b",
        "left",
        "right",
        "top",
        "bottom",
        "bold",
        "italic",
        "size",
        "face",
        "alignH",
        "alignV",
        "lineType",
        "textType",
        "text",
        "htmlText",
        "letterSpacing",
        "lineSpacing",
        "maxCharacters",
        "scXOffset",
        "scYOffset",
    };
    // strcmp() must not be given a null pointer, so null is answered here as not a keyword. An
    // empty name passes this test and matches no entry.
    if (!name)
        return false;
    // The scan stops at the first match, so the second "text" is never reached and does no harm. A
    // name that is no keyword costs a comparison with every entry.
    for (const char* word : words)
        if (std::strcmp(word, name) == 0)
            return true;
    return false;
}

} // namespace bones
