#pragma once
// The texture cache: one texture per image file, loaded once.
#include "base/Ref.h"
namespace kite {
class TextureCache : public Ref
{
public:
    // Ends the loader thread; nothing to end yet.
    void waitForQuit() {}
};
} // namespace kite
