#pragma once
// kite::ParticleSystem: the 2D particle emitter. It owns up to a fixed number
// of particle records in one zero-filled block, emits them at its emission
// rate, moves them every frame in the gravity or the radius mode and fades
// their colour, size and spin toward the end values; live particles stay
// packed at the front of the block (a dead one is replaced by the last live
// one). Each live particle's quad is written in the same loop into the
// quads a subclass names once an update (getQuadTarget), or, when it names
// none, handed to updateQuadWithParticle, which the base leaves empty:
// ParticleSystemQuad draws the particles, by itself or through a
// ParticleBatchNode.
//
// Systems load from particle property lists (a dictionary of fixed keys).
// Those come from outside: an emitter type other than 0 or 1, a particle
// count outside 0 ... MAX_PARTICLES or embedded image data that does not
// decode fails the load; a texture name that is absolute or climbs with ".."
// is refused (the embedded image is tried instead), so a list never reaches
// files outside the search paths. Main thread only.

#include <cstdint>
#include <string>

#include "kite/2d/Node.h"
#include "kite/2d/sprite/TextureProtocol.h"
#include "kite/base/Types.h"
#include "kite/base/Value.h"
#include "kite/base/VertexTypes.h"
#include "kite/math/Vec2.h"

namespace kite {

class ParticleBatchNode;
class Texture2D;

// One particle slot; all floats 32-bit, 104 bytes.
struct sParticle
{
    Vec2 pos;
    Vec2 startPos;

    Color4F color;
    Color4F deltaColor;

    float size;
    float deltaSize;

    float rotation;
    float deltaRotation;

    float timeToLive;

    unsigned int atlasIndex;

    // Gravity mode.
    struct
    {
        Vec2 dir;
        float radialAccel;
        float tangentialAccel;
    } modeA;

    // Radius mode.
    struct
    {
        float angle;
        float degreesPerSecond;
        float radius;
        float deltaRadius;
    } modeB;
};

class ParticleSystem : public Node, public TextureProtocol
{
public:
    enum class Mode
    {
        GRAVITY,
        RADIUS,
    };

    enum class PositionType
    {
        // Live particles stay where they are in the world.
        FREE,
        // Live particles stay where they are in the parent's space.
        RELATIVE,
        // Live particles move with the emitter.
        GROUPED,
    };

    // The end size or end radius that keeps the start value.
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;
    // A duration that never ends.
    static constexpr float DURATION_INFINITY = -1.0f;
    // Particle quads are addressed with unsigned 16-bit indices (four
    // vertices each): no system holds more.
    static constexpr int MAX_PARTICLES = 16384;

    // Autoreleased, or null when the list can't be loaded.
    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int numberOfParticles);

    ~ParticleSystem() override;

