/*
 * Limits the drawing of a node's content to the area marked by a second node, the stencil. The
 * work happens at two times: visit queues commands into a private render queue, and the callbacks
 * bound in the constructor run when the renderer executes them, switching the stencil level around
 * the stencil's and the content's draws. The stencil is not one of the children, so life cycle
 * calls and camera masks are passed on to it separately.
 */
#include "kite/2d/draw/ClippingNode.h"

#include "kite/2d/NodeContext.h"
#include "kite/base/Log.h"
#include "kite/base/Macros.h"
#include "kite/base/ScriptSupport.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/Renderer.h"

#include <new>

namespace kite {

namespace {

// Script type of nodes whose script side keeps peer objects.
constexpr int kNodeScriptWithPeers = 2;

// Gives `program` to the node and its whole subtree.
void giveProgram(Node* node, GLProgram* program)
{
    // The shared program is set on descendants too, because each node draws with its own program.
    node->setGLProgram(program);
    auto& children = node->getChildren();
    for (long i = 0; i < children.size(); ++i) {
        if (Node* child = children.at(i))
            giveProgram(child, program);
    }
}

} // namespace

ClippingNode::ClippingNode()
    : _stencil(nullptr)
    , _alphaThreshold(0.0f)
    , _inverted(false)
{
    // The callbacks capture this, so the node must still exist when the queued commands are
    // executed.
    _beforeVisitCmd.callback = [this]() { onBeforeVisit(); };
    _afterDrawStencilCmd.callback = [this]() { onAfterDrawStencil(); };
    _afterVisitCmd.callback = [this]() { onAfterVisit(); };
}

ClippingNode::~ClippingNode()
{
    if (_stencil) {
        // Others may still hold the stencil after the release, so its actions are stopped
        // explicitly.
        _stencil->stopAllActions();
        _stencil->release();
    }
}

ClippingNode* ClippingNode::create()
{
    return create(nullptr);
}

ClippingNode* ClippingNode::create(Node* stencil)
{
    return createAutoreleased(new (std::nothrow) ClippingNode(),
                              [&](ClippingNode* node) { return node->init(stencil); });
}

bool ClippingNode::init()
{
    return init(nullptr);
}

bool ClippingNode::init(Node* stencil)
{
    setStencil(stencil);
    // At 1 the alpha test is off: both visit and onBeforeVisit act on the threshold only when it
    // is below 1.
    _alphaThreshold = 1.0f;
    _inverted = false;
    return true;
}

void ClippingNode::setStencil(Node* stencil)
{
    if (stencil == _stencil)
        return;
    // The new stencil is retained before any life cycle call runs, and the old one is released
    // only after its exit calls, so both stay alive throughout the exchange.
    KT_SAFE_RETAIN(stencil);
    // The stencil runs with this node: a replacement made while the node
    // runs leaves the old one stopped and starts the new one.
    if (_running) {
        if (_stencil) {
            _stencil->onExitTransitionDidStart();
            _stencil->onExit();
        }
        if (stencil) {
            stencil->onEnter();
            // If this node's own enter transition is still going on, the stencil gets the call
            // later through onEnterTransitionDidFinish.
            if (_enterTransitionFinished)
                stencil->onEnterTransitionDidFinish();
        }
    }
    KT_SAFE_RELEASE(_stencil);
    _stencil = stencil;
}

bool ClippingNode::hasContent() const
{
    return _children.size() > 0;
}

void ClippingNode::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (_stencil)
        _stencil->setCameraMask(mask, applyChildren);
}

// ---- life cycle ----------------------------------------------------------------------------------

void ClippingNode::onEnter()
{
    if (_scriptType == kNodeScriptWithPeers) {
        // A true result ends the call here, so neither Node::onEnter nor the stencil's onEnter is
        // called from this function.
        if (ScriptEngineManager::sendNodeEventToJSExtended(this, kNodeOnEnter))
            return;
    }
    Node::onEnter();
    if (_stencil)
        _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    if (_stencil)
        _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart()
{
    if (_stencil)
        _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit()
{
    // The reverse of entering: the stencil leaves before the node does.
    if (_stencil)
        _stencil->onExit();
    Node::onExit();
}

// ---- visit -------------------------------------------------------------------------------------------

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Without children nothing is queued at all, not even the stencil.
    if (!_visible || !hasContent())
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    _context->getMatrixStacks().pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    _context->getMatrixStacks().loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, _modelViewTransform);

    // Everything below goes to the node's own queue, drawn where the group
    // command sorts.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    // From here to popGroup, added commands land in the group's queue. The order of adding
    // matters: begin level, stencil, switch to content, content, end level.
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmd.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmd);

    if (_alphaThreshold < 1.0f)
        applyAlphaTestProgram();

    // The stencil is drawn as if it were a child.
    if (_stencil)
        _stencil->visit(renderer, _modelViewTransform, flags);

    // This command separates the two kinds of drawing: what is queued before it shapes the
    // stencil, what follows is clipped by it.
    _afterDrawStencilCmd.init(_globalZOrder);
    renderer->addCommand(&_afterDrawStencilCmd);

    // The camera test decides only about this node's own draw; the children are visited either
    // way.
    const bool visibleByCamera = isVisitableByVisitingCamera();
    sortAllChildren();
    visitChildrenAround(_children, renderer, flags, [&] {
        if (visibleByCamera)
            draw(renderer, _modelViewTransform, flags);
    });

    _afterVisitCmd.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmd);

    // Both the group and the matrix pushed above must be taken off again, or later siblings would
    // be queued and transformed as part of this node.
    renderer->popGroup();
    _context->getMatrixStacks().popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

void ClippingNode::applyAlphaTestProgram()
{
    if (!_stencil)
        return;
    // This runs on every visit with a threshold below 1, so nodes added to the stencil since the
    // last frame get the program too. If the cache has none, the stencil keeps its programs.
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    if (program)
        giveProgram(_stencil, program);
}

// ---- render-time steps ------------------------------------------------------------------------------

void ClippingNode::onBeforeVisit()
{
    // When no level is available the content is still drawn, just not clipped by this node. The
    // static flag is shared by all clipping nodes, so the message is logged once per run and not
    // every frame.
    if (!_stencilLevel.enter(_inverted)) {
        static bool warned = false;
        if (!warned) {
            warned = true;
            log("ClippingNode: nesting level %d exceeds the %d stencil bits; this level does not clip",
                StencilClippingLevel::current() + 1, _stencilLevel.stencilBits());
        }
        return;
    }

    // The threshold goes to the shared alpha-test program here, just before
    // this node's stencil draws: set while visiting, the last clipping node
    // visited would decide it for every stencil of the frame.
    if (_alphaThreshold < 1.0f) {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
        if (program) {
            const GLint location = program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
            // The program is made current first, because OpenGL sets uniforms on the program in
            // use.
            program->use();
            program->setUniformLocationWith1f(location, _alphaThreshold);
        }
    }
}

void ClippingNode::onAfterDrawStencil()
{
    _stencilLevel.afterStencilDrawn();
}

void ClippingNode::onAfterVisit()
{
    _stencilLevel.leave();
}

} // namespace kite
