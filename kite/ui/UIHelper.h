#pragma once
// Static functions of the widget framework used by widgets and scripts.

namespace kite {

class Node;

namespace ui {

// Switches the whole layout-component system: while false, Helper::doLayout
// refreshes nothing. True at start.
extern bool _activeLayout;

class Helper
{
public:
    // Refreshes the layout component of every ordinary child of the node that
    // has one; each refresh goes on down its own children.
    static void doLayout(Node* rootNode);
};

} // namespace ui
} // namespace kite
