/*
 * Turns a percentage into a small array of coloured, textured vertices cut from a sprite's quad,
 * and draws it with the sprite's texture and blending. setPercentage leads to updateProgress,
 * which builds a triangle fan or triangle strips in unit-square coordinates; setVertex maps each
 * point to a position and a texture coordinate by interpolating between two corners of the quad.
 * The builders, the colour update and the drawing share the array and its count, and a change of
 * sprite, type or direction deletes the array. draw only queues a command; onDraw issues the GL
 * calls later, from the array as it is then.
 */
#include "kite/2d/draw/ProgressTimer.h"

#include <algorithm>
#include <cfloat>
#include <functional>
#include <new>

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/NodeContext.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/ktGLStateCache.h"

namespace kite {

namespace {

// The corners of the unit square in sweep order, two bits each: clockwise
// from the top right, read from the low bits; counter-clockwise from the top
// left, read from the high bits.
constexpr unsigned kProgressTextureCoords = 0x4b;
constexpr int kProgressTextureCoordsCount = 4;

// 2 pi as a single-precision constant.
constexpr float kTwoPi = 6.2831855f;

float clamp01(float value) { return std::min(std::max(value, 0.0f), 1.0f); }

} // namespace

ProgressTimer::ProgressTimer()
    : _type(Type::RADIAL)
    , _midpoint(0.0f, 0.0f)
    , _barChangeRate(0.0f, 0.0f)
    , _percentage(0.0f)
    , _sprite(nullptr)
    , _vertexDataCount(0)
    , _vertexData(nullptr)
    , _reverseDirection(false)
{
}

ProgressTimer::~ProgressTimer()
{
    dropVertexData();
    KT_SAFE_RELEASE(_sprite);
}

ProgressTimer* ProgressTimer::create(Sprite* sprite)
{
    return createAutoreleased(new (std::nothrow) ProgressTimer(),
                              [&](ProgressTimer* timer) { return timer->initWithSprite(sprite); });
}

// Brings the timer to a known start: radial, clockwise, centred, at 0 percent and without
// geometry. Since the percentage ends at 0, a following setPercentage(0) builds nothing; the first
// different value does.
bool ProgressTimer::initWithSprite(Sprite* sprite)
{
    setPercentage(0.0f);
    // Needed although setSprite drops the array too: setSprite returns early for the sprite
    // already held, and the type and direction are assigned directly below, without their setters.
    dropVertexData();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1.0f, 1.0f));
    setSprite(sprite);
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

// Keeps pointer and count in step. A null pointer tells draw and updateColor that there is nothing
// to work on, and a count of 0 never equals the index + 3 that updateRadial wants, so the next
// radial build writes its whole array.
void ProgressTimer::dropVertexData()
{
    delete[] _vertexData;
    _vertexData = nullptr;
    _vertexDataCount = 0;
}

void ProgressTimer::setPercentage(float percentage)
{
    // The argument is compared before clamping, so 150 given at 100 percent still rebuilds with
    // 100. A NaN equals nothing, itself included, and goes on to the next test.
    if (_percentage == percentage)
        return;
    // NaN is no percentage: keep the one there is.
    if (percentage != percentage)
        return;
    // With the value as first argument, std::max and std::min would both hand a NaN back, so this
    // clamp relies on the test above.
    _percentage = std::min(std::max(percentage, 0.0f), 100.0f);
    updateProgress();
}

void ProgressTimer::setSprite(Sprite* sprite)
{
    if (_sprite == sprite)
        return;
    // The new sprite is retained before the old one is released, in case the old one holds the
    // last other reference to it.
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_sprite);
    _sprite = sprite;
    if (_sprite)
        setContentSize(_sprite->getContentSize());
    dropVertexData();
}

void ProgressTimer::setType(Type type)
{
    if (type == _type)
        return;
    // updateBar reuses an existing array without looking at its size, so a radial array must not
    // survive a change to the bar type.
    dropVertexData();
    _type = type;
}

void ProgressTimer::setReverseProgress(bool reverse)
{
    setReverseDirection(reverse);
}

