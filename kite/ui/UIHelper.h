#pragma once
// Static functions of the widget framework used by widgets and scripts:
// searches of a widget tree, UTF-8 substrings, cap insets limited to a
// texture, and the switch of the layout-component system.

#include "kite/math/Geometry.h"

#include <string>

namespace kite {

class Node;

namespace ui {

// Switches the whole layout-component system: while false, Helper::doLayout
// refreshes nothing. True at start.
extern bool _activeLayout;

class Widget;

class Helper
{
public:
    // Depth-first, the root first, then its widget children in child order
    // (nothing below a child that is not a widget); null when none matches.
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekActionWidgetByActionTag(Widget* root, int actionTag);

    // length characters of str from character start, counted by their lead
    // bytes; std::string::npos as length takes the rest. A malformed lead
    // byte, or a start past the end, gives "".
    static std::string getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                                std::string::size_type length);

    // The insets, with an axis zeroed (origin and extent) where the texture
    // is smaller than the insets on it.
    static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);

    // Turns the layout-component system on or off.
    static void changeLayoutSystemActiveState(bool active);

    // Refreshes the layout component of every ordinary child of the node that
    // has one; each refresh goes on down its own children.
    static void doLayout(Node* rootNode);
};

} // namespace ui
} // namespace kite
