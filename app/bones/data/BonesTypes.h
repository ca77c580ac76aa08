#pragma once
// The enumerations and markers the skeleton records share, and the angle
// normalising every pass over their poses uses.

#include <string>

namespace bones {

// What a display entry of a slot shows.
enum DisplayType
{
    DISPLAY_IMAGE = 0,
    DISPLAY_ARMATURE = 1,
    DISPLAY_FRAME = 2,
    DISPLAY_TEXT = 3
};

enum BlendMode
{
    BLEND_ADD = 0,
    BLEND_ALPHA = 1,
    BLEND_DARKEN = 2,
    BLEND_DIFFERENCE = 3,
    BLEND_ERASE = 4,
    BLEND_HARD_LIGHT = 5,
    BLEND_INVERT = 6,
    BLEND_LAYER = 7,
    BLEND_LIGHTEN = 8,
    BLEND_MULTIPLY = 9,
    // Every slot's default; on a live slot it means the slot data's mode applies.
    BLEND_NORMAL = 10,
    BLEND_OVERLAY = 11,
    BLEND_SCREEN = 12,
    BLEND_SHADER = 13,
    BLEND_SUBTRACT = 14
};

// Markers among the tween-easing values; every other value is an easing
// strength (negative: ease in, 0: linear, up to 1: ease out, above: in and out).
constexpr float TWEEN_EASING_AUTO = 10.f; // a frame's default: linear when tweening is on
constexpr float TWEEN_EASING_NONE = 20.f; // no tween to the next frame
constexpr float TWEEN_EASING_FROM_FRAMES = 30.f; // an animation's default: each frame's own value

// The kind of a Frame: of an animation's own list, or of a bone timeline.
enum FrameKind
{
    PLAIN_FRAME = 0,
    TRANSFORM_FRAME = 1
};

enum AreaType
{
    ELLIPSE_AREA = 0,
    RECTANGLE_AREA = 1
};

enum TextAlignH
{
    ALIGN_H_LEFT = 0,
    ALIGN_H_CENTER = 1,
    ALIGN_H_RIGHT = 2,
    ALIGN_H_JUSTIFY = 3
};

enum TextAlignV
{
    ALIGN_V_TOP = 0,
    ALIGN_V_CENTER = 1,
    ALIGN_V_BOTTOM = 2 // the reader's word for it is "right"
};

// The blend mode a document word names; any other word (case counts) gives BLEND_NORMAL.
BlendMode getBlendModeByString(const std::string& word);

// The angle brought into [-pi, pi] (by a double-precision remainder of a full turn).
float normalizeAngle(float radians);

} // namespace bones
