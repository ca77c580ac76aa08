#pragma once
// kite::PlatformGLView: the platform's own GL view class (kite::GLViewImpl,
// which lives in the backend folder) as the layers above the platform reach
// it: its creators and its run-time type name, for the script bindings. The
// backend implements it next to its view. Main thread only.

#include <string>

#include "kite/math/Geometry.h"

namespace kite {

class GLView;

class PlatformGLView
{
public:
    // The creators of the platform's view; each gives an autoreleased view
    // or null when the GL surface cannot be made.
    static GLView* create(const std::string& viewName);
    static GLView* createWithFullScreen(const std::string& viewName);
    static GLView* createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor = 1.0f);

    // The run-time type name of the platform's view class.
    static const char* runtimeTypeName();

    PlatformGLView() = delete;
};

} // namespace kite
