/*
 * Builds the four kinds of light node and turns their current state into the MeshLight values used
 * for drawing. A direction is not stored as such: it goes in as a pitch and yaw rotation and is
 * read back from the node's transform, so turning the node or its ancestors turns the light. Each
 * create passes the new object through finishCreate before setting its properties, and onEnter and
 * onExit keep the scene's light list in step with the tree.
 */
#include "kite/3d/Light.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "kite/2d/Scene.h"
#include "kite/math/Mat4.h"

namespace kite {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

// The negated third column (the local Z axis) of a transform.
Vec3 negatedZAxis(const Mat4& transform)
{
    return Vec3(-transform.m[8], -transform.m[9], -transform.m[10]);
}

// Takes over the new light's first reference: success hands it to the autorelease pool, so a
// caller that keeps the light must retain it or add it to a parent, while a failed init releases
// it at once. A null from the nothrow new comes back as nullptr.
template <class Light>
Light* finishCreate(Light* light)
{
    if (light && light->init()) {
        light->autorelease();
        return light;
    }
    if (light)
        light->release();
    return nullptr;
}

} // namespace

// ---- BaseLight -------------------------------------------------------------------------------

BaseLight::BaseLight()
    : _intensity(1.0f)
    , _lightFlag(1)
    , _enabled(true)
{
}

BaseLight::~BaseLight() = default;

MeshLight BaseLight::getMeshLight() const
{
    MeshLight light;
    light.enabled = _enabled;
    light.flag = _lightFlag;
    light.color = getDisplayedColor();
    light.intensity = _intensity;
    auto worldPosition = [this]() {
        // Elements 12 to 14 are the translation column, so the position includes the ancestors'
        // transforms.
        const Mat4 transform = getNodeToWorldTransform();
        return Vec3(transform.m[12], transform.m[13], transform.m[14]);
    };
    // The casts below rely on getLightType matching the real class, so a new subclass must not
    // return a type that belongs to another one. Fields a kind does not use, such as the position
    // of a directional light, keep what MeshLight starts with.
    switch (getLightType()) {
    case LightType::DIRECTIONAL:
        light.type = MeshLight::Type::DIRECTIONAL;
        light.direction = static_cast<const DirectionLight*>(this)->getDirectionInWorld();
        break;
    case LightType::POINT:
        light.type = MeshLight::Type::POINT;
        light.position = worldPosition();
        light.range = static_cast<const PointLight*>(this)->getRange();
        break;
    case LightType::SPOT: {
        const auto* spot = static_cast<const SpotLight*>(this);
        light.type = MeshLight::Type::SPOT;
        light.position = worldPosition();
        light.direction = spot->getDirectionInWorld();
        light.range = spot->getRange();
        light.cosInnerAngle = spot->getCosInnerAngle();
        light.cosOuterAngle = spot->getCosOuterAngle();
        break;
    }
    case LightType::AMBIENT:
        light.type = MeshLight::Type::AMBIENT;
        break;
    }
    return light;
}

void BaseLight::onEnter()
{
    if (Scene* scene = getScene()) {
        std::vector<BaseLight*>& lights = scene->_lights;
        if (std::find(lights.begin(), lights.end(), this) == lights.end())
            lights.push_back(this);
    }
    Node::onEnter();
}

void BaseLight::onExit()
{
    // The list holds plain pointers and no reference is taken for them, so the entry has to go
    // when the light leaves the tree, or the scene would keep a dangling pointer. A light that is
    // not listed is simply passed over.
    if (Scene* scene = getScene()) {
        std::vector<BaseLight*>& lights = scene->_lights;
        auto it = std::find(lights.begin(), lights.end(), this);
        if (it != lights.end())
            lights.erase(it);
    }
    Node::onExit();
}

// Only the ratios of the components count, so the direction need not have unit length. For (0, -1,
// -1) the horizontal length is 1, giving pitch -45 and yaw 0 degrees; for (1, 0, 0) pitch is 0 and
// yaw is -90. Straight up or down works too, since atan2 accepts a zero horizontal length.
void BaseLight::setRotationFromDirection(const Vec3& direction)
{
    const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    const float pitch = -std::atan2(-direction.y, horizontal) * kDegreesPerRadian;
    const float yaw = std::atan2(-direction.x, -direction.z) * kDegreesPerRadian;
    setRotation3D(Vec3(pitch, yaw, 0.0f));
}

// ---- DirectionLight ----------------------------------------------------------------------------

DirectionLight::DirectionLight() = default;
DirectionLight::~DirectionLight() = default;

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color)
{
    DirectionLight* light = finishCreate(new (std::nothrow) DirectionLight());
    if (light) {
        light->setDirection(direction);
        light->setColor(color);
    }
    return light;
}

void DirectionLight::setDirection(const Vec3& direction)
{
    setRotationFromDirection(direction);
}

Vec3 DirectionLight::getDirection() const
{
    return negatedZAxis(getNodeToParentTransform());
}

Vec3 DirectionLight::getDirectionInWorld() const
{
    return negatedZAxis(getNodeToWorldTransform());
}

// ---- PointLight ----------------------------------------------------------------------------------

PointLight::PointLight()
    : _range(0.0f)
{
}

PointLight::~PointLight() = default;

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range)
{
    PointLight* light = finishCreate(new (std::nothrow) PointLight());
    if (light) {
        light->setPosition3D(position);
        light->setColor(color);
        light->_range = range;
    }
    return light;
}

// ---- SpotLight -------------------------------------------------------------------------------------

SpotLight::SpotLight()
    : _range(0.0f)
    , _innerAngle(0.0f)
    , _cosInnerAngle(1.0f)
    , _outerAngle(0.0f)
    , _cosOuterAngle(1.0f)
{
}

SpotLight::~SpotLight() = default;

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range)
{
    SpotLight* light = finishCreate(new (std::nothrow) SpotLight());
    if (light) {
        light->setDirection(direction);
        light->setPosition3D(position);
        light->setColor(color);
        light->setInnerAngle(innerAngle);
        light->setOuterAngle(outerAngle);
        light->_range = range;
    }
    return light;
}

void SpotLight::setDirection(const Vec3& direction)
{
    setRotationFromDirection(direction);
}

// Read from the matrix in the parent's space; node scale can make the length differ from 1.
Vec3 SpotLight::getDirection() const
{
    return negatedZAxis(getNodeToParentTransform());
}

Vec3 SpotLight::getDirectionInWorld() const
{
    return negatedZAxis(getNodeToWorldTransform());
}

// The cosine is kept beside the angle because getMeshLight passes on cosines. An angle of 0 gives
// 1, as in the constructor, and about 1.047 gives 0.5. Changing the angle field without this
// setter would leave the two out of step.
void SpotLight::setInnerAngle(float angle)
{
    _innerAngle = angle;
    _cosInnerAngle = std::cos(angle);
}

void SpotLight::setOuterAngle(float angle)
{
    _outerAngle = angle;
    _cosOuterAngle = std::cos(angle);
}

// ---- AmbientLight ------------------------------------------------------------------------------------

AmbientLight::AmbientLight() = default;
AmbientLight::~AmbientLight() = default;

AmbientLight* AmbientLight::create(const Color3B& color)
{
    // There is no position, direction or range to set here; colour and the inherited intensity
    // describe this light.
    AmbientLight* light = finishCreate(new (std::nothrow) AmbientLight());
    if (light)
        light->setColor(color);
    return light;
}

} // namespace kite
