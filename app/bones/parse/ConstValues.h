/*
 * Declares the names by which the XML reader asks tinyxml2 for child elements and attributes. In
 * the reader, the plain constants name elements and those starting with A_ name attributes, so
 * TEXT and A_TEXT are looked up in different ways. The constants are std::string objects without
 * initializers here: each one that is used needs a single definition in a source file, and other
 * static initializers must not count on them being built already.
 */
#pragma once
// The element and attribute names of skeleton and texture-atlas documents.
// The reader takes every element and attribute name it meets from here;
// a name outside this table is refused as an unknown keyword.

#include <string>

namespace bones {

class ConstValues
{
public:
    static const std::string BONES;
    static const std::string ARMATURE;
    static const std::string SKIN;
    static const std::string BONE;
    static const std::string SLOT;
    static const std::string DISPLAY;
    static const std::string ANIMATION;
    static const std::string TIMELINE;
    static const std::string FRAME;
    // Read under bones, displays, areas and timeline frames; for bones the pivot attributes are
    // not read.
    static const std::string TRANSFORM;
    static const std::string COLOR_TRANSFORM;
    static const std::string RECTANGLE;
    static const std::string ELLIPSE;
    static const std::string TEXT;
    // The text's colour, read as plain channel values, unlike COLOR_TRANSFORM with its offsets and
    // multipliers.
    static const std::string COLOR;
    static const std::string SCALING_GRID;
    static const std::string TEXTURE_ATLAS;
    static const std::string SUB_TEXTURE;
    static const std::string A_ROTATED;
    // The four frame attributes take effect only when both width and height are above zero.
    static const std::string A_FRAME_X;
    static const std::string A_FRAME_Y;
    static const std::string A_FRAME_WIDTH;
    static const std::string A_FRAME_HEIGHT;
    static const std::string A_VERSION;
    static const std::string A_IMAGE_PATH;
    static const std::string A_FRAME_RATE;
    static const std::string A_NAME;
    static const std::string A_PARENT;
    static const std::string A_LENGTH;
    static const std::string A_TYPE;
    static const std::string A_FADE_IN_TIME;
    // Written in frames and converted to milliseconds with the root's frame rate.
    static const std::string A_DURATION;
    // Read on animations and on timelines, with separate handling of a missing value.
    static const std::string A_SCALE;
    static const std::string A_OFFSET;
    static const std::string A_LOOP;
    static const std::string A_EVENT;
    static const std::string A_EVENT_PARAMETERS;
    static const std::string A_SOUND;
    static const std::string A_ACTION;
    // Stored inverted, as the frame's visible flag.
    static const std::string A_HIDE;
    static const std::string A_AUTO_TWEEN;
    static const std::string A_TWEEN_EASING;
    static const std::string A_TWEEN_ROTATE;
    static const std::string A_TWEEN_SCALE;
    static const std::string A_DISPLAY_INDEX;
    static const std::string A_Z_ORDER;
    static const std::string A_BLENDMODE;
    static const std::string A_WIDTH;
    static const std::string A_HEIGHT;
    static const std::string A_INHERIT_ROTATION;
    static const std::string A_INHERIT_SCALE;
    static const std::string A_X;
    static const std::string A_Y;
    // Both skews are written in degrees and kept in radians.
    static const std::string A_SKEW_X;
    static const std::string A_SKEW_Y;
    static const std::string A_SCALE_X;
    static const std::string A_SCALE_Y;
    static const std::string A_PIVOT_X;
    static const std::string A_PIVOT_Y;
    // The offsets are kept as whole numbers, while the multipliers below are percentages, so 50
    // becomes 0.5.
    static const std::string A_ALPHA_OFFSET;
    static const std::string A_RED_OFFSET;
    static const std::string A_GREEN_OFFSET;
    static const std::string A_BLUE_OFFSET;
    static const std::string A_ALPHA_MULTIPLIER;
    static const std::string A_RED_MULTIPLIER;
    static const std::string A_GREEN_MULTIPLIER;
    static const std::string A_BLUE_MULTIPLIER;
    static const std::string A_ALPHA;
    static const std::string A_RED;
    static const std::string A_GREEN;
    static const std::string A_BLUE;
    // The edges of the scaling grid, read as whole numbers.
    static const std::string A_LEFT;
    static const std::string A_RIGHT;
    static const std::string A_TOP;
    static const std::string A_BOTTOM;
    static const std::string A_BOLD;
    static const std::string A_ITALIC;
    static const std::string A_SIZE;
    static const std::string A_FACE;
    static const std::string A_ALIGN_H;
    static const std::string A_ALIGN_V;
    static const std::string A_LINE_TYPE;
    static const std::string A_TEXT_TYPE;
    static const std::string A_TEXT;
    static const std::string A_HTML_TEXT;
    static const std::string A_LETTER_SPACING;
    static const std::string A_LINE_SPACING;
    static const std::string A_MAX_CHARACTERS;
    static const std::string A_SCALE_X_OFFSET;
    static const std::string A_SCALE_Y_OFFSET;
};

} // namespace bones
