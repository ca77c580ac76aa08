/*
 * Simulates a particle emitter: it releases particles at a set rate, moves and ages them, and
 * writes a quad for each live one. Settings come from the setters or from a dictionary read out of
 * a file; initParticle draws random values around them and copies the result into the particle.
 * Live particles fill the first _particleCount slots of a single block, where addParticle appends
 * and update overwrites a dead one with the last. initWithTotalParticles has to run first, as it
 * makes that block and resets several settings. Subclasses receive the quads through getQuadTarget
 * or updateQuadWithParticle, then postStep; with a batch node, atlasIndex ties a slot to its quad.
 */
#include "kite/2d/particles/ParticleSystem.h"
#include "kite/math/MathBase.h"
#include "kite/platform/ktPathParts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kite/2d/particles/ParticleBatchNode.h"
#include "kite/2d/particles/ParticleQuad.h"
#include "kite/base/Base64.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/Log.h"
#include "kite/base/ZipUtils.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/Image.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"

namespace kite {

namespace {

// Embedded images are small: inflating stops here instead of letting a few
// bytes of a hostile list unpack into all of memory.
constexpr ssize_t kMaxEmbeddedImageLength = 16 * 1024 * 1024;

// A value in [-1, 1) from the C library's generator.
inline float randomMinus1To1()
{
    return 2.0f * static_cast<float>(std::rand()) * (1.0f / 2147483648.0f) - 1.0f;
}

inline float clampUnit(float v)
{
    // NaN comes out as 0.
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// A list's float as an unsigned GL enum: truncated, 0 below range or NaN.
uint32_t toUnsigned(float v)
{
    // The test is negated so that NaN, which fails all comparisons, takes this branch too.
    if (!(v >= 0.0f))
        return 0;
    // Converting a float beyond the target's range is undefined in C++, so large values are held
    // at the maximum before the cast.
    if (v >= 4294967295.0f)
        return 0xffffffffu;
    return static_cast<uint32_t>(v);
}

// The key's value, or a null Value when absent.
const Value& valueOf(const ValueMap& dictionary, const char* key)
{
    // Static, so that the reference returned for an absent key outlives the call. A found value is
    // a reference into the dictionary and lasts only as long as its entry.
    static const Value kNull;
    auto it = dictionary.find(key);
    return it == dictionary.end() ? kNull : it->second;
}

float floatOf(const ValueMap& dictionary, const char* key)
{
    return valueOf(dictionary, key).asFloat();
}

int intOf(const ValueMap& dictionary, const char* key)
{
    return valueOf(dictionary, key).asInt();
}

// The folder part of a name, through its last "/"; empty without one.
std::string folderOf(const std::string& name)
{
    // "fx/fire.plist" gives "fx/", and "fire.plist" gives an empty string.
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

} // namespace

// Until an init succeeds there are no slots and both counts are 0, so isFull is true and
// addParticle refuses. The emission rate of 0 keeps update from emitting as well.
ParticleSystem::ParticleSystem()
    : _elapsed(0.0f)
    , _particles(nullptr)
    , _emitCounter(0.0f)
    , _particleIdx(0)
    , _batchNode(nullptr)
    , _atlasIndex(0)
    , _transformSystemDirty(false)
    , _allocatedParticles(0)
    , _isActive(true)
    , _particleCount(0)
    , _duration(0.0f)
    , _life(0.0f)
    , _lifeVar(0.0f)
    , _angle(0.0f)
    , _angleVar(0.0f)
    , _emitterMode(Mode::GRAVITY)
    , _startSize(0.0f)
    , _startSizeVar(0.0f)
    , _endSize(0.0f)
    , _endSizeVar(0.0f)
    , _startColor(0, 0, 0, 0)
    , _startColorVar(0, 0, 0, 0)
    , _endColor(0, 0, 0, 0)
    , _endColorVar(0, 0, 0, 0)
    , _startSpin(0.0f)
    , _startSpinVar(0.0f)
    , _endSpin(0.0f)
    , _endSpinVar(0.0f)
    , _emissionRate(0.0f)
    , _totalParticles(0)
    , _texture(nullptr)
    , _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED)
    , _opacityModifyRGB(false)
    , _yCoordFlipped(1)
    , _positionType(PositionType::FREE)
    , _isAutoRemoveOnFinish(false)
{
    // modeA holds the settings for gravity mode and modeB those for radius mode; initParticle
    // reads the set that _emitterMode selects.
    modeA.gravity = Vec2::ZERO;
    modeA.speed = 0.0f;
    modeA.speedVar = 0.0f;
    modeA.tangentialAccel = 0.0f;
    modeA.tangentialAccelVar = 0.0f;
    modeA.radialAccel = 0.0f;
    modeA.radialAccelVar = 0.0f;
    modeA.rotationIsDir = false;
    modeB.startRadius = 0.0f;
    modeB.startRadiusVar = 0.0f;
    modeB.endRadius = 0.0f;
    modeB.endRadiusVar = 0.0f;
    modeB.rotatePerSecond = 0.0f;
    modeB.rotatePerSecondVar = 0.0f;
}

ParticleSystem::~ParticleSystem()
{
    // The block comes from calloc, hence free and not delete. It may still be null if no init
    // succeeded, which free accepts.
    std::free(_particles);
    _particles = nullptr;
    KT_SAFE_RELEASE(_texture);
}

ParticleSystem* ParticleSystem::create(const std::string& plistFile)
{
    return createAutoreleased(new (std::nothrow) ParticleSystem(),
                              [&](ParticleSystem* system) { return system->initWithFile(plistFile); });
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles)
{
    return createAutoreleased(new (std::nothrow) ParticleSystem(),
                              [&](ParticleSystem* system) { return system->initWithTotalParticles(numberOfParticles); });
}

bool ParticleSystem::init()
{
    return initWithTotalParticles(150);
}

bool ParticleSystem::initWithFile(const std::string& plistFile)
{
    FileUtils* files = FileUtils::getInstance();
    if (!files)
        return false;
    _plistFile = files->fullPathForFilename(plistFile);
    const ValueMap dictionary = files->getValueMapFromFile(_plistFile);
    if (dictionary.empty()) {
        log("ParticleSystem: no particle settings in %s", plistFile.c_str());
        return false;
    }
    // The folder comes from the name as given, not from the resolved full path, so texture names
    // stay relative to the search paths: "fx/fire.plist" with texture "fire.png" looks for
    // "fx/fire.png".
    return initWithDictionary(dictionary, folderOf(plistFile));
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary)
{
    return initWithDictionary(dictionary, "");
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& dirname)
{
    // This init must precede the assignments below, because it resets the blend function and
    // emitter mode that the dictionary then sets. A count outside the permitted range ends the
    // load here.
    const int maxParticles = intOf(dictionary, "maxParticles");
    if (!initWithTotalParticles(maxParticles))
        return false;

    _configName = valueOf(dictionary, "configName").asString();
    // A non-empty configuration name changes how some numbers are read: the source blend factor as
    // a float, and three radius-mode values as integers.
    const bool configured = !_configName.empty();

    _angle = floatOf(dictionary, "angle");
    _angleVar = floatOf(dictionary, "angleVariance");
    _duration = floatOf(dictionary, "duration");

    _blendFunc.src = configured ? toUnsigned(floatOf(dictionary, "blendFuncSource"))
                                : static_cast<uint32_t>(intOf(dictionary, "blendFuncSource"));
    _blendFunc.dst = static_cast<uint32_t>(intOf(dictionary, "blendFuncDestination"));

    _startColor = Color4F(floatOf(dictionary, "startColorRed"), floatOf(dictionary, "startColorGreen"),
                          floatOf(dictionary, "startColorBlue"), floatOf(dictionary, "startColorAlpha"));
    _startColorVar = Color4F(floatOf(dictionary, "startColorVarianceRed"), floatOf(dictionary, "startColorVarianceGreen"),
                             floatOf(dictionary, "startColorVarianceBlue"), floatOf(dictionary, "startColorVarianceAlpha"));
    _endColor = Color4F(floatOf(dictionary, "finishColorRed"), floatOf(dictionary, "finishColorGreen"),
                        floatOf(dictionary, "finishColorBlue"), floatOf(dictionary, "finishColorAlpha"));
    _endColorVar = Color4F(floatOf(dictionary, "finishColorVarianceRed"), floatOf(dictionary, "finishColorVarianceGreen"),
                           floatOf(dictionary, "finishColorVarianceBlue"), floatOf(dictionary, "finishColorVarianceAlpha"));

    _startSize = floatOf(dictionary, "startParticleSize");
    _startSizeVar = floatOf(dictionary, "startParticleSizeVariance");
    _endSize = floatOf(dictionary, "finishParticleSize");
    _endSizeVar = floatOf(dictionary, "finishParticleSizeVariance");

    // Moves the node itself. The particles' own offset, _sourcePosition, is not read from the
    // dictionary.
    setPosition(floatOf(dictionary, "sourcePositionx"), floatOf(dictionary, "sourcePositiony"));
    _posVar = Vec2(floatOf(dictionary, "sourcePositionVariancex"), floatOf(dictionary, "sourcePositionVariancey"));

    _startSpin = floatOf(dictionary, "rotationStart");
    _startSpinVar = floatOf(dictionary, "rotationStartVariance");
    _endSpin = floatOf(dictionary, "rotationEnd");
    _endSpinVar = floatOf(dictionary, "rotationEndVariance");

    const int emitterType = intOf(dictionary, "emitterType");
    if (emitterType == 0) {
        _emitterMode = Mode::GRAVITY;
        modeA.gravity = Vec2(floatOf(dictionary, "gravityx"), floatOf(dictionary, "gravityy"));
        modeA.speed = floatOf(dictionary, "speed");
        modeA.speedVar = floatOf(dictionary, "speedVariance");
        modeA.radialAccel = floatOf(dictionary, "radialAcceleration");
        modeA.radialAccelVar = floatOf(dictionary, "radialAccelVariance");
        modeA.tangentialAccel = floatOf(dictionary, "tangentialAcceleration");
        modeA.tangentialAccelVar = floatOf(dictionary, "tangentialAccelVariance");
        modeA.rotationIsDir = valueOf(dictionary, "rotationIsDir").asBool();
    } else if (emitterType == 1) {
        _emitterMode = Mode::RADIUS;
        // Lists written with a configuration name store these three as whole numbers.
        const auto configuredNumber = [&](const char* key) {
            return configured ? static_cast<float>(intOf(dictionary, key)) : floatOf(dictionary, key);
        };
        modeB.startRadius = configuredNumber("maxRadius");
        modeB.startRadiusVar = floatOf(dictionary, "maxRadiusVariance");
        modeB.endRadius = configuredNumber("minRadius");
        modeB.endRadiusVar = floatOf(dictionary, "minRadiusVariance");
        modeB.rotatePerSecond = configuredNumber("rotatePerSecond");
        modeB.rotatePerSecondVar = floatOf(dictionary, "rotatePerSecondVariance");
    } else {
        // By now many settings have been overwritten, so after a false return the system holds a
        // mixture and should not be used as if it were loaded.
        log("ParticleSystem: unknown emitter type %d", emitterType);
        return false;
    }

    _life = floatOf(dictionary, "particleLifespan");
    _lifeVar = floatOf(dictionary, "particleLifespanVariance");
    // 100 particles with a life of 2 s give 50 a second. A life of 0 makes the rate infinite for a
    // non-zero count, and the interval in update then becomes 0, so one step fills all free slots.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // A batched system skips texture loading. Otherwise the blend function must already be set at
    // this point, because setTexture may replace it or turn _opacityModifyRGB on to suit the
    // texture.
    if (!_batchNode) {
        _opacityModifyRGB = false;
        if (!loadTexture(dictionary, dirname))
            return false;
        const Value& flipped = valueOf(dictionary, "yCoordFlipped");
        // An absent key has to mean 1, not 0: update multiplies the whole gravity-mode step by
        // this value, so 0 would hold those particles still.
        _yCoordFlipped = flipped.isNull() ? 1 : flipped.asInt();
    }
    return true;
}

std::string ParticleSystem::resolveTextureName(const std::string& textureName, const std::string& dirname)
{
    // The list may only name files below the search paths.
    if (!textureName.empty() && (textureName[0] == '/' || ktPathHasParentPart(textureName))) {
        // The empty result makes loadTexture skip the file and go on to the embedded image.
        log("ParticleSystem: texture name %s leaves the resource folders", textureName.c_str());
        return std::string();
    }
    const size_t slash = textureName.rfind('/');
    if (slash != std::string::npos) {
        // The list's own folder wins over the one in the name: with dirname "fx/", "art/spark.png"
        // becomes "fx/spark.png", while "fx/spark.png" stays as it is.
        if (!dirname.empty() && dirname != textureName.substr(0, slash + 1))
            return dirname + textureName.substr(slash + 1);
        return textureName;
    }
    // An empty name stays empty; joining it to the folder would make loadTexture try to open the
    // folder as an image.
    if (!dirname.empty() && !textureName.empty())
        return dirname + textureName;
    return textureName;
}

bool ParticleSystem::loadTexture(const ValueMap& dictionary, const std::string& dirname)
{
    const std::string textureName = resolveTextureName(valueOf(dictionary, "textureFileName").asString(), dirname);
    NodeContext* context = NodeContext::current();
    TextureCache* cache = context ? context->getTextureCache() : nullptr;
    if (!cache)
        return false;

    Texture2D* texture = nullptr;
    if (!textureName.empty()) {
        // A missing file is not an error here: the embedded image is tried next.
        FileUtils* files = FileUtils::getInstance();
        // The flag belongs to the shared FileUtils, so its previous value is saved and put back
        // instead of simply being switched on again.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        texture = cache->addImage(textureName);
        files->setPopupNotify(notify);
    }
    if (texture) {
        setTexture(texture);
        return true;
    }

    const std::string data = valueOf(dictionary, "textureImageData").asString();
    // No file and no embedded data still counts as success: the system is left with the texture it
    // had, possibly none.
    if (data.empty())
        return true;

    // The embedded image passes through Base64, inflation and image decoding. This function owns
    // both intermediate buffers and frees each as soon as the next stage has consumed it, on
    // failure as well as success.
    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(data.data()),
                                           static_cast<unsigned int>(data.size()), &decoded);
    if (!decoded || decodedLength <= 0) {
        std::free(decoded);
        log("ParticleSystem: embedded texture data is not Base64");
        return false;
    }
    unsigned char* inflated = nullptr;
    ssize_t inflatedLength = 0;
    const int err = ZipUtils::inflateMemoryWithHint(decoded, decodedLength, &inflated, &inflatedLength,
                                                    ZipUtils::DEFAULT_INFLATE_HINT, kMaxEmbeddedImageLength);
    std::free(decoded);
    if (err != 0 || !inflated || inflatedLength <= 0) {
        std::free(inflated);
        log("ParticleSystem: embedded texture data does not inflate");
        return false;
    }

