#pragma once
// Scene utilities for the script bindings and tools: screen capture to an
// image file, collecting the children that match a name, and the world
// bounding box of a node together with its visible descendants. All of them
// belong on the main thread.

#include <functional>
#include <string>
#include <vector>

#include "kite/math/Geometry.h"

namespace kite {

class Node;

namespace utils {

// Asks for a capture of the framebuffer when the Director's Renderer next
// renders; returns at once. The whole GL view frame is read, turned upright
// and saved with Image::saveToFile (JPEG when the name ends in ".jpg" or
// ".jpeg", else PNG; alpha dropped; an empty name fails). A relative file
// name is placed in the writable folder. afterCaptured, when given, receives the save result and the path.
// Every request is served: several requests before one render give one file
// and one callback each, in request order.
void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured,
                   const std::string& filename);

// Every node the name pattern of Node::enumerateChildren matches under node,
// in the order reported; empty when nothing matches.
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// The union, in world coordinates, of the node's content box and the cascade
// boxes of its visible children; boxes with no positive width or height take
// no part. The empty rectangle when nothing takes part (or node is null).
Rect getCascadeBoundingBox(Node* node);

} // namespace utils

} // namespace kite
