/*
 * Draws live particles as copies of a 3D model, one sprite a particle. Sprites are loaded late:
 * render calls fillSprites while the list is shorter than the quota, and the first load also
 * measures the model. Particles take sprites in list order each frame, so a sprite may serve a
 * different particle than before, and its colour, opacity and transform are written anew ahead of
 * its draw. When no sprite can be had at all, the render hides itself.
 */
#include "kite/particle3d/renders/FxParticle3DModelRender.h"

#include "kite/3d/Sprite3D.h"
#include "kite/math/AABB.h"
#include "kite/math/Mat4.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxResourceNames.h"
#include "kite/particle3d/core/ParticleSystemContext.h"

#include <cmath>
#include <new>

namespace kite {

namespace {

// Below this a model counts as flat along the axis.
constexpr float kModelRenderFlatExtent = 1e-6f;

uint8_t modelRenderByte(float component)
{
    const float value = component * 255.f;
    // The negated comparison also sends NaN to 0. Fractions are cut off further down: 0.5 gives
    // 127.5 and so 127.
    if (!(value > 0.f))
        return 0;
    return value >= 255.f ? 255 : static_cast<uint8_t>(value);
}

} // namespace

FxParticle3DModelRender::FxParticle3DModelRender()
    : _spriteSize(0.f, 0.f, 0.f)
    , _modelLoads(false)
    , _modelFailed(false)
{
    _autoRotate = true;
}

FxParticle3DModelRender::~FxParticle3DModelRender()
{
    // Balances the retain made in fillSprites.
    for (Sprite3D* sprite : _spriteList)
        sprite->release();
}

FxParticle3DModelRender* FxParticle3DModelRender::create(const std::string& modelFile, const std::string& texFile)
{
    auto* render = new (std::nothrow) FxParticle3DModelRender();
    if (!render)
        return nullptr;
    render->_modelFile = modelFile;
    render->_texFile = texFile;
    render->autorelease();
    return render;
}

// Returns false only when there is still no sprite; if loading stops early, the sprites made so
// far are kept and used.
bool FxParticle3DModelRender::fillSprites(unsigned int quota)
{
    if (_spriteList.empty()) {
        if (_modelFile.empty() || !fxResourceNameAllowed(_modelFile, "model"))
            return false;
    } else if (!_modelLoads) {
        return true;
    }
    const bool textureAllowed = fxResourceNameAllowed(_texFile, "texture");
    while (_spriteList.size() < quota) {
        Sprite3D* sprite = Sprite3D::create(_modelFile);
        if (!sprite)
            break;
        // An empty or refused name leaves the meshes untextured.
        sprite->setTexture(textureAllowed ? _texFile : std::string());
        sprite->retain();
        _spriteList.push_back(sprite);
    }
    if (_spriteList.empty())
        return false;
    if (!_modelLoads) {
        _modelLoads = true;
        Vec3 corners[8];
        // Measured once, from the first sprite, before render has given it a transform. The
        // difference of the two corners serves as the model's extent along each axis.
        _spriteList.front()->getAABB().getCorners(corners);
        _spriteSize = corners[3] - corners[6];
    }
    return true;
}

void FxParticle3DModelRender::render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem)
{
    // Hides the render again if it was made visible after a failed load, so the load is not
    // retried.
    if (_modelFailed)
        _isVisible = false;
    if (!_isVisible || !particleSystem)
        return;
    if (_spriteList.size() < particleSystem->getParticleQuota() && !fillSprites(particleSystem->getParticleQuota())) {
        // Nothing to draw with, now or later.
        _modelFailed = true;
        _isVisible = false;
        return;
    }

    Quaternion nodeRotation;
    transform.decompose(nullptr, &nodeRotation, nullptr);
    // These divide the particle's size: a model 4 wide on a particle 2 wide is scaled by 0.5. A
    // flat axis uses 1 instead, which avoids dividing by zero.
    const Vec3 size(std::fabs(_spriteSize.x) < kModelRenderFlatExtent ? 1.f : _spriteSize.x,
                    std::fabs(_spriteSize.y) < kModelRenderFlatExtent ? 1.f : _spriteSize.y,
                    std::fabs(_spriteSize.z) < kModelRenderFlatExtent ? 1.f : _spriteSize.z);

    size_t index = 0;
    for (Particle3D* p : particleSystem->getParticlePool().getActiveDataList()) {
        // The list can be shorter than the live count when loading stopped early; the remaining
        // particles are not drawn this frame.
        if (index >= _spriteList.size())
            break;
        auto* particle = static_cast<FxParticle3D*>(p);
        Quaternion rotation = nodeRotation;
        rotation.multiply(particle->orientation);
        Mat4 model;
        Mat4::createRotation(rotation, &model);
        Mat4 scale;
        Mat4::createScale(particle->width / size.x, particle->height / size.y, particle->depth / size.z, &scale);
        model.multiply(scale);
        // Written after the scale is multiplied in, so the particle's position is not scaled.
        model.m[12] = particle->position.x;
        model.m[13] = particle->position.y;
        model.m[14] = particle->position.z;
        Sprite3D* sprite = _spriteList[index++];
        sprite->setColor(Color3B(modelRenderByte(particle->color.x), modelRenderByte(particle->color.y),
                                 modelRenderByte(particle->color.z)));
        sprite->setOpacity(modelRenderByte(particle->color.w));
        // The sprite's own transform too: its frustum test reads its box there.
        sprite->setNodeToParentTransform(model);
        sprite->draw(renderer, model, 0);
    }
}

FxRender* FxParticle3DModelRender::clone()
{
    // Only the file names are handed over; the copy loads its own sprites when it is first drawn.
    FxParticle3DModelRender* copy = create(_modelFile, _texFile);
    if (copy)
        copyAttributesTo(copy);
    return copy;
}

void FxParticle3DModelRender::copyAttributesTo(FxRender* render)
{
    FxRender::copyAttributesTo(render);
}

} // namespace kite