    Image* image = new (std::nothrow) Image();
    const bool decodedImage = image && image->initWithImageData(inflated, inflatedLength);
    std::free(inflated);
    if (decodedImage)
        texture = cache->addImage(image, textureName);
    // Runs whether or not decoding worked, giving up this function's reference; the texture is
    // what remains in use.
    KT_SAFE_RELEASE(image);
    if (!texture) {
        log("ParticleSystem: embedded texture data is not an image");
        return false;
    }
    setTexture(texture);
    return true;
}

bool ParticleSystem::initWithTotalParticles(int numberOfParticles)
{
    // Zero is a valid count and gives a system that never emits.
    if (numberOfParticles < 0 || numberOfParticles > MAX_PARTICLES) {
        log("ParticleSystem: %d particles is outside 0 ... %d", numberOfParticles, MAX_PARTICLES);
        return false;
    }
    // At least one byte, so that a system of no particles still owns a block.
    sParticle* particles = static_cast<sParticle*>(std::calloc(std::max(numberOfParticles, 1), sizeof(sParticle)));
    if (!particles) {
        log("ParticleSystem: no memory for %d particles", numberOfParticles);
        return false;
    }
    // The old block is let go only after the new one exists, so a failed call leaves the earlier
    // particles and counts as they were.
    std::free(_particles);
    _particles = particles;
    _totalParticles = numberOfParticles;
    // Remembers the real size of the block, the ceiling for later setTotalParticles calls, whereas
    // _totalParticles may be lowered.
    _allocatedParticles = numberOfParticles;
    _particleCount = 0;
    _particleIdx = 0;

    // In a batch each slot needs its own quad, so the slots are numbered 0, 1, 2 and so on,
    // counted from the system's _atlasIndex.
    if (_batchNode) {
        for (int i = 0; i < _totalParticles; ++i)
            _particles[i].atlasIndex = static_cast<unsigned int>(i);
    }

    // These settings return to their defaults, so values given to them before the init are lost.
    // Life, colours, speeds and emission rate are untouched.
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    _transformSystemDirty = false;
    return true;
}

bool ParticleSystem::addParticle()
{
    if (isFull())
        return false;
    // The first slot after the live ones is reused. initParticle leaves its atlasIndex alone, so
    // in a batch the slot keeps the quad it was assigned.
    initParticle(&_particles[_particleCount]);
    ++_particleCount;
    return true;
}

void ParticleSystem::initParticle(sParticle* particle)
{
    // A life of 3 with a variance of 0.25 gives 2.75 to 3.25 s. A negative draw becomes 0, and
    // such a particle is removed by the next update.
    particle->timeToLive = std::max(0.0f, _life + _lifeVar * randomMinus1To1());

    particle->pos.x = _sourcePosition.x + _posVar.x * randomMinus1To1();
    particle->pos.y = _sourcePosition.y + _posVar.y * randomMinus1To1();

    Color4F start;
    // Both end colours are clamped before the change per second is derived, so the fade runs
    // between valid colours: red from 0.76 to 0 over 3 s changes by about -0.25 a second.
    start.r = clampUnit(_startColor.r + _startColorVar.r * randomMinus1To1());
    start.g = clampUnit(_startColor.g + _startColorVar.g * randomMinus1To1());
    start.b = clampUnit(_startColor.b + _startColorVar.b * randomMinus1To1());
    start.a = clampUnit(_startColor.a + _startColorVar.a * randomMinus1To1());
    Color4F end;
    end.r = clampUnit(_endColor.r + _endColorVar.r * randomMinus1To1());
    end.g = clampUnit(_endColor.g + _endColorVar.g * randomMinus1To1());
    end.b = clampUnit(_endColor.b + _endColorVar.b * randomMinus1To1());
    end.a = clampUnit(_endColor.a + _endColorVar.a * randomMinus1To1());

    // With a ttl of 0 the divisions below give infinity or NaN, but update drops such a particle
    // before using them.
    const float ttl = particle->timeToLive;
    particle->color = start;
    particle->deltaColor.r = (end.r - start.r) / ttl;
    particle->deltaColor.g = (end.g - start.g) / ttl;
    particle->deltaColor.b = (end.b - start.b) / ttl;
    particle->deltaColor.a = (end.a - start.a) / ttl;

    particle->size = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        particle->deltaSize = 0.0f;
    } else {
        const float endSize = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
        particle->deltaSize = (endSize - particle->size) / ttl;
    }

