/*
 * Parses brace notation in two layers: splitWithForm checks the shape of one pair and cuts it in
 * two, and readNumber turns each piece into a float. RectFromString first strips the outer braces
 * and then uses the same splitter for the point and for the size. Only the shape is checked, so
 * text that is no number still reaches utils::atof.
 */
#include "kite/base/GeometryStrings.h"

#include <vector>

#include "kite/base/ktUtils.h"

namespace kite {

namespace {

// Splits "{a,b}" into its two pieces. Text around the first brace pair is
// ignored; spaces stay inside the pieces for the number reader.
bool splitWithForm(const std::string& content, std::vector<std::string>& parts)
{
    if (content.empty())
        return false;

    size_t open = content.find('{');
    size_t close = content.find('}');
    if (open == std::string::npos || close == std::string::npos || open > close)
        return false;

    std::string inner = content.substr(open + 1, close - open - 1);
    // Refuses "{}" and a nested opening such as "{{1,2}", whose inner text would be "{1,2".
    if (inner.empty() || inner.find('{') != std::string::npos)
        return false;

    std::vector<std::string> pieces;
    size_t begin = 0;
    size_t comma;
    while ((comma = inner.find(',', begin)) != std::string::npos) {
        pieces.push_back(inner.substr(begin, comma - begin));
        begin = comma + 1;
    }
    pieces.push_back(inner.substr(begin));

    // "1,2,3" yields three pieces and "1," an empty second one; both are refused, and parts stays
    // untouched.
    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty())
        return false;
    parts.swap(pieces);
    return true;
}

float readNumber(const std::string& text)
{
    return static_cast<float>(utils::atof(text.c_str()));
}

} // namespace

Vec2 PointFromString(const std::string& str)
{
    std::vector<std::string> parts;
    if (!splitWithForm(str, parts))
        return Vec2::ZERO;
    return Vec2(readNumber(parts[0]), readNumber(parts[1]));
}

Size SizeFromString(const std::string& str)
{
    std::vector<std::string> parts;
    if (!splitWithForm(str, parts))
        return Size::ZERO;
    return Size(readNumber(parts[0]), readNumber(parts[1]));
}

Rect RectFromString(const std::string& str)
{
    if (str.empty())
        return Rect::ZERO;

    // The outer pair runs from the first "{" to the third "}".
    size_t left = str.find('{');
    size_t right = str.find('}');
    // In "{{1,2},{3,4}}" right moves from index 5 to 11 and then 12, which makes content
    // "{1,2},{3,4}". With fewer than three closing braces it ends as npos.
    for (int i = 0; i < 2 && right != std::string::npos; ++i)
        right = str.find('}', right + 1);
    if (left == std::string::npos || right == std::string::npos || left > right)
        return Rect::ZERO;

    std::string content = str.substr(left + 1, right - left - 1);

    // The point pair ends at its "}"; the next "," separates the size pair.
    size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos)
        return Rect::ZERO;
    // Searching from pointEnd skips the comma inside the point pair: in that example it finds
    // index 5, not 2.
    size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos)
        return Rect::ZERO;

    std::vector<std::string> point;
    std::vector<std::string> size;
    if (!splitWithForm(content.substr(0, comma), point) || !splitWithForm(content.substr(comma + 1), size))
        return Rect::ZERO;

    return Rect(readNumber(point[0]), readNumber(point[1]), readNumber(size[0]), readNumber(size[1]));
}

} // namespace kite
