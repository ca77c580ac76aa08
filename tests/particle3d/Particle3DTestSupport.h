#pragma once
// What the 3D particle tests share: a render, an affector, a behaviour and a
// listener that count what the system asks of them, a fixture with its own
// autorelease pool, a fixed rand() seed and a private scheduler that drives
// only the systems the test gives it, and the comparers and case rows of the
// attribute-copy tests.

#include "kite/base/AutoreleasePool.h"
#include "kite/base/Scheduler.h"
#include "kite/math/Quaternion.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/particle3d/core/FxAffector.h"
#include "kite/particle3d/core/FxBehaviour.h"
#include "kite/particle3d/core/FxDynamicAttribute.h"
#include "kite/particle3d/core/FxListener.h"
#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/core/FxRender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace kite {
namespace test {

// The technique of system named name (a child system), or null.
inline FxParticleSystem3D* techniqueNamed(FxParticleSystem3D* system, const std::string& name)
{
    if (!system)
        return nullptr;
    for (Node* child : system->getChildren())
        if (child->getName() == name)
            return dynamic_cast<FxParticleSystem3D*>(child);
    return nullptr;
}

inline void expectParticle3DVec3(const Vec3& expected, const Vec3& actual, const std::string& what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.z, actual.z) << what;
}

inline void expectParticle3DVec4(const Vec4& expected, const Vec4& actual, const std::string& what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.z, actual.z) << what;
    EXPECT_FLOAT_EQ(expected.w, actual.w) << what;
}

inline void expectParticle3DQuaternion(const Quaternion& expected, const Quaternion& actual, const std::string& what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.z, actual.z) << what;
    EXPECT_FLOAT_EQ(expected.w, actual.w) << what;
}

// The copy holds its own dynamic attribute with the same value.
inline void expectParticle3DDynamicCopy(FxDynamicAttribute* source, FxDynamicAttribute* copy, const std::string& what)
{
    ASSERT_NE(nullptr, source) << what;
    ASSERT_NE(nullptr, copy) << what;
    EXPECT_NE(source, copy) << what << " is shared";
    EXPECT_FLOAT_EQ(source->getValue(), copy->getValue()) << what;
}

// One row of an attribute-copy table: how to make the type, set its own
// attributes and compare them between the source and the copy.
template <class Base>
struct Particle3DCopyCase
{
    const char* type;
    std::function<Base*()> make;
    std::function<void(Base*)> set;
    std::function<void(Base*, Base*)> expectSame;
};

// Runs every row: a source and a copy of the row's type, the source set by
// setBase and then by the row, copied, then compared by the row and then by
// expectBase (which may go on running both).
template <class Base>
void runParticle3DCopyCases(const std::vector<Particle3DCopyCase<Base>>& cases,
                            const std::function<void(Base*)>& setBase,
                            const std::function<void(Base*, Base*)>& expectBase)
{
    for (const Particle3DCopyCase<Base>& item : cases) {
        SCOPED_TRACE(item.type);
        Base* source = item.make();
        Base* copy = item.make();
        ASSERT_NE(nullptr, source);
        ASSERT_NE(nullptr, copy);
        setBase(source);
        item.set(source);
        source->copyAttributesTo(copy);
        item.expectSame(source, copy);
        expectBase(source, copy);
    }
}

// The row's object as its own type.
template <class T, class Base>
T* particle3DAs(Base* base)
{
    return static_cast<T*>(base);
}

struct Particle3DCalls
{
    int render = 0;
    int notifyStart = 0;
    int notifyStop = 0;
    int prepare = 0;
    int unPrepare = 0;
    int updateRender = 0;
    int affectorUpdates = 0;
    int affectorEmissions = 0;
    int behaviourClones = 0;
    int behaviourUpdates = 0;
    int emitted = 0;
    int expired = 0;
};

class CountingFxRender : public FxRender
{
public:
    static CountingFxRender* create(Particle3DCalls* calls)
    {
        auto* render = new (std::nothrow) CountingFxRender(calls);
        render->autorelease();
        return render;
    }
    void render(Renderer*, const Mat4&, ParticleSystemContext*) override { ++_calls->render; }
    void notifyStart() override
    {
        FxRender::notifyStart();
        ++_calls->notifyStart;
    }
    void notifyStop() override
    {
        FxRender::notifyStop();
        ++_calls->notifyStop;
    }
    void prepare() override { ++_calls->prepare; }
    void unPrepare() override { ++_calls->unPrepare; }
    void updateRender(FxParticle3D*, float, bool) override { ++_calls->updateRender; }
    FxRender* clone() override
    {
        CountingFxRender* copy = create(_calls);
        copyAttributesTo(copy);
        return copy;
    }

private:
    explicit CountingFxRender(Particle3DCalls* calls)
        : _calls(calls)
    {}
    Particle3DCalls* _calls;
};

class CountingFxAffector : public FxAffector
{
public:
    static CountingFxAffector* create(Particle3DCalls* calls)
    {
        auto* affector = new (std::nothrow) CountingFxAffector(calls);
        affector->autorelease();
        return affector;
    }
    void updateAffector(Particle3D*, float) override { ++_calls->affectorUpdates; }
    void updateFxAffector(FxParticle3D*, float) override { ++_calls->affectorUpdates; }
    void initParticleForEmission(FxParticle3D*) override { ++_calls->affectorEmissions; }

private:
    explicit CountingFxAffector(Particle3DCalls* calls)
        : _calls(calls)
    {}
    Particle3DCalls* _calls;
};

class CountingFxBehaviour : public FxBehaviour
{
public:
    static CountingFxBehaviour* create(Particle3DCalls* calls)
    {
        auto* behaviour = new (std::nothrow) CountingFxBehaviour(calls);
        behaviour->autorelease();
        return behaviour;
    }
    void updateBehaviour(FxParticle3D*, float) override { ++_calls->behaviourUpdates; }
    FxBehaviour* clone() override
    {
        ++_calls->behaviourClones;
        CountingFxBehaviour* copy = create(_calls);
        copyAttributesTo(copy);
        return copy;
    }

private:
    explicit CountingFxBehaviour(Particle3DCalls* calls)
        : _calls(calls)
    {}
    Particle3DCalls* _calls;
};

class CountingFxListener : public FxListener
{
public:
    explicit CountingFxListener(Particle3DCalls* calls)
        : _calls(calls)
    {}
    void particleEmitted(FxSystemContext*, FxParticle3D*) override { ++_calls->emitted; }
    void particleExpired(FxSystemContext*, FxParticle3D*) override { ++_calls->expired; }

private:
    Particle3DCalls* _calls;
};

class Particle3DFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::srand(11);
        scheduler = new Scheduler();
    }

    void TearDown() override
    {
        for (Node* node : _entered)
            node->onExit();
        _pool.clear();
        scheduler->release();
    }

    // Puts the system on the private scheduler.
    template <typename T>
    T* onScheduler(T* system)
    {
        system->setScheduler(scheduler);
        return system;
    }

    // Puts the system on the private scheduler and lets it run there, as
    // inside a running scene (its children too).
    template <typename T>
    T* driven(T* system)
    {
        onScheduler(system)->onEnter();
        _entered.push_back(system);
        return system;
    }

    Scheduler* scheduler = nullptr;
    Particle3DCalls calls;

private:
    AutoreleasePool _pool {"Particle3DFixture"};
    std::vector<Node*> _entered;
};

} // namespace test
} // namespace kite