    // initWithTotalParticles(150).
    bool init() override;
    // Reads the property list at the name's full path; its folder is where
    // a texture named in it is looked for.
    bool initWithFile(const std::string& plistFile);
    bool initWithDictionary(const ValueMap& dictionary);
    bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);
    // n zero-filled slots and the default settings; false (and nothing else
    // changed) for a count outside 0 ... MAX_PARTICLES or no memory.
    virtual bool initWithTotalParticles(int numberOfParticles);

    // Starts the slot at the particle count; false when every slot lives.
    bool addParticle();
    void initParticle(sParticle* particle);
    // Emission stops; live particles finish their lives.
    void stopSystem();
    // Emission restarts; every live particle is ended by the next update.
    void resetSystem();
    bool isFull() const;

    // Writes the particle's quad; nothing in the base.
    virtual void updateQuadWithParticle(sParticle* particle, const Vec2& newPosition);

    // Where an update writes the live particles' quads: a particle's quad is
    // quads[base + its atlas index] when byAtlasIndex (a batch's atlas), else
    // quads[its slot]. Without quads (the base) every particle goes to
    // updateQuadWithParticle instead.
    struct QuadTarget
    {
        V3F_C4B_T2F_Quad* quads = nullptr;
        int base = 0;
        bool byAtlasIndex = false;
        bool opacityModifyRGB = false;

        V3F_C4B_T2F_Quad* quadOf(const sParticle& particle, int slot) const
        {
            return &quads[byAtlasIndex ? base + static_cast<int>(particle.atlasIndex) : slot];
        }
    };
    virtual QuadTarget getQuadTarget();
    // After each update of a visible, unbatched system; nothing in the base.
    virtual void postStep();
    virtual void updateWithNoTime();

    virtual bool isAutoRemoveOnFinish() const;
    virtual void setAutoRemoveOnFinish(bool var);

    // ---- gravity mode ----------------------------------------------------------------

    virtual const Vec2& getGravity();
    virtual void setGravity(const Vec2& g);
    virtual float getSpeed() const;
    virtual void setSpeed(float speed);
    virtual float getSpeedVar() const;
    virtual void setSpeedVar(float speed);
    virtual float getTangentialAccel() const;
    virtual void setTangentialAccel(float t);
    virtual float getTangentialAccelVar() const;
    virtual void setTangentialAccelVar(float t);
    virtual float getRadialAccel() const;
    virtual void setRadialAccel(float t);
    virtual float getRadialAccelVar() const;
    virtual void setRadialAccelVar(float t);
    virtual bool getRotationIsDir() const;
    virtual void setRotationIsDir(bool t);

    // ---- radius mode ------------------------------------------------------------------

    virtual float getStartRadius() const;
    virtual void setStartRadius(float startRadius);
    virtual float getStartRadiusVar() const;
    virtual void setStartRadiusVar(float startRadiusVar);
    virtual float getEndRadius() const;
    virtual void setEndRadius(float endRadius);
    virtual float getEndRadiusVar() const;
    virtual void setEndRadiusVar(float endRadiusVar);
    // Degrees per second.
    virtual float getRotatePerSecond() const;
    virtual void setRotatePerSecond(float degrees);
    virtual float getRotatePerSecondVar() const;
    virtual void setRotatePerSecondVar(float degrees);

    virtual bool isActive() const;
    // Source alpha onto one.
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);

    virtual ParticleBatchNode* getBatchNode() const;
    // Not retained; with a batch node every slot's atlas index is its number.
    virtual void setBatchNode(ParticleBatchNode* batchNode);

    virtual int getTotalParticles() const;
    // The base only stores the count; the quad system reallocates.
    virtual void setTotalParticles(int totalParticles);

    // ---- TextureProtocol ---------------------------------------------------------------

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    // Without premultiplied alpha in the texture, (1, 771) becomes (770, 771).
    virtual void updateBlendFunc();

    // ---- Node ---------------------------------------------------------------------------

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void setScale(float s) override;
    void setScaleX(float newScaleX) override;
    void setScaleY(float newScaleY) override;
    void setRotation(float newRotation) override;
    using Node::setScale;

    void setOpacityModifyRGB(bool opacityModifyRGB) override { _opacityModifyRGB = opacityModifyRGB; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    // ---- plain settings ---------------------------------------------------------------

    int getParticleCount() const { return _particleCount; }
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    float getElapsed() const { return _elapsed; }
    float getEmitCounter() const { return _emitCounter; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& pos) { _sourcePosition = pos; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& pos) { _posVar = pos; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float startSize) { _startSize = startSize; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float sizeVar) { _startSizeVar = sizeVar; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float endSize) { _endSize = endSize; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float sizeVar) { _endSizeVar = sizeVar; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float pinVar) { _startSpinVar = pinVar; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float endSpin) { _endSpin = endSpin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float endSpinVar) { _endSpinVar = endSpinVar; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    int getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int index) { _atlasIndex = index; }
    // +1, or -1 for lists whose y axis points down.
    int getYCoordFlipped() const { return _yCoordFlipped; }
    bool isTransformDirty() const { return _transformSystemDirty; }
    const std::string& getPlistFile() const { return _plistFile; }
    const std::string& getConfigName() const { return _configName; }
    // The slots, particle count of them live.
    const sParticle* getParticles() const { return _particles; }

    // A list's "textureFileName" resolved against the list's folder (its
    // own folder part is replaced by the list's); empty for a name that is
    // absolute or climbs with "..".
    static std::string resolveTextureName(const std::string& textureName, const std::string& dirname);

protected:
    ParticleSystem();

    // Loads the list's texture: the file, else the embedded image data. False
    // only when embedded data is present and does not decode.
    bool loadTexture(const ValueMap& dictionary, const std::string& dirname);

    std::string _plistFile;
    std::string _configName;

    float _elapsed;

    // Gravity mode.
    struct
    {
        Vec2 gravity;
        float speed;
        float speedVar;
        float tangentialAccel;
        float tangentialAccelVar;
        float radialAccel;
        float radialAccelVar;
        bool rotationIsDir;
    } modeA;

    // Radius mode.
    struct
    {
        float startRadius;
        float startRadiusVar;
        float endRadius;
        float endRadiusVar;
        float rotatePerSecond;
        float rotatePerSecondVar;
    } modeB;

    sParticle* _particles;
    float _emitCounter;
    // The slot the update step is at; after a step, the live count.
    int _particleIdx;

    ParticleBatchNode* _batchNode;
    int _atlasIndex;

    bool _transformSystemDirty;
    // Slots allocated (the quad system grows this only upward).
    int _allocatedParticles;

    bool _isActive;
    int _particleCount;
    float _duration;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life;
    float _lifeVar;
    float _angle;
    float _angleVar;
    Mode _emitterMode;
    float _startSize;
    float _startSizeVar;
    float _endSize;
    float _endSizeVar;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    float _startSpin;
    float _startSpinVar;
    float _endSpin;
    float _endSpinVar;
    float _emissionRate;
    int _totalParticles;
    Texture2D* _texture;
    BlendFunc _blendFunc;
    bool _opacityModifyRGB;
    int _yCoordFlipped;
    PositionType _positionType;
    bool _isAutoRemoveOnFinish;

private:
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;
};

} // namespace kite
