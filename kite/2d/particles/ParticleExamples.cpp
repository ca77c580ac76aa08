#include "kite/2d/particles/ParticleExamples.h"

#include <new>

#include "kite/2d/particles/ktFirePngData.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/Macros.h"
#include "kite/platform/Image.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"

namespace kite {

namespace {

const char* const kDefaultTextureKey = "/__firePngData";

// Autoreleases a preset whose init succeeded; deletes it otherwise.
template <typename T>
T* finishCreate(T* system, bool initialised)
{
    if (!system)
        return nullptr;
    if (!initialised) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

// The texture and the blending every preset ends with.
void finishPreset(ParticleSystemQuad* system, bool additive)
{
    if (Texture2D* texture = getDefaultTexture())
        system->setTexture(texture);
    system->setBlendAdditive(additive);
}

const Size& winSize()
{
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
    Image* image = new (std::nothrow) Image();
    Texture2D* texture = nullptr;
    if (image && image->initWithImageData(__firePngData, kt_fire_png_len()))
        texture = cache->addImage(image, kDefaultTextureKey);
    KT_SAFE_RELEASE(image);
    return texture;
}

#define KT_PRESET_CREATORS(Class)                                                                 \
    Class* Class::create()                                                                        \
    {                                                                                             \
        Class* system = new (std::nothrow) Class();                                               \
        return finishCreate(system, system && system->init());                                    \
    }                                                                                             \
    Class* Class::createWithTotalParticles(int numberOfParticles)                                 \
    {                                                                                             \
        Class* system = new (std::nothrow) Class();                                               \
        return finishCreate(system, system && system->initWithTotalParticles(numberOfParticles)); \
    }

KT_PRESET_CREATORS(ParticleFire)
KT_PRESET_CREATORS(ParticleFireworks)
KT_PRESET_CREATORS(ParticleSun)
KT_PRESET_CREATORS(ParticleGalaxy)
KT_PRESET_CREATORS(ParticleFlower)
KT_PRESET_CREATORS(ParticleMeteor)
KT_PRESET_CREATORS(ParticleSpiral)
KT_PRESET_CREATORS(ParticleExplosion)
KT_PRESET_CREATORS(ParticleSmoke)
KT_PRESET_CREATORS(ParticleSnow)
KT_PRESET_CREATORS(ParticleRain)

#undef KT_PRESET_CREATORS

bool ParticleFire::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    modeA.gravity = Vec2(0, 0);
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.speed = 60;
    modeA.speedVar = 20;
    _angle = 90;
    _angleVar = 10;
    const Size& size = winSize();
    setPosition(size.width / 2, 60);
    _posVar = Vec2(40, 20);
    _life = 3;
    _lifeVar = 0.25f;
    _startSize = 54;
    _startSizeVar = 10;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = _totalParticles / _life;
    _startColor = Color4F(0.76f, 0.25f, 0.12f, 1);
    _startColorVar = Color4F(0, 0, 0, 0);
    _endColor = Color4F(0, 0, 0, 1);
    _endColorVar = Color4F(0, 0, 0, 0);
    finishPreset(this, true);
    return true;
}

bool ParticleFireworks::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    modeA.gravity = Vec2(0, -90);
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.speed = 180;
    modeA.speedVar = 50;
    const Size& size = winSize();
    setPosition(size.width / 2, size.height / 2);
    _angle = 90;
    _angleVar = 20;
    _life = 3.5f;
    _lifeVar = 1;
    _emissionRate = _totalParticles / _life;
    _startColor = Color4F(0.5f, 0.5f, 0.5f, 1);
    _startColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.1f);
    _endColor = Color4F(0.1f, 0.1f, 0.1f, 0.2f);
    _endColorVar = Color4F(0.1f, 0.1f, 0.1f, 0.2f);
    _startSize = 8;
    _startSizeVar = 2;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    finishPreset(this, false);
    return true;
}

bool ParticleSun::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    setBlendAdditive(true);
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    modeA.gravity = Vec2(0, 0);
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.speed = 20;
    modeA.speedVar = 5;
    _angle = 90;
    _angleVar = 360;
    const Size& size = winSize();
    setPosition(size.width / 2, size.height / 2);
    _posVar = Vec2::ZERO;
    _life = 1;
    _lifeVar = 0.5f;
    _startSize = 30;
    _startSizeVar = 10;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = _totalParticles / _life;
    _startColor = Color4F(0.76f, 0.25f, 0.12f, 1);
    _startColorVar = Color4F(0, 0, 0, 0);
    _endColor = Color4F(0, 0, 0, 1);
    _endColorVar = Color4F(0, 0, 0, 0);
    finishPreset(this, true);
    return true;
}

bool ParticleGalaxy::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    modeA.gravity = Vec2(0, 0);
    modeA.speed = 60;
    modeA.speedVar = 10;
    modeA.radialAccel = -80;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 80;
    modeA.tangentialAccelVar = 0;
    _angle = 90;
    _angleVar = 360;
    const Size& size = winSize();
    setPosition(size.width / 2, size.height / 2);
    _posVar = Vec2::ZERO;
    _life = 4;
    _lifeVar = 1;
    _startSize = 37;
    _startSizeVar = 10;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = _totalParticles / _life;
    _startColor = Color4F(0.12f, 0.25f, 0.76f, 1);
    _startColorVar = Color4F(0, 0, 0, 0);
    _endColor = Color4F(0, 0, 0, 1);
    _endColorVar = Color4F(0, 0, 0, 0);
    finishPreset(this, true);
    return true;
}

