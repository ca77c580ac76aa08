#pragma once
// A filtered sprite drawn live through the program of its one filter.

#include "app/filters/FilteredSprite.h"

namespace kite::extension {

class FilteredSpriteWithOne : public FilteredSprite
{
public:
    static FilteredSpriteWithOne* create();
    static FilteredSpriteWithOne* create(const char* file);
    static FilteredSpriteWithOne* create(const char* file, const kite::Rect& rect);
    static FilteredSpriteWithOne* createWithTexture(kite::Texture2D* texture);
    static FilteredSpriteWithOne* createWithTexture(kite::Texture2D* texture, const kite::Rect& rect);
    // A rotated frame is first drawn upright into a texture of its own.
    static FilteredSpriteWithOne* createWithSpriteFrame(kite::SpriteFrame* frame);
    static FilteredSpriteWithOne* createWithSpriteFrameName(const char* name);

    // The one filter, whatever the index.
    Filter* getFilter(unsigned int index = 0) override;
    // A null filter is ignored.
    void setFilter(Filter* filter) override;
    // Only setFilter attaches a filter to this kind: ignored.
    void setFilters(kite::Vector<Filter*>& filters) override;
    void clearFilter() override;
    void drawFilter() override;
    bool updateFilters() override;
};

} // namespace kite::extension
