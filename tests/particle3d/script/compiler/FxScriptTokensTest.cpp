// The particle-script keyword table: fixed slots, the doubled keywords, the
// empty tail and case-sensitive words.

#include "kite/particle3d/script/compiler/FxScriptTokens.h"

#include <gtest/gtest.h>

namespace {

// Compares the keyword table with literal words at fixed slot numbers, then checks the form of its
// entries. The position counts as much as the word, since some words stand in two slots: "point"
// is at 40 and at 245.
TEST(FxScriptTokensTest, SlotsHoldTheirKeywords)
{
    const struct
    {
        int slot;
        const char* keyword;
    } cases[] = {
        {0, "group_mask"},
        {26, "material"},
        {40, "point"},
        {46, "system"},
        {59, "technique"},
        {74, "renderer"},
        {85, "emitter"},
        {101, "start_texture_coords_range"},
        {102, "end_texture_coords_range"},
        {113, "affector"},
        {120, "observer"},
        {124, "handler"},
        {125, "behaviour"},
        {245, "point"},
        {246, "box"},
        {279, "gravity"},
        {322, "start_texture_coords_range"},
        {323, "end_texture_coords_range"},
        {379, "Box"},
        {380, "Sphere"},
        {381, "Capsule"},
        {422, "scene_node_position"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.keyword, kite::token[c.slot]) << "slot " << c.slot;
    // These two differ only in the case of the first letter, so they must stay separate words.
    EXPECT_NE(kite::token[246], kite::token[379]);
}

TEST(FxScriptTokensTest, EveryNamedSlotIsALowerCaseWordAndTheRestAreEmpty)
{
    for (int slot = 0; slot < kite::FX_TOKEN_KEYWORDS; ++slot) {
        const std::string& word = kite::token[slot];
        // A gap among the named slots stops the test at once.
        ASSERT_FALSE(word.empty()) << "slot " << slot;
        // Box, Sphere and Capsule begin with a capital, which the letter check below would reject.
        if (slot >= 379 && slot <= 381)
            continue;
        for (char ch : word)
            EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_')
                << "slot " << slot << ": " << word;
    }
    // Slots past the keywords exist but must hold empty strings.
    for (int slot = kite::FX_TOKEN_KEYWORDS; slot < kite::FX_TOKEN_SLOTS; ++slot)
        EXPECT_TRUE(kite::token[slot].empty()) << "slot " << slot;
}

} // namespace
