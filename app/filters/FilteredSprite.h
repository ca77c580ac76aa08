#pragma once
// A sprite that holds a list of filters. FilteredSpriteWithOne draws live
// through its one filter's program; FilteredSpriteWithMulti bakes a chain
// of filters into a texture, one pass a frame.

#include "app/filters/Filter.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/base/Vector.h"

namespace kite {
class RenderTexture;
}

namespace kite::extension {

class FilteredSprite : public kite::Sprite
{
public:
    // The filter at index, or null past the end.
    virtual Filter* getFilter(unsigned int index = 0);
    virtual void setFilter(Filter* filter) = 0;
    virtual kite::Vector<Filter*>& getFilters();
    virtual void setFilters(kite::Vector<Filter*>& filters);
    virtual void clearFilter() = 0;
    virtual void drawFilter() = 0;
    virtual bool updateFilters() = 0;

    // The sprite's draw, always as a 2D command.
    void draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags) override;

    // Draws what is queued now (a render target's pass), so that a read-back
    // that follows sees it.
    static void renderQueuedNow();
    // An autoreleased texture of what the target holds (upright), or null.
    static kite::Texture2D* textureOfTarget(kite::RenderTexture* target);

protected:
    kite::Vector<Filter*> filters;
};

} // namespace kite::extension