    const float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    particle->rotation = startSpin;
    particle->deltaRotation = (endSpin - startSpin) / ttl;

    // Records where the emitter stood at birth, which update needs to keep the particle from
    // following later movement. FREE stores the world position, RELATIVE the node's own; another
    // type stores nothing, and its particles move with the node.
    if (_positionType == PositionType::FREE)
        particle->startPos = convertToWorldSpace(Vec2::ZERO);
    else if (_positionType == PositionType::RELATIVE)
        particle->startPos = _position;

    // Degrees become radians here, for both modes: the launch direction in gravity mode, the
    // starting angle on the circle in radius mode.
    const float a = (_angle + _angleVar * randomMinus1To1()) * kDegreesToRadians;

    if (_emitterMode == Mode::GRAVITY) {
        const float speed = modeA.speed + modeA.speedVar * randomMinus1To1();
        // An angle of 90 with speed 60 gives (0, 60), straight up.
        particle->modeA.dir = Vec2(std::cos(a) * speed, std::sin(a) * speed);
        particle->modeA.radialAccel = modeA.radialAccel + modeA.radialAccelVar * randomMinus1To1();
        particle->modeA.tangentialAccel = modeA.tangentialAccel + modeA.tangentialAccelVar * randomMinus1To1();
        // Replaces the starting spin with the launch direction. The sign is turned because quads
        // rotate clockwise while atan2 counts anticlockwise: a particle moving along (0, 60) gets
        // -90. deltaRotation still applies afterwards.
        if (modeA.rotationIsDir)
            particle->rotation = -std::atan2(particle->modeA.dir.y, particle->modeA.dir.x) * kRadiansToDegrees;
    } else {
        const float startRadius = modeB.startRadius + modeB.startRadiusVar * randomMinus1To1();
        const float endRadius = modeB.endRadius + modeB.endRadiusVar * randomMinus1To1();
        particle->modeB.radius = startRadius;
        // The marker is compared with the setting itself, not with endRadius, which the random
        // variance may have shifted.
        particle->modeB.deltaRadius = modeB.endRadius == START_RADIUS_EQUAL_TO_END_RADIUS ? 0.0f : (endRadius - startRadius) / ttl;
        particle->modeB.angle = a;
        // Despite its name the particle's field holds radians a second, because update adds it
        // straight to an angle in radians.
        particle->modeB.degreesPerSecond = (modeB.rotatePerSecond + modeB.rotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
    }
}

// Ends emission only. Particles already alive go on moving in update until their time runs out.
void ParticleSystem::stopSystem()
{
    _isActive = false;
    _elapsed = _duration;
    _emitCounter = 0.0f;
}

void ParticleSystem::resetSystem()
{
    _isActive = true;
    _elapsed = 0.0f;
    // The particles are not removed here but marked as expired, so that the next update takes them
    // out in its usual way and also disables their quads in a batch. That update emits before it
    // removes, so a full system releases nothing new until the one after.
    for (int i = 0; i < _particleCount; ++i)
        _particles[i].timeToLive = 0.0f;
}

bool ParticleSystem::isFull() const
{
    return _particleCount == _totalParticles;
}

void ParticleSystem::updateQuadWithParticle(sParticle*, const Vec2&)
{
}

// A subclass that returns a target with quads has them filled directly by update; otherwise update
// calls updateQuadWithParticle for each live particle.
ParticleSystem::QuadTarget ParticleSystem::getQuadTarget()
{
    return QuadTarget();
}

void ParticleSystem::postStep()
{
}

void ParticleSystem::updateWithNoTime()
{
    // A step of 0 moves and ages nothing but rewrites the live particles' quads, for instance
    // after a change of position.
    update(0.0f);
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    // The simulation is scheduled from onEnter to onExit, so a system outside the running scene
    // stands still and resumes with its particles intact.
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit()
{
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystem::update(float dt)
{
    // A rate of 0 also stops the clock: _elapsed does not grow, so a finite duration doesn't run
    // out meanwhile.
    if (_isActive && _emissionRate != 0.0f) {
        // Despite its name this is the interval between births in seconds: 50 particles a second
        // give 0.02.
        const float rate = 1.0f / _emissionRate;
        // Time is not saved up while the system is full; otherwise freed slots would be refilled
        // in a sudden burst.
        if (_particleCount < _totalParticles)
            _emitCounter += dt;
        // The remainder carries over to the next update. At 7000 a second a step of 1/60 s holds
        // 116.67 intervals, so from an empty counter 116 particles are born and two thirds of an
        // interval is kept.
        while (_particleCount < _totalParticles && _emitCounter > rate) {
            addParticle();
            _emitCounter -= rate;
        }
        _elapsed += dt;
        if (_duration != DURATION_INFINITY && _duration < _elapsed)
            stopSystem();
    }

    _particleIdx = 0;

    Vec2 currentPosition = Vec2::ZERO;
    Mat4 worldToNode;
    Vec3 currentInNode;
    // The matrix and the emitter's position are the same for the whole step, so they are worked
    // out once before the loop.
    if (_positionType == PositionType::FREE) {
        currentPosition = convertToWorldSpace(Vec2::ZERO);
        worldToNode = getWorldToNodeTransform();
        worldToNode.transformVector(currentPosition.x, currentPosition.y, 0.0f, 1.0f, &currentInNode);
    } else if (_positionType == PositionType::RELATIVE) {
        currentPosition = _position;
    }

    const float flip = static_cast<float>(_yCoordFlipped);
    // Asked once: the loop writes each quad itself, no call a particle.
    const QuadTarget target = getQuadTarget();
    const Vec2 gravity = modeA.gravity;
    // The index advances only past survivors. When a particle dies, the last one moves into its
    // slot and is handled at the same index; it has not been aged in this step yet, so nothing is
    // skipped or counted twice.
    while (_particleIdx < _particleCount) {
        sParticle* p = &_particles[_particleIdx];
        p->timeToLive -= dt;

        if (p->timeToLive > 0.0f) {
            if (_emitterMode == Mode::GRAVITY) {
                Vec2 radial = Vec2::ZERO;
                // At the emitter's centre there is no outward direction, so radial stays zero and
                // both accelerations vanish, leaving gravity.
                if (p->pos.x != 0.0f || p->pos.y != 0.0f)
                    radial = p->pos.getNormalized();
                // The outward direction turned a quarter anticlockwise: (1, 0) becomes (0, 1). It
                // must be taken before radial is scaled by its acceleration.
                Vec2 tangential(-radial.y, radial.x);
                radial *= p->modeA.radialAccel;
                tangential *= p->modeA.tangentialAccel;
                const Vec2 accel = radial + tangential + gravity;
                // Velocity is updated before position, so the step uses the new speed: at 180 up
                // with gravity -90 and dt 0.1, the speed becomes 171 and the particle rises 17.1.
                p->modeA.dir += accel * dt;
                p->pos += p->modeA.dir * (dt * flip);
            } else {
                p->modeB.angle += p->modeB.degreesPerSecond * dt;
                p->modeB.radius += p->modeB.deltaRadius * dt;
                // The position is recomputed from angle and radius, so the starting offset drawn
                // in initParticle has no effect in radius mode. With the minus signs, angle 0 lies
                // to the left of the centre.
                p->pos.x = -std::cos(p->modeB.angle) * p->modeB.radius;
                p->pos.y = -std::sin(p->modeB.angle) * p->modeB.radius * flip;
            }

            p->color.r += p->deltaColor.r * dt;
            p->color.g += p->deltaColor.g * dt;
            p->color.b += p->deltaColor.b * dt;
            p->color.a += p->deltaColor.a * dt;
            p->size = std::max(0.0f, p->size + p->deltaSize * dt);
            p->rotation += p->deltaRotation * dt;

            Vec2 newPos;
            if (_positionType == PositionType::FREE) {
                Vec3 startInNode;
                worldToNode.transformVector(p->startPos.x, p->startPos.y, 0.0f, 1.0f, &startInNode);
                // Subtracts how far the emitter has moved since the particle's birth, measured in
                // node space, so that the particle stays put in the world while the node moves on.
                newPos = Vec2(p->pos.x - (currentInNode.x - startInNode.x),
                              p->pos.y - (currentInNode.y - startInNode.y));
            } else if (_positionType == PositionType::RELATIVE) {
                // The same correction by node position alone: born at (100, 0) with the node now
                // at (110, 0), a particle at (5, 5) is drawn at (-5, 5).
                newPos = p->pos - (currentPosition - p->startPos);
            } else {
                newPos = p->pos;
            }
            // Batched quads are not placed by this node's own transform, so its position is added
            // here.
            if (_batchNode)
                newPos += _position;

            if (target.quads) {
                fillParticleQuad(target.quadOf(*p, _particleIdx), *p, newPos, target.opacityModifyRGB);
            } else {
                updateQuadWithParticle(p, newPos);
            }
            ++_particleIdx;
        } else {
            // Read before the copy below overwrites the slot, since the dead particle's quad still
            // has to be disabled.
            const unsigned int currentIndex = p->atlasIndex;
            if (_particleIdx != _particleCount - 1)
                _particles[_particleIdx] = _particles[_particleCount - 1];
            if (_batchNode) {
                _batchNode->disableParticle(_atlasIndex + static_cast<int>(currentIndex));
                // Hands the freed quad to the vacated last slot, so no index is lost or used
                // twice. With indexes 0, 1, 2 and slot 0 dying, slot 0 takes over index 2 and slot
                // 2 receives index 0.
                _particles[_particleCount - 1].atlasIndex = currentIndex;
            }
            --_particleCount;
            // Tested only when a particle dies, so a system that has not emitted anything yet
            // isn't removed.
            if (_particleCount == 0 && _isAutoRemoveOnFinish) {
                unscheduleUpdate();
                // The parent may hold the last reference: nothing of this
                // object is touched after it lets go.
                if (Node* parent = _parent)
                    parent->removeChild(this, true);
                return;
            }
        }
    }
    _transformSystemDirty = false;

    // Reached by hidden systems too, which go on simulating but skip the hook; batched ones skip
    // it as well.
    if (_visible && !_batchNode)
        postStep();
}

bool ParticleSystem::isAutoRemoveOnFinish() const
{
    return _isAutoRemoveOnFinish;
}

void ParticleSystem::setAutoRemoveOnFinish(bool var)
{
    _isAutoRemoveOnFinish = var;
}

const Vec2& ParticleSystem::getGravity()
{
    return modeA.gravity;
}

void ParticleSystem::setGravity(const Vec2& g)
{
    // update reads gravity afresh in each step, so a change bends the paths of live particles too.
    // Speed and the radial and tangential accelerations are copied at birth, and changing them
    // affects only later particles.
    modeA.gravity = g;
}

float ParticleSystem::getSpeed() const
{
    return modeA.speed;
}

void ParticleSystem::setSpeed(float speed)
{
    modeA.speed = speed;
}

float ParticleSystem::getSpeedVar() const
{
    return modeA.speedVar;
}

void ParticleSystem::setSpeedVar(float speedVar)
{
    modeA.speedVar = speedVar;
}

float ParticleSystem::getTangentialAccel() const
{
    return modeA.tangentialAccel;
}

void ParticleSystem::setTangentialAccel(float t)
{
    modeA.tangentialAccel = t;
}

float ParticleSystem::getTangentialAccelVar() const
{
    return modeA.tangentialAccelVar;
}

void ParticleSystem::setTangentialAccelVar(float t)
{
    modeA.tangentialAccelVar = t;
}

float ParticleSystem::getRadialAccel() const
{
    return modeA.radialAccel;
}

void ParticleSystem::setRadialAccel(float t)
{
    modeA.radialAccel = t;
}

float ParticleSystem::getRadialAccelVar() const
{
    return modeA.radialAccelVar;
}

void ParticleSystem::setRadialAccelVar(float t)
{
    modeA.radialAccelVar = t;
}

bool ParticleSystem::getRotationIsDir() const
{
    return modeA.rotationIsDir;
}

void ParticleSystem::setRotationIsDir(bool t)
{
    // Read at birth, so live particles keep the rotation they have.
    modeA.rotationIsDir = t;
}

float ParticleSystem::getStartRadius() const
{
    return modeB.startRadius;
}

void ParticleSystem::setStartRadius(float startRadius)
{
    // Radius-mode settings are likewise copied at birth, so live particles keep their course.
    modeB.startRadius = startRadius;
}

float ParticleSystem::getStartRadiusVar() const
{
    return modeB.startRadiusVar;
}

void ParticleSystem::setStartRadiusVar(float startRadiusVar)
{
    modeB.startRadiusVar = startRadiusVar;
}

float ParticleSystem::getEndRadius() const
{
    return modeB.endRadius;
}

void ParticleSystem::setEndRadius(float endRadius)
{
    // START_RADIUS_EQUAL_TO_END_RADIUS is a marker, not a length: it holds the radius constant,
    // and the end variance is then ignored.
    modeB.endRadius = endRadius;
}

float ParticleSystem::getEndRadiusVar() const
{
    return modeB.endRadiusVar;
}

void ParticleSystem::setEndRadiusVar(float endRadiusVar)
{
    modeB.endRadiusVar = endRadiusVar;
}

float ParticleSystem::getRotatePerSecond() const
{
    return modeB.rotatePerSecond;
}

void ParticleSystem::setRotatePerSecond(float degrees)
{
    // Takes degrees; initParticle converts to radians for each new particle.
    modeB.rotatePerSecond = degrees;
}

float ParticleSystem::getRotatePerSecondVar() const
{
    return modeB.rotatePerSecondVar;
}

void ParticleSystem::setRotatePerSecondVar(float degrees)
{
    modeB.rotatePerSecondVar = degrees;
}

bool ParticleSystem::isActive() const
{
    return _isActive;
}

bool ParticleSystem::isBlendAdditive() const
{
    return _blendFunc == BlendFunc::ADDITIVE;
}

void ParticleSystem::setBlendAdditive(bool additive)
{
    // Sets the function directly, without updateBlendFunc. With no texture the last case applies,
    // and updateBlendFunc corrects it if a texture without premultiplied alpha is set later.
    if (additive)
        _blendFunc = BlendFunc::ADDITIVE;
    else if (_texture && !_texture->hasPremultipliedAlpha())
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    else
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
}

ParticleBatchNode* ParticleSystem::getBatchNode() const
{
    return _batchNode;
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode)
{
    if (_batchNode == batchNode)
        return;
    _batchNode = batchNode;
    if (batchNode) {
        // Numbers all slots, not just the live ones, because later births use the others. Leaving
        // a batch needs no renumbering, as the index then goes unused by the simulation here.
        for (int i = 0; i < _totalParticles; ++i)
            _particles[i].atlasIndex = static_cast<unsigned int>(i);
    }
}

int ParticleSystem::getTotalParticles() const
{
    return _totalParticles;
}

void ParticleSystem::setTotalParticles(int totalParticles)
{
    // The slots are not reallocated here: more than were allocated would
    // be written past the block.
    if (totalParticles < 0 || totalParticles > _allocatedParticles) {
        log("ParticleSystem: %d particles is outside the %d slots", totalParticles, _allocatedParticles);
        return;
    }
    // The emission rate is not recalculated; a caller who wants it to follow the new count must
    // set it too.
    _totalParticles = totalParticles;
}

Texture2D* ParticleSystem::getTexture() const
{
    return _texture;
}

void ParticleSystem::setTexture(Texture2D* texture)
{
    if (_texture == texture)
        return;
    // Retaining before releasing keeps the new texture alive even if the old one held the last
    // other reference to it.
    KT_SAFE_RETAIN(texture);
    KT_SAFE_RELEASE(_texture);
    _texture = texture;
    updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc)
{
    if (_blendFunc == blendFunc)
        return;
    _blendFunc = blendFunc;
    updateBlendFunc();
}

const BlendFunc& ParticleSystem::getBlendFunc() const
{
    return _blendFunc;
}

void ParticleSystem::updateBlendFunc()
{
    // Without a texture the choice can't be made yet; setTexture calls this again once there is
    // one.
    if (!_texture)
        return;
    const bool premultiplied = _texture->hasPremultipliedAlpha();
    _opacityModifyRGB = false;
    // Only the premultiplied function depends on the texture. If its alpha is premultiplied, the
    // particle's colour must be as well, so fillParticleQuad is told to multiply: white at alpha
    // 0.5 becomes 127 in all four bytes. If not, the blend function changes instead.
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        if (premultiplied)
            _opacityModifyRGB = true;
        else
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

void ParticleSystem::setScale(float s)
{
    // Marks the transform as changed until the end of the next completed update; the other scale
    // setters and setRotation do the same.
    _transformSystemDirty = true;
    Node::setScale(s);
}

void ParticleSystem::setScaleX(float newScaleX)
{
    _transformSystemDirty = true;
    Node::setScaleX(newScaleX);
}

void ParticleSystem::setScaleY(float newScaleY)
{
    _transformSystemDirty = true;
    Node::setScaleY(newScaleY);
}

void ParticleSystem::setRotation(float newRotation)
{
    _transformSystemDirty = true;
    Node::setRotation(newRotation);
}

} // namespace kite
