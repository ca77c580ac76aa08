#pragma once
// The ready-made particle effects: quad particle systems whose
// initWithTotalParticles applies the effect's row of gravity-mode settings
// (placed from the Director's window size at init), the built-in texture and
// the blending.
// create() uses each effect's own particle count; createWithTotalParticles
// takes another, the emission rate following it except for snow and rain.

#include "kite/2d/particles/ParticleSystemQuad.h"

namespace kite {

class Texture2D;

// The built-in particle texture, cached under "/__firePngData"; null when it
// can't be made.
Texture2D* getDefaultTexture();

// The fire: flames rising from the bottom of the screen; 250 particles by default.
class ParticleFire : public ParticleSystemQuad
{
public:
    static ParticleFire* create();
    static ParticleFire* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(250); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleFire() = default;
};

// The fireworks: sparks thrown up from the centre and falling back; 1500 particles by default.
class ParticleFireworks : public ParticleSystemQuad
{
public:
    static ParticleFireworks* create();
    static ParticleFireworks* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(1500); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleFireworks() = default;
};

// The sun: a glowing ball at the centre; 350 particles by default.
class ParticleSun : public ParticleSystemQuad
{
public:
    static ParticleSun* create();
    static ParticleSun* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(350); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleSun() = default;
};

// The galaxy: a blue swirl around the centre; 200 particles by default.
class ParticleGalaxy : public ParticleSystemQuad
{
public:
    static ParticleGalaxy* create();
    static ParticleGalaxy* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(200); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleGalaxy() = default;
};

// The flower: petals curling out from the centre; 250 particles by default.
class ParticleFlower : public ParticleSystemQuad
{
public:
    static ParticleFlower* create();
    static ParticleFlower* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(250); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleFlower() = default;
};

// The meteor: a ball at the centre with a trail blown up and left; 150 particles by default.
class ParticleMeteor : public ParticleSystemQuad
{
public:
    static ParticleMeteor* create();
    static ParticleMeteor* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(150); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleMeteor() = default;
};

// The spiral: arms winding out from the centre; 500 particles by default.
class ParticleSpiral : public ParticleSystemQuad
{
public:
    static ParticleSpiral* create();
    static ParticleSpiral* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(500); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleSpiral() = default;
};

// The explosion: one burst of 0.1 s from the centre; 700 particles by default.
class ParticleExplosion : public ParticleSystemQuad
{
public:
    static ParticleExplosion* create();
    static ParticleExplosion* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(700); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleExplosion() = default;
};

// The smoke: rising from the bottom of the screen; 200 particles by default.
class ParticleSmoke : public ParticleSystemQuad
{
public:
    static ParticleSmoke* create();
    static ParticleSmoke* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(200); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleSmoke() = default;
};

// The snow: flakes drifting down from above the screen; 700 particles by default.
class ParticleSnow : public ParticleSystemQuad
{
public:
    static ParticleSnow* create();
    static ParticleSnow* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(700); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleSnow() = default;
};

// The rain: drops slanting down from the top of the screen; 1000 particles by default.
class ParticleRain : public ParticleSystemQuad
{
public:
    static ParticleRain* create();
    static ParticleRain* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(1000); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleRain() = default;
};

} // namespace kite
