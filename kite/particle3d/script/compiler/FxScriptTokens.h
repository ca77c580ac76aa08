#pragma once
// The particle-script keyword table: the translators name a property or a
// section by its fixed slot here (slot 279 is "gravity" for every one of
// them), so the order of the table is part of the script language. Slots 0
// to 422 hold the keywords, the rest are empty; the table never changes.

#include <string>

namespace kite {

constexpr int FX_TOKEN_SLOTS = 1000;
constexpr int FX_TOKEN_KEYWORDS = 423;

extern const std::string token[FX_TOKEN_SLOTS];

} // namespace kite
