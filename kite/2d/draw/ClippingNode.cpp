#include "kite/2d/draw/ClippingNode.h"

#include "kite/2d/NodeContext.h"
#include "kite/base/Log.h"
#include "kite/base/Macros.h"
#include "kite/base/ScriptSupport.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/ktGLStateCache.h"

#include <new>

namespace kite {

namespace {

// Script type of nodes whose script side keeps peer objects.
constexpr int kNodeScriptWithPeers = 2;

// The stencil layer in use while clipping nodes draw: -1 outside every
// clipping node, 0 inside the outermost one. Render (main) thread only.
GLint s_layer = -1;

// A layer index can only name a bit that exists in a GLuint mask.
constexpr GLint kMaxLayerIndex = 31;

// Gives `program` to the node and its whole subtree.
void giveProgram(Node* node, GLProgram* program)
{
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
    , _currentStencilEnabled(GL_FALSE)
    , _currentStencilWriteMask(~0u)
    , _currentStencilFunc(GL_ALWAYS)
    , _currentStencilRef(0)
    , _currentStencilValueMask(~0u)
    , _currentStencilFail(GL_KEEP)
    , _currentStencilPassDepthFail(GL_KEEP)
    , _currentStencilPassDepthPass(GL_KEEP)
    , _currentDepthWriteMask(GL_TRUE)
    , _mask_layer_le(0)
    , _layerUnavailable(false)
    , _currentColorWriteMask {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}
{
    _beforeVisitCmd.callback = [this]() { onBeforeVisit(); };
    _afterDrawStencilCmd.callback = [this]() { onAfterDrawStencil(); };
    _afterVisitCmd.callback = [this]() { onAfterVisit(); };
}

ClippingNode::~ClippingNode()
{
    if (_stencil) {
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
    ClippingNode* node = new (std::nothrow) ClippingNode();
    if (node && node->init(stencil)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool ClippingNode::init()
{
    return init(nullptr);
}

bool ClippingNode::init(Node* stencil)
{
    setStencil(stencil);
    _alphaThreshold = 1.0f;
    _inverted = false;
    return true;
}

void ClippingNode::setStencil(Node* stencil)
{
    if (stencil == _stencil)
        return;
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
    if (_stencil)
        _stencil->onExit();
    Node::onExit();
}

// ---- visit -------------------------------------------------------------------------------------------

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !hasContent())
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    _context->getMatrixStacks().pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    _context->getMatrixStacks().loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, _modelViewTransform);

    // Everything below goes to the node's own queue, drawn where the group
    // command sorts.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmd.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmd);

    if (_alphaThreshold < 1.0f)
        applyAlphaTestProgram();

    // The stencil is drawn as if it were a child.
    if (_stencil)
        _stencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(_globalZOrder);
    renderer->addCommand(&_afterDrawStencilCmd);

    const bool visibleByCamera = isVisitableByVisitingCamera();
    sortAllChildren();
    visitChildrenAround(_children, renderer, flags, [&] {
        if (visibleByCamera)
            draw(renderer, _modelViewTransform, flags);
    });

    _afterVisitCmd.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmd);

    renderer->popGroup();
    _context->getMatrixStacks().popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

void ClippingNode::applyAlphaTestProgram()
{
    if (!_stencil)
        return;
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    if (program)
        giveProgram(_stencil, program);
}

// ---- render-time steps ------------------------------------------------------------------------------

void ClippingNode::onBeforeVisit()
{
    ++s_layer;

    _currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    _currentStencilWriteMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    _currentStencilFunc = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_REF, &_currentStencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    _currentStencilValueMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    _currentStencilFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    _currentStencilPassDepthFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    _currentStencilPassDepthPass = static_cast<GLenum>(value);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);

    // The framebuffer in use decides how many layers there are (a render
    // texture may have fewer stencil bits than the screen, or none).
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    _layerUnavailable = s_layer >= stencilBits || s_layer > kMaxLayerIndex;
    if (_layerUnavailable) {
        static bool warned = false;
        if (!warned) {
            warned = true;
            log("ClippingNode: nesting level %d exceeds the %d stencil bits; this level does not clip",
                s_layer + 1, stencilBits);
        }
        // Draw the stencil nowhere and leave every stencil bit as it is.
        glGetBooleanv(GL_COLOR_WRITEMASK, _currentColorWriteMask);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glStencilMask(0);
        return;
    }

    const GLuint layerBit = 1u << s_layer;
    _mask_layer_le = static_cast<GLint>(layerBit | (layerBit - 1));

    glEnable(GL_STENCIL_TEST);
    // Only this layer's bit may change.
    glStencilMask(layerBit);
    glDepthMask(GL_FALSE);

    // Every fragment fails, so the fail operation resets the bit everywhere:
    // to 0, or to 1 when inverted. No colour is written.
    glStencilFunc(GL_NEVER, static_cast<GLint>(layerBit), layerBit);
    glStencilOp(_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();

    // The stencil's fragments then set the bit (clear it when inverted).
    glStencilFunc(GL_NEVER, static_cast<GLint>(layerBit), layerBit);
    glStencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);

    // The threshold goes to the shared alpha-test program here, just before
    // this node's stencil draws: set while visiting, the last clipping node
    // visited would decide it for every stencil of the frame.
    if (_alphaThreshold < 1.0f) {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
        if (program) {
            const GLint location = program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
            program->use();
            program->setUniformLocationWith1f(location, _alphaThreshold);
        }
    }
}

void ClippingNode::onAfterDrawStencil()
{
    glDepthMask(_currentDepthWriteMask);
    if (_layerUnavailable) {
        glColorMask(_currentColorWriteMask[0], _currentColorWriteMask[1], _currentColorWriteMask[2],
                    _currentColorWriteMask[3]);
        glStencilMask(_currentStencilWriteMask);
        return;
    }
    // Content passes only where this layer's bit and every enclosing
    // layer's bit are set.
    glStencilFunc(GL_EQUAL, _mask_layer_le, static_cast<GLuint>(_mask_layer_le));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void ClippingNode::onAfterVisit()
{
    glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
    glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
    glStencilMask(_currentStencilWriteMask);
    if (!_currentStencilEnabled)
        glDisable(GL_STENCIL_TEST);
    --s_layer;
}

void ClippingNode::drawFullScreenQuadClearStencil()
{
    NodeContext* context = NodeContext::current();
    context->getMatrixStacks().pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    context->getMatrixStacks().loadIdentityMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    context->getMatrixStacks().pushMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
    context->getMatrixStacks().loadIdentityMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);

    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (program) {
        const GLint colorLocation = program->getUniformLocation("u_color");
        program->use();
        program->setUniformsForBuiltins();
        const GLfloat color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        program->setUniformLocationWith4fv(colorLocation, color, 1);

        static const GLfloat vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
        GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
        ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        ktGL.drawArrays(GL_TRIANGLE_FAN, 0, 4);

        if (Renderer* renderer = context->getRenderer()) {
            renderer->addDrawCalls(1);
            renderer->addDrawnVertexCount(4);
        }
    }

    context->getMatrixStacks().popMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
    context->getMatrixStacks().popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

} // namespace kite
