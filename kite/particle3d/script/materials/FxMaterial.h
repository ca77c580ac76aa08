#pragma once
// One material of a material script: the lighting colours, the blend
// function, the depth flags and the texture a technique draws with. Made by
// the material translator and kept by the material cache.

#include "kite/base/Ref.h"
#include "kite/base/Types.h"
#include "kite/math/Vec4.h"

#include <string>

namespace kite {

class FxMaterial : public Ref
{
public:
    // A new autoreleased material with the defaults below, or null.
    static FxMaterial* create();

    FxMaterial();

    // The script the material was read from and its name there.
    std::string fileName;
    std::string name;
    bool isEnabledLight;
    Vec4 ambientColor;
    Vec4 diffuseColor;
    Vec4 specularColor;
    Vec4 emissiveColor;
    float shininess;
    // GL_ONE, GL_ZERO until a pass names a scene blend.
    BlendFunc blendFunc;
    bool depthTest;
    bool depthWrite;
    std::string textureFile;
    // GL_CLAMP_TO_EDGE, GL_REPEAT or GL_MIRRORED_REPEAT.
    unsigned int wrapMode;
};

} // namespace kite
