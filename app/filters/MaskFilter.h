#pragma once
// Gives the sprite a new texture: the picture frame "helloworld.png" kept
// where the mask (a sprite frame, or an image file) is opaque.

#include "app/filters/Filter.h"

#include <string>

namespace kite::extension {

class MaskFilter : public Filter
{
public:
    MaskFilter();
    static MaskFilter* create();
    void setIsSpriteFrame(bool isSpriteFrame);
    void setMaskName(const std::string& maskName);
    const std::string& getMaskName() const { return maskName; }
    void initSprite(FilteredSprite* sprite) override;

protected:
    std::string maskName;
    bool isSpriteFrame;
};

} // namespace kite::extension
