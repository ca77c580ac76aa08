#pragma once
// Keeps particles out of an axis-aligned box around the affector (or, with
// inner collision, inside it): a particle that reaches a face bounces off it
// or flows along it, and is flagged as collided.

#include "kite/math/AABB.h"
#include "kite/particle3d/affectors/FxBaseCollider.h"

namespace kite {

// What a script sets on a box collider, copied whole to its copies.
struct FxBoxColliderAttributes
{
    float _width = 0.f;
    float _height = 0.f;
    float _depth = 0.f;
    bool _innerCollision = false;
};

class FxBoxCollider : public FxBaseCollider, protected FxBoxColliderAttributes
{
public:
    static const float DEFAULT_WIDTH;
    static const float DEFAULT_HEIGHT;
    static const float DEFAULT_DEPTH;

    static FxBoxCollider* create();

    void setWidth(float width) { _width = width; }
    float getWidth() const { return _width; }
    void setHeight(float height) { _height = height; }
    float getHeight() const { return _height; }
    void setDepth(float depth) { _depth = depth; }
    float getDepth() const { return _depth; }
    void setInnerCollision(bool innerCollision) { _innerCollision = innerCollision; }
    bool isInnerCollision() const { return _innerCollision; }
    const AABB& getBox() const { return _box; }

    // The face nearest to the particle turns (bounce) or stops (flow) the
    // matching component of its direction; x before y before z.
    void calculateDirectionAfterCollision(FxParticle3D* particle);

    void preUpdateAffector(float deltaTime) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxBoxCollider();
    ~FxBoxCollider() override;

    void calculateBounds();
    bool isSmallestValue(float value, const Vec3& particlePosition) const;

    float _xmin;
    float _xmax;
    float _ymin;
    float _ymax;
    float _zmin;
    float _zmax;
    AABB _box;
    Vec3 _predictedPosition;
};

} // namespace kite