void ProgressTimer::setReverseDirection(bool value)
{
    if (_reverseDirection == value)
        return;
    _reverseDirection = value;
    // A bar has 4 vertices forwards and 8 in reverse, and the radial corners run the other way
    // round, so an array built for one direction cannot serve the other.
    dropVertexData();
}

void ProgressTimer::setMidpoint(const Vec2& point)
{
    _midpoint = Vec2(clamp01(point.x), clamp01(point.y));
}

void ProgressTimer::setColor(const Color3B& color)
{
    if (!_sprite)
        return;
    _sprite->setColor(color);
    updateColor();
}

const Color3B& ProgressTimer::getColor() const
{
    return _sprite ? _sprite->getColor() : Node::getColor();
}

void ProgressTimer::setOpacity(uint8_t opacity)
{
    if (!_sprite)
        return;
    _sprite->setOpacity(opacity);
    updateColor();
}

uint8_t ProgressTimer::getOpacity() const
{
    return _sprite ? _sprite->getOpacity() : Node::getOpacity();
}

void ProgressTimer::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
}

// Spreads the colour of the quad's top left corner over the whole array, so a tint or fade needs
// no rebuild. The builders call it as well, because setVertex leaves the colour alone and a new
// array starts zeroed, which is fully transparent.
void ProgressTimer::updateColor()
{
    if (!_sprite || !_vertexData)
        return;
    const Color4B color = _sprite->getQuad().tl.colors;
    for (int i = 0; i < _vertexDataCount; ++i)
        _vertexData[i].colors = color;
}

// Each index picks one bit pair, the high bit being x and the low bit y. Forwards, indices 0 to 3
// give (1,1), (1,0), (0,0), (0,1); in reverse the pairs are taken from the top, giving (0,1),
// (0,0), (1,0), (1,1).
Vec2 ProgressTimer::boundaryTexCoord(int index) const
{
    if (index < 0 || index >= kProgressTextureCoordsCount)
        return Vec2::ZERO;
    if (_reverseDirection)
        return Vec2(static_cast<float>((kProgressTextureCoords >> (7 - (index << 1))) & 1),
                    static_cast<float>((kProgressTextureCoords >> (7 - ((index << 1) + 1))) & 1));
    return Vec2(static_cast<float>((kProgressTextureCoords >> ((index << 1) + 1)) & 1),
                static_cast<float>((kProgressTextureCoords >> (index << 1)) & 1));
}

Tex2F ProgressTimer::textureCoordFromAlphaPoint(const Vec2& alpha) const
{
    if (!_sprite)
        return Tex2F(0.0f, 0.0f);
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.texCoords.u, quad.bl.texCoords.v);
    const Vec2 max(quad.tr.texCoords.u, quad.tr.texCoords.v);
    // A rotated frame lies turned in the texture: its axes are swapped there.
    const Vec2 a = _sprite->isTextureRectRotated() ? Vec2(alpha.y, alpha.x) : alpha;
    return Tex2F(min.x * (1.0f - a.x) + max.x * a.x, min.y * (1.0f - a.y) + max.y * a.y);
}

// The same interpolation on positions, but without the axis swap, since a rotated frame is turned
// only in the texture: x from 0 to 200 at alpha 0.25 gives 50.
Vec2 ProgressTimer::vertexFromAlphaPoint(const Vec2& alpha) const
{
    if (!_sprite)
        return Vec2::ZERO;
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.vertices.x, quad.bl.vertices.y);
    const Vec2 max(quad.tr.vertices.x, quad.tr.vertices.y);
    return Vec2(min.x * (1.0f - alpha.x) + max.x * alpha.x, min.y * (1.0f - alpha.y) + max.y * alpha.y);
}

void ProgressTimer::setVertex(int index, const Vec2& alpha)
{
    _vertexData[index].vertices = vertexFromAlphaPoint(alpha);
    _vertexData[index].texCoords = textureCoordFromAlphaPoint(alpha);
}

void ProgressTimer::updateProgress()
{
    switch (_type) {
    case Type::RADIAL:
        updateRadial();
        break;
    case Type::BAR:
        updateBar();
        break;
    default:
        break;
    }
}

