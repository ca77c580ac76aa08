#pragma once
// What a node drawn from one texture offers: the texture and the blend
// function its draw command uses.

#include "kite/base/Types.h"

namespace kite {

class Texture2D;

class TextureProtocol
{
public:
    virtual ~TextureProtocol() {}

    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

} // namespace kite
