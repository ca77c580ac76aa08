/*
 * Sets up a material that overwrites what lies behind it, with depth test and depth write on;
 * create returns it autoreleased, so a caller that keeps it must retain it.
 */
#include "kite/particle3d/script/materials/FxMaterial.h"

#include <GLES2/gl2.h>

#include <new>

namespace kite {

FxMaterial* FxMaterial::create()
{
    auto* material = new (std::nothrow) FxMaterial();
    if (material)
        material->autorelease();
    return material;
}

FxMaterial::FxMaterial()
    : isEnabledLight(true)
    , ambientColor(1.f, 1.f, 1.f, 1.f)
    , diffuseColor(1.f, 1.f, 1.f, 1.f)
    , specularColor(0.f, 0.f, 0.f, 0.f)
    , emissiveColor(0.f, 0.f, 0.f, 0.f)
    , shininess(0.f)
    , blendFunc {GL_ONE, GL_ZERO}
    , depthTest(true)
    , depthWrite(true)
    , wrapMode(GL_CLAMP_TO_EDGE)
{
}

} // namespace kite
