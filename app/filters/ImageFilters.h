#pragma once
// The neighbourhood and image filters of the catalogue: sharpen, drop
// shadow (an edge darkening toned sepia), the two-image test filter and the
// mask filter, which composes a new texture for the sprite.

#include "app/filters/Filter.h"
#include "kite/math/Vec2.h"

#include <string>

namespace kite::extension {

class SharpenFilter : public Filter
{
public:
    SharpenFilter();
    static SharpenFilter* create();
    static SharpenFilter* create(float sharpness, float widthFactor, float heightFactor);
    static SharpenFilter* create(float sharpness, int amount);
    void setParameter(float sharpness, float widthFactor, float heightFactor);
    void setParameter(float sharpness, int amount);
    // A non-zero amount sets the factors from the sprite's size.
    void initSprite(FilteredSprite* sprite) override;
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    float getWidthFactor() const { return widthFactor; }
    float getHeightFactor() const { return heightFactor; }

protected:
    float sharpness, widthFactor, heightFactor;
    int amount;
};

class DropShadowFilter : public Filter
{
public:
    DropShadowFilter();
    static DropShadowFilter* create();
    static DropShadowFilter* create(float ignored);
    void setParameter(float ignored);
    // The window is 480 x 320 whatever the sprite's size.
    void initSprite(FilteredSprite* sprite) override;
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    const kite::Vec2& getResolution() const { return resolution; }

protected:
    kite::Vec2 resolution;
};

// Shows "dirt.png" wherever "mask10.png" is opaque.
class TestFilter : public Filter
{
public:
    TestFilter();
    static TestFilter* create();
    static TestFilter* create(float ignored);
    void setParameter(float ignored);
    void initSprite(FilteredSprite* sprite) override;
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    // Binds the two images to the program's samplers (kept in the program
    // state, so they stay bound when the sprite is drawn).
    void setUniforms(kite::GLProgram* program) override;
};

// Gives the sprite a new texture: the picture frame "helloworld.png" kept
// where the mask (a sprite frame, or an image file) is opaque.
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
