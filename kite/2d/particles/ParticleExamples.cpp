/*
 * Builds ready-made particle effects from one table: a row holds an effect's gravity-mode
 * settings, and a macro gives each effect class the same two factories and the same init. A
 * factory allocates without throwing, runs the init and returns an autoreleased object or null.
 * The init goes through initPreset, which first has the quad system make its particles, then
 * writes the row through the setters and ends with texture and blending. Positions are computed
 * from the window size once, during that call. The effects share one texture, decoded from
 * embedded PNG bytes on first use and afterwards found in the texture cache by its key.
 */
#include "kite/2d/particles/ParticleExamples.h"

#include <new>
#include <optional>

#include "kite/2d/particles/ktFirePngData.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/Macros.h"
#include "kite/platform/Image.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"

namespace kite {

namespace {

// The lookup and the insertion in getDefaultTexture must use the same key; if they differed, the
// PNG would be decoded again on each call.
const char* const kDefaultTextureKey = "/__firePngData";

// Autoreleases a preset whose init succeeded; deletes it otherwise.
template <typename T>
T* finishCreate(T* system, bool initialised)
{
    // A failed allocation arrives here as null with initialised false, because the factories test
    // the pointer before they call the init.
    if (!system)
        return nullptr;
    if (!initialised) {
        // The object has not been autoreleased yet, so it is deleted directly; doing both would
        // leave the pool holding a dead pointer.
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

// The texture and the blending every preset ends with.
void finishPreset(ParticleSystemQuad* system, bool additive)
{
    // The texture goes in before the blending, because setBlendAdditive(false) picks its blend
    // function by whether the current texture has premultiplied alpha. Without a texture the
    // system is still usable and gets the premultiplied function.
    if (Texture2D* texture = getDefaultTexture())
        system->setTexture(texture);
    system->setBlendAdditive(additive);
}

const Size& winSize()
{
    // A NodeContext must be current whenever a preset is initialised; the same holds for
    // getDefaultTexture below.
    return NodeContext::current()->getWinSize();
}

} // namespace

Texture2D* getDefaultTexture()
{
    TextureCache* cache = NodeContext::current()->getTextureCache();
    if (!cache)
        return nullptr;
    if (Texture2D* texture = cache->getTextureForKey(kDefaultTextureKey))
        return texture;
    // Reached on a cache miss. The Image is just a carrier for the decoded pixels, and a failed
    // allocation or decode leaves texture null.
    Image* image = new (std::nothrow) Image();
    Texture2D* texture = nullptr;
    if (image && image->initWithImageData(__firePngData, kt_fire_png_len()))
        texture = cache->addImage(image, kDefaultTextureKey);
    // Drops this function's own reference to the image. No reference is taken on the texture for
    // the caller, so whoever keeps it must retain it, as ParticleSystem::setTexture does.
    KT_SAFE_RELEASE(image);
    return texture;
}

namespace {

// What a preset puts on the window: a fraction of its size plus points.
struct WindowPoint
{
    Vec2 ofWindow;
    Vec2 points;

    Vec2 on(const Size& size) const
    {
        // On a 960 x 640 window the fire's position is (960 * 0.5 + 0, 640 * 0 + 60) = (480, 60),
        // and its variance (0 + 40, 0 + 20) = (40, 20) whatever the window.
        return Vec2(size.width * ofWindow.x + points.x, size.height * ofWindow.y + points.y);
    }
};

// How a preset's emission rate is set: its particles over their life or
// over its duration, or a fixed number a second.
enum class PresetRate
{
    // The fire's 250 particles over a life of 3 s give about 83 a second, so births roughly
    // balance deaths when the system is full.
    OverLife,
    // The explosion's 700 particles over 0.1 s give 7000 a second, enough to release them all
    // within its short duration.
    OverDuration,
    // Snow emits 10 a second whatever its particle count; at a mean life of 45 s that is about 450
    // alive.
    Fixed,
};

// One preset's gravity-mode settings. The settings a preset leaves unset
// keep their values.
struct PresetRow
{
    const char* name;
    float duration;
    Vec2 gravity;
    float speed;
    float speedVar;
    float radialAccel;
    float radialAccelVar;
    std::optional<Vec2> tangentialAccel; // the acceleration and its variance
    float angle;
    float angleVar;
    WindowPoint position;
    // Unset differs from kStill: kStill writes a zero variance, while unset leaves the system's
    // present one, as the fireworks do.
    std::optional<WindowPoint> posVar;
    float life;
    float lifeVar;
    float startSize;
    float startSizeVar;
    PresetRate rate;
    // Read only when rate is Fixed; the other rows hold 0 here.
    float fixedRate;
    Color4F startColor;
    Color4F startColorVar;
    Color4F endColor;
    Color4F endColorVar;
    bool additive;
    // The sun blends additively before it takes its texture too.
    bool additiveBeforeTexture;
};

constexpr float kForever = ParticleSystem::DURATION_INFINITY;
const WindowPoint kCentre {Vec2(0.5f, 0.5f), Vec2::ZERO};
const WindowPoint kStill {Vec2::ZERO, Vec2::ZERO};
// Serves in the rows as a colour variance: zero in each channel means that the preset's particles
// all share the same colour.
const Color4F kClear(0, 0, 0, 0);
// Under additive blending black adds nothing, so those presets fade out although their alpha ends
// at 1. Smoke blends normally and darkens instead.
const Color4F kBlack(0, 0, 0, 1);

// The presets, in the order of the header.
const PresetRow kPresetRows[] = {
    // name, duration, gravity, speed, speedVar, radialAccel, radialAccelVar, tangentialAccel (and var),
    // angle, angleVar, position, posVar, life, lifeVar, startSize, startSizeVar, rate, fixedRate,
    // startColor, startColorVar, endColor, endColorVar, additive, additiveBeforeTexture
    {"fire", kForever, Vec2(0, 0), 60, 20, 0, 0, std::nullopt, 90, 10, {Vec2(0.5f, 0), Vec2(0, 60)}, WindowPoint {Vec2::ZERO, Vec2(40, 20)}, 3, 0.25f, 54, 10, PresetRate::OverLife, 0, Color4F(0.76f, 0.25f, 0.12f, 1), kClear, kBlack, kClear, true, false},
    {"fireworks", kForever, Vec2(0, -90), 180, 50, 0, 0, std::nullopt, 90, 20, kCentre, std::nullopt, 3.5f, 1, 8, 2,
     PresetRate::OverLife, 0, Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0.1f), Color4F(0.1f, 0.1f, 0.1f, 0.2f),
     Color4F(0.1f, 0.1f, 0.1f, 0.2f), false, false},
    {"sun", kForever, Vec2(0, 0), 20, 5, 0, 0, std::nullopt, 90, 360, kCentre, kStill, 1, 0.5f, 30, 10,
     PresetRate::OverLife, 0, Color4F(0.76f, 0.25f, 0.12f, 1), kClear, kBlack, kClear, true, true},
    {"galaxy", kForever, Vec2(0, 0), 60, 10, -80, 0, Vec2(80, 0), 90, 360, kCentre, kStill, 4, 1, 37, 10,
     PresetRate::OverLife, 0, Color4F(0.12f, 0.25f, 0.76f, 1), kClear, kBlack, kClear, true, false},
    {"flower", kForever, Vec2(0, 0), 80, 10, -60, 0, Vec2(15, 0), 90, 360, kCentre, kStill, 4, 1, 30, 10,
     PresetRate::OverLife, 0, Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0.5f), kBlack, kClear, true, false},
    {"meteor", kForever, Vec2(-200, 200), 15, 5, 0, 0, Vec2(0, 0), 90, 360, kCentre, kStill, 2, 1, 60, 10,
     PresetRate::OverLife, 0, Color4F(0.2f, 0.4f, 0.7f, 1), Color4F(0, 0, 0.2f, 0.1f), kBlack, kClear, true, false},
    {"spiral", kForever, Vec2(0, 0), 150, 0, -380, 0, Vec2(45, 0), 90, 0, kCentre, kStill, 12, 0, 20, 0,
     PresetRate::OverLife, 0, Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0), Color4F(0.5f, 0.5f, 0.5f, 1),
     Color4F(0.5f, 0.5f, 0.5f, 0), false, false},
    {"explosion", 0.1f, Vec2(0, 0), 70, 40, 0, 0, Vec2(0, 0), 90, 360, kCentre, kStill, 5, 2, 15, 10,
     PresetRate::OverDuration, 0, Color4F(0.7f, 0.1f, 0.2f, 1), Color4F(0.5f, 0.5f, 0.5f, 0), Color4F(0.5f, 0.5f, 0.5f, 0),
     Color4F(0.5f, 0.5f, 0.5f, 0), false, false},
    {"smoke", kForever, Vec2(0, 0), 25, 10, 0, 0, std::nullopt, 90, 5, {Vec2(0.5f, 0), Vec2::ZERO}, WindowPoint {Vec2::ZERO, Vec2(20, 0)}, 4, 1, 60, 10, PresetRate::OverLife, 0, Color4F(0.8f, 0.8f, 0.8f, 1), Color4F(0.02f, 0.02f, 0.02f, 0), kBlack, kClear, false, false},
    {"snow", kForever, Vec2(0, -1), 5, 1, 0, 1, Vec2(0, 1), -90, 5, {Vec2(0.5f, 1), Vec2(0, 10)}, WindowPoint {Vec2(0.5f, 0), Vec2::ZERO}, 45, 15, 10, 5, PresetRate::Fixed, 10, Color4F(1, 1, 1, 1), kClear, Color4F(1, 1, 1, 0), kClear, false, false},
    {"rain", kForever, Vec2(10, -10), 130, 30, 0, 1, Vec2(0, 1), -90, 5, {Vec2(0.5f, 1), Vec2::ZERO}, WindowPoint {Vec2(0.5f, 0), Vec2::ZERO}, 4.5f, 0, 4, 2, PresetRate::Fixed, 20, Color4F(0.7f, 0.8f, 1, 1), kClear, Color4F(0.7f, 0.8f, 1, 0.5f), kClear, false, false},
};

// The values index kPresetRows, so they must stay in the order of its rows; moving one without the
// other gives a class another effect's settings.
enum PresetIndex
{
    kFire,
    kFireworks,
    kSun,
    kGalaxy,
    kFlower,
    kMeteor,
    kSpiral,
    kExplosion,
    kSmoke,
    kSnow,
    kRain,
};

// Makes the quad system's particles, then applies the row.
bool initPreset(ParticleSystemQuad* system, int numberOfParticles, const PresetRow& row)
{
    // The qualified name bypasses virtual dispatch. A plain call would land in the preset's own
    // override, which calls initPreset, and so recurse without end. It also has to come first,
    // since ParticleSystem's init resets the emitter mode and blending.
    if (!system->ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    if (row.additiveBeforeTexture)
        system->setBlendAdditive(true);
    system->setDuration(row.duration);
    system->setEmitterMode(ParticleSystem::Mode::GRAVITY);
    system->setGravity(row.gravity);
    system->setSpeed(row.speed);
    system->setSpeedVar(row.speedVar);
    system->setRadialAccel(row.radialAccel);
    system->setRadialAccelVar(row.radialAccelVar);
    if (row.tangentialAccel) {
        // The Vec2 is just a pair here: the galaxy's (80, 0) means an acceleration of 80 with no
        // variance.
        system->setTangentialAccel(row.tangentialAccel->x);
        system->setTangentialAccelVar(row.tangentialAccel->y);
    }
    system->setAngle(row.angle);
    system->setAngleVar(row.angleVar);
    const Size& size = winSize();
    const Vec2 position = row.position.on(size);
    system->setPosition(position.x, position.y);
    if (row.posVar)
        system->setPosVar(row.posVar->on(size));
    system->setLife(row.life);
    system->setLifeVar(row.lifeVar);
    system->setStartSize(row.startSize);
    system->setStartSizeVar(row.startSizeVar);
    // This marker makes initParticle set a size change of 0, so a particle keeps the random size
    // it was born with.
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    const int total = system->getTotalParticles();
    switch (row.rate) {
    case PresetRate::OverLife:
        system->setEmissionRate(total / row.life);
        break;
    case PresetRate::OverDuration:
        system->setEmissionRate(total / row.duration);
        break;
    case PresetRate::Fixed:
        system->setEmissionRate(row.fixedRate);
        break;
    }
    system->setStartColor(row.startColor);
    system->setStartColorVar(row.startColorVar);
    system->setEndColor(row.endColor);
    system->setEndColorVar(row.endColorVar);
    finishPreset(system, row.additive);
    return true;
}

} // namespace

// The allocation sits inside the class's static members because the constructors are protected,
// out of reach of the finishCreate template. create() takes its count from the init() in the
// header, which calls the initWithTotalParticles defined here; both factories therefore end in
// initPreset.
#define KT_PRESET(Class, index)                                                                   \
    Class* Class::create()                                                                        \
    {                                                                                             \
        Class* system = new (std::nothrow) Class();                                               \
        return finishCreate(system, system && system->init());                                    \
    }                                                                                             \
    Class* Class::createWithTotalParticles(int numberOfParticles)                                 \
    {                                                                                             \
        Class* system = new (std::nothrow) Class();                                               \
        return finishCreate(system, system && system->initWithTotalParticles(numberOfParticles)); \
    }                                                                                             \
    bool Class::initWithTotalParticles(int numberOfParticles)                                     \
    {                                                                                             \
        return initPreset(this, numberOfParticles, kPresetRows[index]);                           \
    }

// A new effect needs a class in the header, a row, an index at the same place and a line here.
KT_PRESET(ParticleFire, kFire)
KT_PRESET(ParticleFireworks, kFireworks)
KT_PRESET(ParticleSun, kSun)
KT_PRESET(ParticleGalaxy, kGalaxy)
KT_PRESET(ParticleFlower, kFlower)
KT_PRESET(ParticleMeteor, kMeteor)
KT_PRESET(ParticleSpiral, kSpiral)
KT_PRESET(ParticleExplosion, kExplosion)
KT_PRESET(ParticleSmoke, kSmoke)
KT_PRESET(ParticleSnow, kSnow)
KT_PRESET(ParticleRain, kRain)

#undef KT_PRESET

} // namespace kite