// Builds a fan of midpoint, 12 o'clock point, the corners already passed, and the point where the
// sweep ray leaves the square. index is the number of corners passed, so the fan has index + 3
// vertices. Forwards at 25 percent with a centred midpoint, the ray meets the right edge at (1,
// 0.5), index is 1 and the vertices are (0.5,0.5), (0.5,1), (1,1), (1,0.5).
void ProgressTimer::updateRadial()
{
    if (!_sprite)
        return;
    const float alpha = _percentage / 100.0f;
    // Positive angles turn counter-clockwise, so the clockwise sweep uses the rest of the circle:
    // 25 percent becomes 270 degrees.
    const float angle = kTwoPi * (_reverseDirection ? alpha : 1.0f - alpha);

    // The sweep starts at 12 o'clock above the midpoint.
    const Vec2 topMid(_midpoint.x, 1.0f);
    const Vec2 percentagePt = topMid.rotateByAngle(_midpoint, angle);

    int index = 0;
    Vec2 hit;
    // The two ends are set by hand because the ray points at 12 o'clock in both and could not tell
    // empty from full. At 0 the fan collapses to a line; at 100 it takes in the four corners and
    // returns to its start.
    if (alpha == 0.0f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.0f) {
        hit = topMid;
        index = 4;
    } else {
        float minT = FLT_MAX;
        // Five steps for four sides, as the top edge is visited in two halves. Step i tests the
        // edge that ends at corner i, so a hit there means i corners lie behind the sweep.
        for (int i = 0; i <= kProgressTextureCoordsCount; ++i) {
            const int pIndex = (i + (kProgressTextureCoordsCount - 1)) % kProgressTextureCoordsCount;
            Vec2 edgeA = boundaryTexCoord(i % kProgressTextureCoordsCount);
            Vec2 edgeB = boundaryTexCoord(pIndex);
            // The top edge is split at 12 o'clock: its first part ends there
            // and its last part starts there, in either direction.
            if (i == 0)
                edgeB = topMid;
            else if (i == 4)
                edgeA = topMid;

            float s = 0.0f, t = 0.0f;
            if (!Vec2::isLineIntersect(edgeA, edgeB, _midpoint, percentagePt, &s, &t))
                continue;
            // Both halves of the top edge lie on one line and give the same t, so s must decide
            // between them. The other sides need no such check: from a point inside the square,
            // the nearest line ahead is the side that is hit.
            if ((i == 0 || i == 4) && !(s >= 0.0f && s <= 1.0f))
                continue;
            // A negative t is a crossing behind the midpoint, on the far side of the ray.
            if (t >= 0.0f && t < minT) {
                minT = t;
                index = i;
            }
        }
        // A sweep ray of zero length (midpoint on the top edge) hits nothing.
        hit = minT == FLT_MAX ? _midpoint : _midpoint + (percentagePt - _midpoint) * minT;
    }

    bool sameIndexCount = true;
    if (_vertexDataCount != index + 3) {
        sameIndexCount = false;
        dropVertexData();
    }
    if (!_vertexData) {
        _vertexData = new (std::nothrow) V2F_C4B_T2F[index + 3]();
        if (!_vertexData)
            return;
        _vertexDataCount = index + 3;
    }
    updateColor();

    if (!sameIndexCount) {
        setVertex(0, _midpoint);
        setVertex(1, topMid);
        for (int i = 0; i < index; ++i)
            setVertex(i + 2, boundaryTexCoord(i));
    }
    // While the sweep stays on one edge the count is unchanged and just this last vertex moves.
    setVertex(_vertexDataCount - 1, hit);
}

