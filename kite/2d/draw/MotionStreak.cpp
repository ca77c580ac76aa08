/*
 * Records the path of a moving point and turns it into a fading triangle strip. The position
 * setters only store the tracked point; once a frame update() ages the recorded points, drops the
 * expired ones, perhaps appends the current position, and refreshes edge vertices, colours and
 * texture coordinates. draw() then queues a command whose callback, onDraw(), hands those arrays
 * straight to GL. The arrays run in parallel, oldest point first: point i owns edge vertices 2i
 * and 2i + 1 and colour bytes 8i to 8i + 7.
 */
#include "kite/2d/draw/MotionStreak.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <new>

#include "kite/2d/NodeContext.h"
#include "kite/base/Vertex.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "kite/renderer/ktGLStateCache.h"

namespace kite {

namespace {

// Sixty points a second of fade: a cap keeps a huge fade time from sizing
// the arrays beyond reason (and the point count inside its type).
constexpr double kMaxStreakPoints = 65536.0;

// Left squared to avoid a square root; _minSeg is stored squared to match.
float distanceSquared(const Vec2& a, const Vec2& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

MotionStreak::MotionStreak()
    : _fastMode(false)
    , _startingPositionInitialized(false)
    , _texture(nullptr)
    , _blendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED)
    , _positionR(Vec2::ZERO)
    , _stroke(0.0f)
    , _fadeDelta(0.0f)
    , _minSeg(0.0f)
    , _maxPoints(0)
    , _nuPoints(0)
    , _previousNuPoints(0)
    , _pointVertexes(nullptr)
    , _pointState(nullptr)
    , _vertices(nullptr)
    , _colorPointer(nullptr)
    , _texCoords(nullptr)
{
}

MotionStreak::~MotionStreak()
{
    KT_SAFE_RELEASE(_texture);
    freeArrays();
}

// Zeroing the counts along with the pointers matters: with _maxPoints at 0, update() never
// appends, so no null array is written. initWithFade() also calls this first, so a second init
// does not leak the old arrays.
void MotionStreak::freeArrays()
{
    delete[] _pointVertexes;
    delete[] _pointState;
    delete[] _vertices;
    delete[] _colorPointer;
    delete[] _texCoords;
    _pointVertexes = nullptr;
    _pointState = nullptr;
    _vertices = nullptr;
    _colorPointer = nullptr;
    _texCoords = nullptr;
    _maxPoints = 0;
    _nuPoints = 0;
    _previousNuPoints = 0;
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& path)
{
    return createAutoreleased(new (std::nothrow) MotionStreak(),
                              [&](MotionStreak* streak) { return streak->initWithFade(fade, minSeg, stroke, color, path); });
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture)
{
    return createAutoreleased(new (std::nothrow) MotionStreak(),
                              [&](MotionStreak* streak) { return streak->initWithFade(fade, minSeg, stroke, color, texture); });
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path)
{
    TextureCache* cache = NodeContext::current()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(path) : nullptr;
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture)
{
    // The base version is named on purpose: the override would store into _positionR and mark the
    // starting position as set, leaving the node itself unmoved.
    Node::setPosition(Vec2::ZERO);
    setAnchorPoint(Vec2::ZERO);
    ignoreAnchorPointForPosition(true);
    _startingPositionInitialized = false;
    _positionR = Vec2::ZERO;
    _fastMode = true;
    _minSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    // Squared once here for the distance tests in update(). A stroke of 10 with minSeg -1 gives 2,
    // stored as 4.
    _minSeg *= _minSeg;
    _stroke = stroke;

    freeArrays();
    // No fade time keeps no points (a negative one would size the arrays
    // from a negative count).
    if (fade > 0.0f) {
        // Life lost per second, where a new point has life 1: a fade of 0.5 s gives 2. The clamp
        // keeps a tiny fade from yielding infinity, which times a zero delta would be NaN.
        _fadeDelta = std::fmin(1.0f / fade, FLT_MAX);
        const double points = std::fmin(static_cast<double>(fade) * 60.0, kMaxStreakPoints);
        // A fade of 0.5 s gives 30 + 2 = 32 points, hence 64 edge vertices and 256 colour bytes.
        // Even a fade too short for one whole point leaves room for 2, the fewest that draw()
        // shows.
        const unsigned int maxPoints = static_cast<unsigned int>(static_cast<int>(points)) + 2;
        _pointVertexes = new (std::nothrow) Vec2[maxPoints];
        _pointState = new (std::nothrow) float[maxPoints]();
        _vertices = new (std::nothrow) Vec2[maxPoints * 2];
        _colorPointer = new (std::nothrow) uint8_t[maxPoints * 8]();
        _texCoords = new (std::nothrow) Tex2F[maxPoints * 2];
        // All five arrays or none: _maxPoints is set only when each one exists. After a failure
        // init still succeeds, and the streak simply records nothing.
        if (_pointVertexes && _pointState && _vertices && _colorPointer && _texCoords)
            _maxPoints = maxPoints;
        else
            freeArrays();
    } else {
        _fadeDelta = 0.0f;
    }

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    // May be null, for instance when the image did not load; init still returns true and draw()
    // skips the streak until a texture is set.
    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

void MotionStreak::setPosition(const Vec2& position)
{
    // update() records nothing until this flag is set; otherwise the ribbon would begin at the
    // origin instead of at the owner's first position.
    _startingPositionInitialized = true;
    _positionR = position;
}

void MotionStreak::setPosition(float x, float y)
{
    _startingPositionInitialized = true;
    _positionR.x = x;
    _positionR.y = y;
}

const Vec2& MotionStreak::getPosition() const
{
    return _positionR;
}

void MotionStreak::getPosition(float* x, float* y) const
{
    *x = _positionR.x;
    *y = _positionR.y;
}

void MotionStreak::setPositionX(float x)
{
    _startingPositionInitialized = true;
    _positionR.x = x;
}

float MotionStreak::getPositionX() const
{
    return _positionR.x;
}

void MotionStreak::setPositionY(float y)
{
    _startingPositionInitialized = true;
    _positionR.y = y;
}

float MotionStreak::getPositionY() const
{
    return _positionR.y;
}

Vec3 MotionStreak::getPosition3D() const
{
    // Depth is not tracked by the streak, so z comes from the node.
    return Vec3(_positionR.x, _positionR.y, getPositionZ());
}

void MotionStreak::tintWithColor(const Color3B& color)
{
    setColor(color);
    // Two vertices per point, four bytes each. The fourth byte is left alone because update()
    // derives it from the point's age.
    for (unsigned int i = 0; i < _nuPoints * 2; ++i) {
        _colorPointer[i * 4] = color.r;
        _colorPointer[i * 4 + 1] = color.g;
        _colorPointer[i * 4 + 2] = color.b;
    }
}

void MotionStreak::reset()
{
    // The arrays and the tracked position stay, so the next update() starts a new ribbon from the
    // current position.
    _nuPoints = 0;
}

void MotionStreak::setTexture(Texture2D* texture)
{
    if (_texture == texture)
        return;
    // The new texture is retained before the old one is released, so letting the old one go cannot
    // destroy the new one.
    KT_SAFE_RETAIN(texture);
    KT_SAFE_RELEASE(_texture);
    _texture = texture;
}

void MotionStreak::update(float delta)
{
    if (!_startingPositionInitialized)
        return;
    // Time runs forward only.
    if (!(delta > 0.0f))
        delta = 0.0f;
    delta *= _fadeDelta;

    // Counts the expired points so far, which is how far each survivor moves towards the front. If
    // the first 2 of 5 expire, points 2, 3 and 4 move to 0, 1 and 2, keeping their order. Copying
    // forwards is sound because the target index is never above the source.
    unsigned int mov = 0;
    for (unsigned int i = 0; i < _nuPoints; ++i) {
        _pointState[i] -= delta;
        if (_pointState[i] <= 0.0f) {
            ++mov;
            continue;
        }
        const unsigned int newIdx = i - mov;
        if (mov > 0) {
            _pointState[newIdx] = _pointState[i];
            _pointVertexes[newIdx] = _pointVertexes[i];
            _vertices[newIdx * 2] = _vertices[i * 2];
            _vertices[newIdx * 2 + 1] = _vertices[i * 2 + 1];
            // Only the colour bytes move; alpha is rewritten below for every survivor.
            for (unsigned int c = 0; c < 3; ++c) {
                _colorPointer[newIdx * 8 + c] = _colorPointer[i * 8 + c];
                _colorPointer[newIdx * 8 + 4 + c] = _colorPointer[i * 8 + 4 + c];
            }
        }
        // Life is above 0 and at most 1 here, so the product fits a byte. With a fade of 0.5 s, a
        // new point is at 0.8 after 0.1 s, giving 204.
        const uint8_t opacity = static_cast<uint8_t>(_pointState[newIdx] * 255.0f);
        _colorPointer[newIdx * 8 + 3] = opacity;
        _colorPointer[newIdx * 8 + 7] = opacity;
    }
    _nuPoints -= mov;

    bool appendNewPoint = true;
    // Also covers a streak without arrays, where both counts are 0.
    if (_nuPoints >= _maxPoints) {
        appendNewPoint = false;
    } else if (_nuPoints > 0) {
        const bool nearLast = distanceSquared(_pointVertexes[_nuPoints - 1], _positionR) < _minSeg;
        // Doubling a squared distance stretches the real one by about 1.41: with _minSeg 4 the
        // last point must be at least 2 units away and the one before it about 2.83. This second
        // test keeps a path that doubles back from piling up points.
        const bool nearSecondLast = _nuPoints > 1 && distanceSquared(_pointVertexes[_nuPoints - 2], _positionR) < _minSeg * 2.0f;
        if (nearLast || nearSecondLast)
            appendNewPoint = false;
    }

    if (appendNewPoint) {
        _pointVertexes[_nuPoints] = _positionR;
        _pointState[_nuPoints] = 1.0f;
        const Color3B& color = getDisplayedColor();
        uint8_t* out = _colorPointer + _nuPoints * 8;
        const uint8_t rgba[4] = {color.r, color.g, color.b, 255};
        for (unsigned int c = 0; c < 4; ++c) {
            out[c] = rgba[c];
            out[4 + c] = rgba[c];
        }
        // _nuPoints does not count the new point yet, so it is that point's index. A lone first
        // point has no direction and gets no edges; when the second arrives, both are built. After
        // that only the newest point is computed, and older edges stay as they were.
        if (_nuPoints > 0 && _fastMode) {
            if (_nuPoints > 1)
                ktVertexLineToPolygon(_pointVertexes, _stroke, _vertices, _nuPoints, 1);
            else
                ktVertexLineToPolygon(_pointVertexes, _stroke, _vertices, 0, 2);
        }
        ++_nuPoints;
    }

    // Without fast mode the edges of all points are rebuilt each frame, after the append, so the
    // newest point is included.
    if (!_fastMode)
        ktVertexLineToPolygon(_pointVertexes, _stroke, _vertices, 0, _nuPoints);

    // The coordinates depend only on index and count, so they stay valid when one point expires as
    // another is added. Four points get v = 0, 0.25, 0.5 and 0.75.
    if (_nuPoints && _previousNuPoints != _nuPoints) {
        const float texDelta = 1.0f / static_cast<float>(_nuPoints);
        for (unsigned int i = 0; i < _nuPoints; ++i) {
            _texCoords[i * 2] = Tex2F(0.0f, texDelta * static_cast<float>(i));
            _texCoords[i * 2 + 1] = Tex2F(1.0f, texDelta * static_cast<float>(i));
        }
        _previousNuPoints = _nuPoints;
    }
}

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // A streak whose image failed to load has nothing to show.
    if (_nuPoints <= 1 || !_texture)
        return;
    _customCommand.init(_globalZOrder, transform, flags);
    // The callback holds a bare pointer to this streak and reads its arrays when the renderer runs
    // it, so the streak must outlive the queued command.
    _customCommand.callback = std::bind(&MotionStreak::onDraw, this, transform, flags);
    renderer->addCommand(&_customCommand);
}

void MotionStreak::onDraw(const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program = getGLProgram();
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR) | (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    GL::bindTexture2D(_texture->getName());

    // Client arrays are read only with no array buffer bound.
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, _vertices);
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoords);
    // Normalised, so bytes 0 to 255 reach the shader as 0 to 1.
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, _colorPointer);
    // Each point adds an edge pair, so 3 points make 6 vertices and 4 triangles.
    ktGL.drawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(_nuPoints * 2));

    Renderer* renderer = NodeContext::current()->getRenderer();
    renderer->addDrawCalls(1);
    renderer->addDrawnVertexCount(_nuPoints * 2);
}

} // namespace kite
