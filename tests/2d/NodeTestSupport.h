/*
 * Supplies the node tests with a recording node, a fixture and matrix helpers. The recording
 * node's life-cycle overrides write a line and then call Node, so one shared log shows the order
 * in which a tree was walked, parents ahead of the children that the Node call reaches. Nodes
 * built through the fixture belong to its pool and need no release by the test. The matrix helpers
 * build expected values in column-major order and compare them element by element.
 */
#pragma once
// Helpers shared by the node tests: a node that records what happens to it,
// a fixture with its own autorelease pool, and matrix comparison.

#include "kite/2d/Node.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/MatrixStacks.h"
#include "kite/base/Scheduler.h"
#include "kite/base/ScriptSupport.h"
#include "kite/math/Mat4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace kite {
namespace test {

// Every recording node of a test writes "<name>:<what>" lines here.
using EventLog = std::vector<std::string>;

class RecordingNode : public Node
{
public:
    // Both vectors are borrowed and may be null, which turns that recording off. They must outlive
    // the node, because its destructor still writes to destroyed.
    explicit RecordingNode(const std::string& name = std::string(), EventLog* log = nullptr,
                           std::vector<std::string>* destroyed = nullptr)
        : _log(log)
        , _destroyed(destroyed)
        , _label(name)
    {
        // The label is kept apart from the node's name, so a later setName does not change what
        // the log lines say.
        setName(name);
    }

    ~RecordingNode() override
    {
        if (_destroyed)
            _destroyed->push_back(_label);
    }

    void onEnter() override
    {
        record("enter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        record("enterDone");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        record("exitStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override
    {
        record("exit");
        Node::onExit();
    }
    void cleanup() override
    {
        record("cleanup");
        Node::cleanup();
    }
    void pause() override
    {
        record("pause");
        Node::pause();
    }
    void resume() override
    {
        record("resume");
        Node::resume();
    }

    // Does not call Node::draw and leaves renderer untouched, so a visit with a null renderer can
    // still be recorded. The stack top is copied here because the matrix stack is only meaningful
    // while the visit is under way.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        record("draw");
        ++draws;
        lastFlags = flags;
        lastTransform = transform;
        stackTopAtDraw = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    }

    void update(float delta) override
    {
        updates.push_back(delta);
        Node::update(delta);
    }

    void tick(float elapsed) { ticks.push_back(elapsed); }
    void tock(float elapsed) { tocks.push_back(elapsed); }

    // Counts the call without passing it on to Node.
    void updateColor() override { ++colorUpdates; }

    // Protected state the tests look at.
    bool transformChanged() const { return _transformChanged; }
    bool contentSizeDirty() const { return _contentSizeDirty; }
    bool enterTransitionFinished() const { return _enterTransitionFinished; }
    int scriptType() const { return _scriptType; }
    int updateScriptHandler() const { return _updateScriptHandler; }
    int physicsBodyCount() const { return _physicsBodyCount; }
    const Mat4& modelView() const { return _modelViewTransform; }
    const Quaternion& rotationQuat() const { return _rotationQuat; }

    int draws = 0;
    uint32_t lastFlags = 0;
    Mat4 lastTransform;
    Mat4 stackTopAtDraw;
    std::vector<float> updates;
    std::vector<float> ticks;
    std::vector<float> tocks;
    int colorUpdates = 0;

private:
    void record(const char* what)
    {
        if (_log)
            _log->push_back(_label + ":" + what);
    }

    EventLog* _log;
    std::vector<std::string>* _destroyed;
    std::string _label;
};

// The cast drops the fact that tick belongs to RecordingNode, so the selector may only be
// scheduled on a RecordingNode.
inline SEL_SCHEDULE tickSelector()
{
    return static_cast<SEL_SCHEDULE>(&RecordingNode::tick);
}

inline SEL_SCHEDULE tockSelector()
{
    return static_cast<SEL_SCHEDULE>(&RecordingNode::tock);
}

// Each test gets a pool of its own: nodes made with make() are released when
// the test ends. Script engines a test installs are removed before that.
class NodeFixture : public ::testing::Test
{
protected:
    // A fixture that overrides TearDown has to call this one, or its script engine stays installed
    // for the next test.
    void TearDown() override
    {
        ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
    }

    template <class T = RecordingNode, class... Args>
    T* make(Args&&... args)
    {
        // The reference from new passes to the pool. The caller gets a borrowed pointer and must
        // retain the node if it has to outlive the pool.
        T* node = new T(std::forward<Args>(args)...);
        node->autorelease();
        return node;
    }

    Scheduler* scheduler() const { return Director::getInstance()->getScheduler(); }

    AutoreleasePool _pool {"node test pool"};
};

inline ::testing::AssertionResult matricesNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; ++i) {
        // A difference equal to the tolerance passes, so a tolerance of 0 asks for equal values.
        // The first element that fails ends the search, but the message prints the whole actual
        // matrix.
        if (std::fabs(actual.m[i] - expected.m[i]) > tolerance) {
            ::testing::AssertionResult failure = ::testing::AssertionFailure();
            failure << "element " << i << ": " << actual.m[i] << " vs expected " << expected.m[i] << "\nactual:";
            for (int k = 0; k < 16; ++k)
                failure << ' ' << actual.m[k];
            return failure;
        }
    }
    return ::testing::AssertionSuccess();
}

// A matrix from its elements in column-major order.
inline Mat4 columnMajor(std::initializer_list<float> elements)
{
    // Starts as the identity, so a list of fewer than 16 values leaves the remaining elements at
    // identity values. The list must not hold more than 16.
    Mat4 m;
    int i = 0;
    for (float e : elements)
        m.m[i++] = e;
    return m;
}

// The identity with a translation.
inline Mat4 translation(float x, float y, float z = 0.0f)
{
    Mat4 m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

} // namespace test
} // namespace kite
