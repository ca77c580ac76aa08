#pragma once
// What the renderer's classes, and the layers above them, reach of the frame
// loop besides the foundation's part: its renderer, its texture cache and the
// view it shows. The frame loop (the Director) implements it and installs
// itself when it starts.

#include "kite/base/BaseContext.h"

namespace kite {

class GLView;
class Renderer;
class TextureCache;

class RendererContext : public BaseContext
{
public:
    // The installed context; the first call before there is one makes the
    // frame loop (see BaseContext::current).
    static RendererContext* current();
    // Installs it as the foundation's context too.
    static void install(RendererContext* context);

    virtual Renderer* getRenderer() const = 0;
    virtual TextureCache* getTextureCache() const = 0;
    // Null until the frame loop is given a view.
    virtual GLView* getOpenGLView() const = 0;

protected:
    RendererContext() = default;
    ~RendererContext() = default;
};

} // namespace kite
