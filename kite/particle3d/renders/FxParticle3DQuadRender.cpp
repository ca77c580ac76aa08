/*
 * Turns the live particles into quads on the CPU, either facing the camera or standing in a
 * direction of their own, and passes them on for drawing. render first asks whether there is
 * anything to draw, then has buildVertices rewrite the vertex and index arrays, and last queues
 * the number of particles that were built, so the build must come before the queueing. The
 * attributes decide the quad's axes, its shift from the particle, what z rotation turns and which
 * atlas cell is shown. Copies take those attributes whole, and setType keeps the culling of the
 * mesh draw in step with them.
 */
#include "kite/particle3d/renders/FxParticle3DQuadRender.h"

#include "kite/math/Mat4.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/ParticleSystemContext.h"

#include <cmath>
#include <new>

namespace kite {

namespace {

// Takes the vector by value, so the particle's or the render's own direction keeps its length.
Vec3 quadRenderNormalized(Vec3 v)
{
    v.normalize();
    return v;
}

Vec3 quadRenderCross(const Vec3& a, const Vec3& b)
{
    Vec3 result;
    Vec3::cross(a, b, &result);
    return result;
}

} // namespace

FxParticle3DQuadRender::FxParticle3DQuadRender()
{
    _autoRotate = false;
}

FxParticle3DQuadRender::~FxParticle3DQuadRender() {}

FxParticle3DQuadRender* FxParticle3DQuadRender::create(const std::string& texFile)
{
    // The non-throwing new yields null when memory runs out, which is what lets create report
    // failure by returning null.
    auto* render = new (std::nothrow) FxParticle3DQuadRender();
    if (!render)
        return nullptr;
    render->initRender(texFile);
    render->autorelease();
    return render;
}

void FxParticle3DQuadRender::setType(Type type)
{
    _attributes.type = type;
    // The plane of a perpendicular quad does not depend on the camera, which may therefore stand
    // behind it; with culling on, the quad would vanish from there.
    _meshDraw.setCullFaceEnabled(type != PERPENDICULAR_COMMON && type != PERPENDICULAR_SELF);
}

void FxParticle3DQuadRender::setTextureCoordsRows(unsigned short rows)
{
    _attributes.textureCoordsRows = rows ? rows : 1;
    // The step is the height of one cell and must follow the count: 4 rows give 0.25. It divides
    // by the stored count, which is never 0 here.
    _attributes.textureCoordsRowStep = 1.f / _attributes.textureCoordsRows;
}

void FxParticle3DQuadRender::setTextureCoordsColumns(unsigned short columns)
{
    _attributes.textureCoordsColumns = columns ? columns : 1;
    _attributes.textureCoordsColStep = 1.f / _attributes.textureCoordsColumns;
}

void FxParticle3DQuadRender::getOriginOffset(int& offsetX, int& offsetY) const
{
    // Indexed by the Origin value. TOP_LEFT gives (1, -1): the quad moves half its width right and
    // half its height down, which puts its top left corner on the particle's position.
    static const int kOffsets[9][2] = {{1, -1}, {0, -1}, {-1, -1}, {1, 0}, {0, 0}, {-1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    // An enum with a fixed underlying type can hold numbers outside its list, and those would read
    // past the table.
    if (_attributes.origin < TOP_LEFT || _attributes.origin > BOTTOM_RIGHT) {
        offsetX = offsetY = 0;
        return;
    }
    offsetX = kOffsets[_attributes.origin][0];
    offsetY = kOffsets[_attributes.origin][1];
}

void FxParticle3DQuadRender::determineUVCoords(FxParticle3D* particle) const
{
    // With a single cell the particle keeps whatever texture coordinates it already has.
    if (_attributes.textureCoordsRows == 1 && _attributes.textureCoordsColumns == 1)
        return;
    const unsigned cells = static_cast<unsigned>(_attributes.textureCoordsRows) * _attributes.textureCoordsColumns;
    // With 2 rows of 4 columns there are 8 cells, so index 9 wraps to 1: column 1, row 0.
    const unsigned index = particle->textureCoordsCurrent % cells;
    const unsigned col = index % _attributes.textureCoordsColumns;
    const unsigned row = index / _attributes.textureCoordsColumns;
    particle->lowerLeftUV.x = _attributes.textureCoordsColStep * col;
    // Rows are counted from the high end of v, hence the reversal. With 2 rows and 4 columns,
    // index 5 is column 1, row 1, and covers (0.25, 0) to (0.5, 0.5), while row 0 covers v from
    // 0.5 to 1.
    particle->lowerLeftUV.y = _attributes.textureCoordsRowStep * (_attributes.textureCoordsRows - 1 - row);
    particle->upperRightUV = particle->lowerLeftUV + Vec2(_attributes.textureCoordsColStep, _attributes.textureCoordsRowStep);
}

void FxParticle3DQuadRender::buildVertices(ParticleSystemContext* system, const Mat4& cameraTransform)
{
    const ParticlePool::PoolList& particles = system->getParticlePool().getActiveDataList();
    const size_t count = particles.size();
    // Both arrays are sized together here and at the end, so testing the vertices is enough. The
    // loop writes by index and needs the room beforehand.
    if (_vertices.size() < count * VERTICES_PER_PARTICLE) {
        _vertices.resize(count * VERTICES_PER_PARTICLE);
        _indices.resize(count * INDICES_PER_PARTICLE);
    }

    // The matrix is stored by columns: elements 0 to 2, 4 to 6 and 8 to 10 are its x, y and z
    // axes.
    const float* m = cameraTransform.m;
    const Vec3 cameraRight(m[0], m[1], m[2]);
    const Vec3 cameraUp(m[4], m[5], m[6]);
    Vec3 backward(m[8], m[9], m[10]);
    int originX = 0;
    int originY = 0;
    getOriginOffset(originX, originY);
    const float ox = static_cast<float>(originX);
    const float oy = static_cast<float>(originY);

    Vec3 right = cameraRight;
    Vec3 up = cameraUp;
    if (_attributes.type == ORIENTED_COMMON) {
        up = quadRenderNormalized(_attributes.commonDir);
        // Square to both the direction and the view axis, so the quad turns about its direction
        // towards the camera. Up (0, 1, 0) and backward (0, 0, 1) give right (1, 0, 0).
        right = quadRenderNormalized(quadRenderCross(up, backward));
    } else if (_attributes.type == PERPENDICULAR_COMMON) {
        up = quadRenderNormalized(_attributes.commonUp);
        right = quadRenderNormalized(quadRenderCross(up, _attributes.commonDir));
        // The shared direction is this quad's normal, so it replaces the camera's axis for the
        // corner rotation below.
        backward = _attributes.commonDir;
    }

    size_t vertex = 0;
    size_t index = 0;
    size_t written = 0;
    for (Particle3D* p : particles) {
        auto* particle = static_cast<FxParticle3D*>(p);
        // Must run before the coordinates are read further down, as it writes them into the
        // particle.
        determineUVCoords(particle);
        Vec3 axis = backward;
        if (_attributes.type == PERPENDICULAR_SELF) {
            const Vec3 d = quadRenderNormalized(particle->direction);
            right = quadRenderNormalized(quadRenderCross(_attributes.commonUp, d));
            // Up is worked out again from the other two axes, so it is square to the direction
            // even when the common up vector is not.
            up = quadRenderNormalized(quadRenderCross(d, right));
            axis = d;
        } else if (_attributes.type == ORIENTED_SHAPE) {
            const Quaternion& q = particle->orientation;
            // The x, y and z of the orientation are read as a plain direction; w plays no part.
            up = quadRenderNormalized(Vec3(q.x, q.y, q.z));
            right = quadRenderNormalized(quadRenderCross(up, backward));
        } else if (_attributes.type == ORIENTED_SELF) {
            up = quadRenderNormalized(particle->direction);
            right = quadRenderNormalized(quadRenderCross(particle->direction, backward));
        }

        const Vec3 halfRight = right * (particle->width * 0.5f);
        const Vec3 halfUp = up * (particle->height * 0.5f);
        // With a width of 10 and ox of 1 the shift is 5 along right, so the quad runs from 0 to 10
        // instead of -5 to 5.
        const Vec3 offset = halfRight * ox + halfUp * oy;
        const Vec3 corners[4] = {-halfRight - halfUp, halfRight - halfUp, -halfRight + halfUp, halfRight + halfUp};
        const Vec2& a = particle->lowerLeftUV;
        const Vec2& b = particle->upperRightUV;
        const Vec2 uvs[4] = {Vec2(a.x, a.y), Vec2(b.x, a.y), Vec2(a.x, b.y), Vec2(b.x, b.y)};
        VertexInfo* out = &_vertices[vertex];

        if (particle->zRotation == 0.f) {
            // Unturned, in either mode: the corners and coordinates as they are.
            for (int k = 0; k < 4; ++k) {
                out[k].position = particle->position + corners[k] + offset;
                out[k].uv = uvs[k];
                out[k].color = particle->color;
            }
        } else if (_attributes.rotateType == TEXTURE_COORDS) {
            // The outline stays put and the coordinates turn about the centre of the cell. A
            // rotation of a quarter turn on a cell from (0, 0) to (1, 1) sends the lower left
            // corner's (0, 0) to (0, 1).
            const float angle = -particle->zRotation;
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            const Vec2 centre(a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f);
            for (int k = 0; k < 4; ++k) {
                out[k].position = particle->position + corners[k] + offset;
                const float du = uvs[k].x - centre.x;
                const float dv = uvs[k].y - centre.y;
                out[k].uv = Vec2(centre.x + c * du - s * dv, centre.y + s * du + c * dv);
                out[k].color = particle->color;
            }
        } else {
            Mat4 turn;
            Mat4::createRotation(axis, -particle->zRotation, &turn);
            for (int k = 0; k < 4; ++k) {
                Vec3 turned;
                // The origin shift is turned along with the corner, so the quad swings about the
                // particle's position rather than about its own centre.
                turn.transformVector(corners[k] + offset, &turned);
                out[k].position = particle->position + turned;
                out[k].uv = uvs[k];
                out[k].color = particle->color;
            }
        }

        // Indices count from the first vertex of the draw the particle falls into, because 16 bits
        // cannot number the vertices of a large system.
        const uint16_t v = drawLocalBase(written, VERTICES_PER_PARTICLE);
        uint16_t* quad = &_indices[index];
        // Two triangles share the diagonal from lower left to upper right. Both run
        // counter-clockwise seen from the front; another order would make back-face culling hide
        // the quad.
        quad[0] = v;
        quad[1] = static_cast<uint16_t>(v + 1);
        quad[2] = static_cast<uint16_t>(v + 3);
        quad[3] = v;
        quad[4] = static_cast<uint16_t>(v + 3);
        quad[5] = static_cast<uint16_t>(v + 2);
        vertex += VERTICES_PER_PARTICLE;
        index += INDICES_PER_PARTICLE;
        ++written;
    }
    // Drops what an earlier, larger build left behind; with no live particles both arrays end up
    // empty.
    _vertices.resize(vertex);
    _indices.resize(index);
    _builtParticles = written;
}

void FxParticle3DQuadRender::render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem)
{
    if (!shouldDraw(particleSystem))
        return;
    buildVertices(particleSystem, visitingCameraTransform());
    queueParticles(renderer, transform, particleSystem, _builtParticles, VERTICES_PER_PARTICLE,
                   INDICES_PER_PARTICLE);
}

FxRender* FxParticle3DQuadRender::clone()
{
    FxParticle3DQuadRender* copy = create(getTextureFile());
    if (copy)
        copyAttributesTo(copy);
    return copy;
}

void FxParticle3DQuadRender::copyAttributesTo(FxRender* render)
{
    // The target must be a quad render, since the cast below is unchecked.
    FxParticle3DEntityRender::copyAttributesTo(render);
    auto* quad = static_cast<FxParticle3DQuadRender*>(render);
    quad->_attributes = _attributes;
    // The copy culls as its type says.
    quad->setType(_attributes.type);
}

} // namespace kite
