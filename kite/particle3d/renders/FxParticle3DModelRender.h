#pragma once
// The script render "Entity": one 3D model per live particle, from a pool
// of sprites of one model file made at the first draw (one a particle of the
// quota, more when the quota grows), scaled so that the model's bounding box
// takes the particle's size and turned by the node's rotation and the
// particle's orientation. A model that cannot be loaded hides the render
// for good. Model and texture names resolve through the search paths only.

#include "kite/math/Vec3.h"
#include "kite/particle3d/core/FxRender.h"

#include <string>
#include <vector>

namespace kite {

class Sprite3D;

class FxParticle3DModelRender : public FxRender
{
public:
    // A new autoreleased render, or null.
    static FxParticle3DModelRender* create(const std::string& modelFile, const std::string& texFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem) override;
    FxRender* clone() override;
    void copyAttributesTo(FxRender* render) override;

    const std::string& getModelFile() const { return _modelFile; }
    const std::string& getTextureFile() const { return _texFile; }
    const std::vector<Sprite3D*>& getSprites() const { return _spriteList; }
    // The model's bounding-box extent; an axis along which the model is
    // flat counts as 1, so the particle's size is used as the scale there.
    const Vec3& getSpriteSize() const { return _spriteSize; }

protected:
    FxParticle3DModelRender();
    ~FxParticle3DModelRender() override;

    // Sprites up to the quota; false when the model yields none at all.
    bool fillSprites(unsigned int quota);

    std::vector<Sprite3D*> _spriteList;
    std::string _modelFile;
    std::string _texFile;
    Vec3 _spriteSize;
    // The model loaded once: growing the pool may be tried.
    bool _modelLoads;
    // The model yielded no sprite: the render stays hidden.
    bool _modelFailed;
};

} // namespace kite
