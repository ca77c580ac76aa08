/*
 * Converts blend mode words to enum values and brings angles into a half turn either side of zero.
 */
#include "app/bones/data/BonesTypes.h"

#include <cmath>

namespace bones {

BlendMode getBlendModeByString(const std::string& word)
{
    static const struct
    {
        const char* word;
        BlendMode mode;
    } modes[] = {
        {"add", BLEND_ADD},
        {"alpha", BLEND_ALPHA},
        {"darken", BLEND_DARKEN},
        {"difference", BLEND_DIFFERENCE},
        {"erase", BLEND_ERASE},
        {"hardLight", BLEND_HARD_LIGHT},
        {"invert", BLEND_INVERT},
        {"layer", BLEND_LAYER},
        {"lighten", BLEND_LIGHTEN},
        {"multiply", BLEND_MULTIPLY},
        {"normal", BLEND_NORMAL},
        {"overlay", BLEND_OVERLAY},
        {"screen", BLEND_SCREEN},
        {"shader", BLEND_SHADER},
        {"subtract", BLEND_SUBTRACT},
    };
    // "hardLight" gives BLEND_HARD_LIGHT, while "hardlight" matches nothing and falls through to
    // BLEND_NORMAL.
    for (const auto& entry : modes)
        if (word == entry.word)
            return entry.mode;
    return BLEND_NORMAL;
}

float normalizeAngle(float radians)
{
    // fmod keeps the sign of its input and leaves less than a full turn, so one correction is
    // enough: 4.0 becomes about -2.283, and -4.0 about 2.283.
    float angle = static_cast<float>(std::fmod(static_cast<double>(radians), 6.2831854820251465));
    if (angle > 3.1415927f)
        angle -= 6.2831855f;
    if (angle < -3.1415927f)
        angle += 6.2831855f;
    return angle;
}

} // namespace bones
