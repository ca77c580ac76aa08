#pragma once
// A filtered sprite that bakes a chain of filters into a texture through an
// off-screen target, one filter pass per frame, then shows the baked
// texture with the plain sprite program.

#include "app/filters/FilteredSprite.h"

namespace kite {
class RenderTexture;
}

namespace kite::extension {

class FilteredSpriteWithOne;

class FilteredSpriteWithMulti : public FilteredSprite
{
public:
    FilteredSpriteWithMulti();
    ~FilteredSpriteWithMulti() override;

    // An empty sprite whose update runs every frame.
    static FilteredSpriteWithMulti* create();
    static FilteredSpriteWithMulti* create(const char* file);
    static FilteredSpriteWithMulti* create(const char* file, const kite::Rect& rect);
    static FilteredSpriteWithMulti* createWithTexture(kite::Texture2D* texture);
    static FilteredSpriteWithMulti* createWithTexture(kite::Texture2D* texture, const kite::Rect& rect);
    static FilteredSpriteWithMulti* createWithSpriteFrame(kite::SpriteFrame* frame);
    static FilteredSpriteWithMulti* createWithSpriteFrameName(const char* name);

    void setTSTexture(kite::Texture2D* texture);
    kite::Texture2D* getTSTexture() const { return tsTexture; }
    void setTSFrame(kite::SpriteFrame* frame);
    kite::SpriteFrame* getTSFrame() const { return tsFrame; }
    void setTSRect(const kite::Rect& rect) { tsRect = rect; }
    kite::Rect getTSRect() const { return tsRect; }

    // The chain is always given as a list: ignored.
    void setFilter(Filter* filter) override;
    // Ends a running chain and shows the unfiltered source.
    void clearFilter() override;
    void drawFilter() override;
    // Starts the chain from the source; false without a source.
    bool updateFilters() override;
    // One pass of the chain, or installing its result.
    void update(float dt) override;

    // Index of the next pass, -1 when no chain runs.
    int getPassIndex() const { return passIndex; }

protected:
    kite::Texture2D* tsTexture;
    kite::SpriteFrame* tsFrame;
    kite::Rect tsRect;
    FilteredSpriteWithOne* passSprite;
    kite::RenderTexture* passTarget;
    int passIndex;
};

} // namespace kite::extension
