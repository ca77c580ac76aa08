#pragma once
// Scene lights: nodes that put themselves in their scene's light list while
// they are inside its tree (onEnter to onExit), from where the scene loop
// hands them to the mesh commands to feed the lit shaders. A light's colour is the node's colour;
// direction and spot lights shine along their local -Z axis, so their
// direction is the node's orientation. Main thread only.

#include "kite/2d/Node.h"
#include "kite/base/Types.h"
#include "kite/math/Vec3.h"
#include "kite/renderer/MeshLight.h"

namespace kite {

enum class LightType
{
    DIRECTIONAL = 0,
    POINT = 1,
    SPOT = 2,
    AMBIENT = 3,
};

class BaseLight : public Node
{
public:
    virtual LightType getLightType() const = 0;

    void setIntensity(float intensity) { _intensity = intensity; }
    float getIntensity() const { return _intensity; }

    // Bit mask matched against a mesh's light mask (1 = the first light bit).
    void setLightFlag(unsigned int flag) { _lightFlag = flag; }
    unsigned int getLightFlag() const { return _lightFlag; }

    // A disabled light stays registered; the mesh command skips it.
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    // Adds the light to its scene's list (once), then enters as a node.
    void onEnter() override;
    // Takes the light out of its scene's list, then exits as a node.
    void onExit() override;

    // The light as the mesh commands take it, as it is now.
    MeshLight getMeshLight() const;

    // Turns the node so that its local -Z axis points along `direction`
    // (pitch about X, then yaw about Y, no roll).
    void setRotationFromDirection(const Vec3& direction);

protected:
    BaseLight();
    ~BaseLight() override;

    float _intensity;
    unsigned int _lightFlag;
    bool _enabled;
};

class DirectionLight : public BaseLight
{
public:
    static DirectionLight* create(const Vec3& direction, const Color3B& color);

    LightType getLightType() const override { return LightType::DIRECTIONAL; }

    void setDirection(const Vec3& direction);
    // In the parent's space; not normalised.
    Vec3 getDirection() const;
    // In world space; not normalised.
    Vec3 getDirectionInWorld() const;

protected:
    DirectionLight();
    ~DirectionLight() override;
};

class PointLight : public BaseLight
{
public:
    static PointLight* create(const Vec3& position, const Color3B& color, float range);

    LightType getLightType() const override { return LightType::POINT; }

    float getRange() const { return _range; }
    void setRange(float range) { _range = range; }

protected:
    PointLight();
    ~PointLight() override;

    float _range;
};

class SpotLight : public BaseLight
{
public:
    // Angles in radians.
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range);

    LightType getLightType() const override { return LightType::SPOT; }

    void setDirection(const Vec3& direction);
    Vec3 getDirection() const;
    Vec3 getDirectionInWorld() const;

    float getRange() const { return _range; }
    void setRange(float range) { _range = range; }

    // Each stores the angle (radians) and its cosine.
    void setInnerAngle(float angle);
    float getInnerAngle() const { return _innerAngle; }
    float getCosInnerAngle() const { return _cosInnerAngle; }
    void setOuterAngle(float angle);
    float getOuterAngle() const { return _outerAngle; }
    float getCosOuterAngle() const { return _cosOuterAngle; }

protected:
    SpotLight();
    ~SpotLight() override;

    float _range;
    float _innerAngle;
    float _cosInnerAngle;
    float _outerAngle;
    float _cosOuterAngle;
};

class AmbientLight : public BaseLight
{
public:
    static AmbientLight* create(const Color3B& color);

    LightType getLightType() const override { return LightType::AMBIENT; }

protected:
    AmbientLight();
    ~AmbientLight() override;
};

} // namespace kite