bool ParticleFlower::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    modeA.gravity = Vec2(0, 0);
    modeA.speed = 80;
    modeA.speedVar = 10;
    modeA.radialAccel = -60;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 15;
    modeA.tangentialAccelVar = 0;
    _angle = 90;
    _angleVar = 360;
    const Size& size = winSize();
    setPosition(size.width / 2, size.height / 2);
    _posVar = Vec2::ZERO;
    _life = 4;
    _lifeVar = 1;
    _startSize = 30;
    _startSizeVar = 10;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = _totalParticles / _life;
    _startColor = Color4F(0.5f, 0.5f, 0.5f, 1);
    _startColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.5f);
    _endColor = Color4F(0, 0, 0, 1);
    _endColorVar = Color4F(0, 0, 0, 0);
    finishPreset(this, true);
    return true;
}

bool ParticleMeteor::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    modeA.gravity = Vec2(-200, 200);
    modeA.speed = 15;
    modeA.speedVar = 5;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 0;
    _angle = 90;
    _angleVar = 360;
    const Size& size = winSize();
    setPosition(size.width / 2, size.height / 2);
    _posVar = Vec2::ZERO;
    _life = 2;
    _lifeVar = 1;
    _startSize = 60;
    _startSizeVar = 10;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = _totalParticles / _life;
    _startColor = Color4F(0.2f, 0.4f, 0.7f, 1);
    _startColorVar = Color4F(0, 0, 0.2f, 0.1f);
    _endColor = Color4F(0, 0, 0, 1);
    _endColorVar = Color4F(0, 0, 0, 0);
    finishPreset(this, true);
    return true;
}

bool ParticleSpiral::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    modeA.gravity = Vec2(0, 0);
    modeA.speed = 150;
    modeA.speedVar = 0;
    modeA.radialAccel = -380;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 45;
    modeA.tangentialAccelVar = 0;
    _angle = 90;
    _angleVar = 0;
    const Size& size = winSize();
    setPosition(size.width / 2, size.height / 2);
    _posVar = Vec2::ZERO;
    _life = 12;
    _lifeVar = 0;
    _startSize = 20;
    _startSizeVar = 0;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = _totalParticles / _life;
    _startColor = Color4F(0.5f, 0.5f, 0.5f, 1);
    _startColorVar = Color4F(0.5f, 0.5f, 0.5f, 0);
    _endColor = Color4F(0.5f, 0.5f, 0.5f, 1);
    _endColorVar = Color4F(0.5f, 0.5f, 0.5f, 0);
    finishPreset(this, false);
    return true;
}

bool ParticleExplosion::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = 0.1f;
    _emitterMode = Mode::GRAVITY;
    modeA.gravity = Vec2(0, 0);
    modeA.speed = 70;
    modeA.speedVar = 40;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 0;
    _angle = 90;
    _angleVar = 360;
    const Size& size = winSize();
    setPosition(size.width / 2, size.height / 2);
    _posVar = Vec2::ZERO;
    _life = 5;
    _lifeVar = 2;
    _startSize = 15;
    _startSizeVar = 10;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = _totalParticles / _duration;
    _startColor = Color4F(0.7f, 0.1f, 0.2f, 1);
    _startColorVar = Color4F(0.5f, 0.5f, 0.5f, 0);
    _endColor = Color4F(0.5f, 0.5f, 0.5f, 0);
    _endColorVar = Color4F(0.5f, 0.5f, 0.5f, 0);
    finishPreset(this, false);
    return true;
}

bool ParticleSmoke::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    modeA.gravity = Vec2(0, 0);
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.speed = 25;
    modeA.speedVar = 10;
    _angle = 90;
    _angleVar = 5;
    const Size& size = winSize();
    setPosition(size.width / 2, 0);
    _posVar = Vec2(20, 0);
    _life = 4;
    _lifeVar = 1;
    _startSize = 60;
    _startSizeVar = 10;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = _totalParticles / _life;
    _startColor = Color4F(0.8f, 0.8f, 0.8f, 1);
    _startColorVar = Color4F(0.02f, 0.02f, 0.02f, 0);
    _endColor = Color4F(0, 0, 0, 1);
    _endColorVar = Color4F(0, 0, 0, 0);
    finishPreset(this, false);
    return true;
}

bool ParticleSnow::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    modeA.gravity = Vec2(0, -1);
    modeA.speed = 5;
    modeA.speedVar = 1;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 1;
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 1;
    const Size& size = winSize();
    setPosition(size.width / 2, size.height + 10);
    _posVar = Vec2(size.width / 2, 0);
    _angle = -90;
    _angleVar = 5;
    _life = 45;
    _lifeVar = 15;
    _startSize = 10;
    _startSizeVar = 5;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = 10;
    _startColor = Color4F(1, 1, 1, 1);
    _startColorVar = Color4F(0, 0, 0, 0);
    _endColor = Color4F(1, 1, 1, 0);
    _endColorVar = Color4F(0, 0, 0, 0);
    finishPreset(this, false);
    return true;
}

bool ParticleRain::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    modeA.gravity = Vec2(10, -10);
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 1;
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 1;
    modeA.speed = 130;
    modeA.speedVar = 30;
    _angle = -90;
    _angleVar = 5;
    const Size& size = winSize();
    setPosition(size.width / 2, size.height);
    _posVar = Vec2(size.width / 2, 0);
    _life = 4.5f;
    _lifeVar = 0;
    _startSize = 4;
    _startSizeVar = 2;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = 20;
    _startColor = Color4F(0.7f, 0.8f, 1, 1);
    _startColorVar = Color4F(0, 0, 0, 0);
    _endColor = Color4F(0.7f, 0.8f, 1, 0.5f);
    _endColorVar = Color4F(0, 0, 0, 0);
    finishPreset(this, false);
    return true;
}

} // namespace kite
