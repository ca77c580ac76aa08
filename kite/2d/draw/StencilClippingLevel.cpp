#include "kite/2d/draw/StencilClippingLevel.h"

#include "kite/2d/NodeContext.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/ktGLStateCache.h"

namespace kite {

namespace {

// The level being drawn: -1 outside every level.
GLint s_stencilClippingLevel = -1;

// A level can only name a bit that exists in a GLuint mask.
constexpr GLint kMaxStencilClippingLevel = 31;

} // namespace

StencilClippingLevel::StencilClippingLevel()
    : _currentStencilEnabled(GL_FALSE)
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
    , _stencilBits(0)
{
}

GLint StencilClippingLevel::current()
{
    return s_stencilClippingLevel;
}

bool StencilClippingLevel::enter(bool inverted)
{
    const GLint level = ++s_stencilClippingLevel;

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

    // The framebuffer in use decides how many levels there are (a render
    // texture may have fewer stencil bits than the screen, or none).
    glGetIntegerv(GL_STENCIL_BITS, &_stencilBits);
    _layerUnavailable = level >= _stencilBits || level > kMaxStencilClippingLevel;
    if (_layerUnavailable) {
        // Draw the shape nowhere and leave every stencil bit as it is.
        glGetBooleanv(GL_COLOR_WRITEMASK, _currentColorWriteMask);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glStencilMask(0);
        return false;
    }

    const GLuint layerBit = 1u << level;
    _mask_layer_le = static_cast<GLint>(layerBit | (layerBit - 1));

    glEnable(GL_STENCIL_TEST);
    // Only this level's bit may change.
    glStencilMask(layerBit);
    glDepthMask(GL_FALSE);

    // Every fragment fails, so the fail operation resets the bit everywhere:
    // to 0, or to 1 when inverted. No colour is written.
    glStencilFunc(GL_NEVER, static_cast<GLint>(layerBit), layerBit);
    glStencilOp(inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();

    // The shape's fragments then set the bit (clear it when inverted).
    glStencilFunc(GL_NEVER, static_cast<GLint>(layerBit), layerBit);
    glStencilOp(inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    return true;
}

void StencilClippingLevel::afterStencilDrawn()
{
    glDepthMask(_currentDepthWriteMask);
    if (_layerUnavailable) {
        glColorMask(_currentColorWriteMask[0], _currentColorWriteMask[1], _currentColorWriteMask[2],
                    _currentColorWriteMask[3]);
        glStencilMask(_currentStencilWriteMask);
        return;
    }
    // Content passes only where this level's bit and every enclosing
    // level's bit are set.
    glStencilFunc(GL_EQUAL, _mask_layer_le, static_cast<GLuint>(_mask_layer_le));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilClippingLevel::leave()
{
    glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
    glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
    glStencilMask(_currentStencilWriteMask);
    if (!_currentStencilEnabled)
        glDisable(GL_STENCIL_TEST);
    --s_stencilClippingLevel;
}

void StencilClippingLevel::drawFullScreenQuadClearStencil()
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