// Cuts out a box around the midpoint. An axis with rate 1 grows with the percentage and one with
// rate 0 keeps its full length. For rate (1,0), midpoint (0,0.5) and 25 percent, the half size is
// (0.125,0.5); the box spans x from -0.125 to 0.125 and is then shifted to 0 .. 0.25.
void ProgressTimer::updateBar()
{
    if (!_sprite)
        return;
    const float alpha = _percentage / 100.0f;
    const Vec2 offset = Vec2((1.0f - _barChangeRate.x) + alpha * _barChangeRate.x,
                             (1.0f - _barChangeRate.y) + alpha * _barChangeRate.y)
        * 0.5f;
    Vec2 min = _midpoint - offset;
    Vec2 max = _midpoint + offset;

    // Shift the box back inside the unit square.
    if (min.x < 0.0f) {
        // Both sides move by the same amount, so the box keeps its size and a midpoint on an edge
        // makes the bar grow from that edge.
        max.x += -min.x;
        min.x = 0.0f;
    }
    if (max.x > 1.0f) {
        min.x -= max.x - 1.0f;
        max.x = 1.0f;
    }
    if (min.y < 0.0f) {
        max.y += -min.y;
        min.y = 0.0f;
    }
    if (max.y > 1.0f) {
        min.y -= max.y - 1.0f;
        max.y = 1.0f;
    }

    if (!_reverseDirection) {
        if (!_vertexData) {
            _vertexData = new (std::nothrow) V2F_C4B_T2F[4]();
            if (!_vertexData)
                return;
            _vertexDataCount = 4;
        }
        setVertex(0, Vec2(min.x, max.y));
        setVertex(1, Vec2(min.x, min.y));
        setVertex(2, Vec2(max.x, max.y));
        setVertex(3, Vec2(max.x, min.y));
    } else {
        // Reversed, two strips show what lies to the left and right of the box. Vertices 0, 1, 6
        // and 7 sit on the square's outer sides and are written once; 2 to 5 follow the box.
        if (!_vertexData) {
            _vertexData = new (std::nothrow) V2F_C4B_T2F[8]();
            if (!_vertexData)
                return;
            _vertexDataCount = 8;
            setVertex(0, Vec2(0.0f, 1.0f));
            setVertex(1, Vec2(0.0f, 0.0f));
            setVertex(6, Vec2(1.0f, 1.0f));
            setVertex(7, Vec2(1.0f, 0.0f));
        }
        setVertex(2, Vec2(min.x, max.y));
        setVertex(3, Vec2(min.x, min.y));
        setVertex(4, Vec2(max.x, max.y));
        setVertex(5, Vec2(max.x, min.y));
    }
    updateColor();
}

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_vertexData || !_sprite)
        return;
    _customCommand.init(_globalZOrder, transform, flags);
    // std::bind stores copies of the transform and flags for the later call, while the timer is
    // held as a plain pointer and must still exist when the command runs.
    _customCommand.callback = std::bind(&ProgressTimer::onDraw, this, transform, flags);
    renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw(const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program = getGLProgram();
    // The program has to be current before its uniforms are set, as GL writes uniforms to the
    // program in use.
    program->use();
    program->setUniformsForBuiltins(transform);

    const BlendFunc& blend = _sprite->getBlendFunc();
    GL::blendFunc(blend.src, blend.dst);
    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR) | (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    Texture2D* texture = _sprite->getTexture();
    GL::bindTexture2D(texture ? texture->getName() : 0);

    // Client arrays are read only with no array buffer bound.
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(V2F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(_vertexData);
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                             base + offsetof(V2F_C4B_T2F, vertices));
    // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                             base + offsetof(V2F_C4B_T2F, colors));
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                             base + offsetof(V2F_C4B_T2F, texCoords));

    Renderer* renderer = NodeContext::current()->getRenderer();
    if (_type == Type::RADIAL) {
        ktGL.drawArrays(GL_TRIANGLE_FAN, 0, _vertexDataCount);
        renderer->addDrawCalls(1);
    } else if (!_reverseDirection) {
        ktGL.drawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount);
        renderer->addDrawCalls(1);
    } else {
        // Two separate draws of 4 vertices each: a single strip would also fill the box between
        // them.
        ktGL.drawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount / 2);
        ktGL.drawArrays(GL_TRIANGLE_STRIP, 4, _vertexDataCount / 2);
        renderer->addDrawCalls(2);
    }
    renderer->addDrawnVertexCount(_vertexDataCount);
}

} // namespace kite
