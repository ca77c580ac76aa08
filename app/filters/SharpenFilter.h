#pragma once
// Sharpens against the four neighbours, computed per vertex.

#include "app/filters/Filter.h"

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

} // namespace kite::extension
