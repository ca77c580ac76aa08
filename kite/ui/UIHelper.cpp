/*
 * Searches widget trees, cuts UTF-8 text by character, limits cap insets and drives the layout
 * pass. The three seek functions share one recursive search and differ in the test they hand it.
 * doLayout and LayoutComponent::refreshLayout call each other in turn, so one call on a root works
 * down through the children that carry a layout component. _activeLayout gates that pass and is
 * read again at each level.
 */
#include "kite/ui/UIHelper.h"

#include "kite/2d/Node.h"
#include "kite/ui/UILayoutComponent.h"
#include "kite/ui/UIWidget.h"

#include <algorithm>
#include <functional>

namespace kite {
namespace ui {

bool _activeLayout = true;

namespace {

// Depth-first search that tests a widget before its children, so the first match in child order
// wins and the root itself can be the result.
Widget* seekWidget(Widget* root, const std::function<bool(Widget*)>& matches)
{
    if (!root)
        return nullptr;
    if (matches(root))
        return root;
    // A child that is not a Widget casts to null and ends that branch at the null check above, so
    // widgets below a plain node are not found.
    for (Node* child : root->getChildren()) {
        if (Widget* found = seekWidget(dynamic_cast<Widget*>(child), matches))
            return found;
    }
    return nullptr;
}

// Bytes of the UTF-8 character led by b; 0 for a byte that leads none.
size_t utf8CharacterLength(unsigned char b)
{
    // The high bits of the lead byte give the length: 0xE4 & 0xF0 is 0xE0, so it leads 3 bytes. A
    // continuation byte (10xxxxxx) passes none of the tests and yields 0.
    if (b < 0x80)
        return 1;
    if ((b & 0xE0) == 0xC0)
        return 2;
    if ((b & 0xF0) == 0xE0)
        return 3;
    if ((b & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

Widget* Helper::seekWidgetByTag(Widget* root, int tag)
{
    return seekWidget(root, [tag](Widget* widget) { return widget->getTag() == tag; });
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name)
{
    // Capturing the name by reference is enough because the search ends before this call returns.
    return seekWidget(root, [&name](Widget* widget) { return widget->getName() == name; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int actionTag)
{
    return seekWidget(root, [actionTag](Widget* widget) { return widget->getActionTag() == actionTag; });
}

// Both start and length count characters, not bytes. In "aéb", start 1 and length 1 give byte
// offsets 1 and 3, so the two bytes of "é" are returned. A start at or past the end gives an empty
// string.
std::string Helper::getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                             std::string::size_type length)
{
    if (length == 0)
        return std::string();
    // Offsets of character start and character start + length (or the end).
    size_t first = std::string::npos;
    size_t end = str.size();
    size_t offset = 0;
    std::string::size_type index = 0;
    // Tests for overflow before adding: with start 2 and length npos, start + length would wrap
    // round to 1 and end the cut too early.
    const bool toTheEnd = length > std::string::npos - start;
    const std::string::size_type last = toTheEnd ? std::string::npos : start + length;
    while (offset < str.size()) {
        if (index == start)
            first = offset;
        // Stopping here means that bytes after the wanted range are not examined, so a malformed
        // byte there does not spoil the result.
        if (index == last) {
            end = offset;
            break;
        }
        const size_t bytes = utf8CharacterLength(static_cast<unsigned char>(str[offset]));
        // A byte that cannot lead a character makes the whole result empty, even when part of the
        // range has already been passed.
        if (bytes == 0)
            return std::string();
        offset += bytes;
        ++index;
    }
    if (first == std::string::npos || first >= str.size())
        return std::string();
    // A last character that is cut short can carry offset past the end of the string; end still
    // holds str.size() then, so the remaining bytes are returned.
    return str.substr(first, std::min(end, str.size()) - first);
}

// The axes are handled separately: insets 50 wide and 10 high on a 40 x 40 image lose their x and
// width but keep their y and height. An inset exactly as large as the image is kept.
Rect Helper::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize)
{
    Rect result = capInsets;
    if (textureSize.width < capInsets.size.width) {
        result.origin.x = 0;
        result.size.width = 0;
    }
    if (textureSize.height < capInsets.size.height) {
        result.origin.y = 0;
        result.size.height = 0;
    }
    return result;
}

void Helper::changeLayoutSystemActiveState(bool active)
{
    _activeLayout = active;
}

void Helper::doLayout(Node* rootNode)
{
    if (!_activeLayout || !rootNode)
        return;
    for (Node* node : rootNode->getChildren()) {
        // The name must equal the one LayoutComponent gives itself, or its components are no
        // longer found. A child without one is passed over together with its subtree.
        auto* component = dynamic_cast<LayoutComponent*>(node->getComponent("__ui_layout"));
        if (component && node->getParent())
            component->refreshLayout();
    }
}

} // namespace ui
} // namespace kite
