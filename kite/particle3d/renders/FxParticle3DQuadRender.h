#pragma once
// The script render "Billboard": one quad per live particle, facing the
// camera or oriented by a shared or the particle's own direction, placed by
// one of nine origins, turned by the particle's z rotation (its texture
// coordinates or its corners) and textured by one cell of an atlas of rows
// and columns chosen by the particle's texture-coordinate index.

#include "kite/math/Vec3.h"
#include "kite/particle3d/renders/FxParticle3DEntityRender.h"

#include <cstdint>
#include <string>

namespace kite {

class FxParticle3DQuadRender : public FxParticle3DEntityRender
{
public:
    enum Type : int32_t
    {
        POINT = 0,
        ORIENTED_COMMON = 1,
        ORIENTED_SELF = 2,
        ORIENTED_SHAPE = 3,
        PERPENDICULAR_COMMON = 4,
        PERPENDICULAR_SELF = 5,
    };

    enum Origin : int32_t
    {
        TOP_LEFT = 0,
        TOP_CENTER = 1,
        TOP_RIGHT = 2,
        CENTER_LEFT = 3,
        CENTER = 4,
        CENTER_RIGHT = 5,
        BOTTOM_LEFT = 6,
        BOTTOM_CENTER = 7,
        BOTTOM_RIGHT = 8,
    };

    enum RotateType : int32_t
    {
        // The z rotation turns the texture coordinates.
        TEXTURE_COORDS = 0,
        // It turns the quad's corners.
        VERTEX = 1,
    };

    static constexpr size_t VERTICES_PER_PARTICLE = 4;
    static constexpr size_t INDICES_PER_PARTICLE = 6;

    // A new autoreleased render, or null.
    static FxParticle3DQuadRender* create(const std::string& texFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem) override;
    void buildVertices(ParticleSystemContext* system, const Mat4& cameraTransform) override;
    FxRender* clone() override;
    void copyAttributesTo(FxRender* render) override;

    // Quads seen from both sides for the perpendicular types; back faces
    // culled for the others.
    void setType(Type type);
    Type getType() const { return _attributes.type; }
    // A count of 0 is taken as 1 (one cell across).
    void setTextureCoordsRows(unsigned short rows);
    void setTextureCoordsColumns(unsigned short columns);
    unsigned short getTextureCoordsRows() const { return _attributes.textureCoordsRows; }
    unsigned short getTextureCoordsColumns() const { return _attributes.textureCoordsColumns; }
    void setOrigin(Origin origin) { _attributes.origin = origin; }
    Origin getOrigin() const { return _attributes.origin; }
    void setRotateType(RotateType rotateType) { _attributes.rotateType = rotateType; }
    RotateType getRotateType() const { return _attributes.rotateType; }
    // The shared direction of the oriented and perpendicular common types.
    void setCommonDirection(const Vec3& direction) { _attributes.commonDir = direction; }
    const Vec3& getCommonDirection() const { return _attributes.commonDir; }
    // The shared up vector of the perpendicular types.
    void setCommonUpVector(const Vec3& up) { _attributes.commonUp = up; }
    const Vec3& getCommonUpVector() const { return _attributes.commonUp; }

    // The offsets of the origin in half extents; (0, 0) outside the table.
    void getOriginOffset(int& offsetX, int& offsetY) const;
    // The particle's atlas cell, written into its texture coordinates; an
    // index past the last cell starts the atlas over.
    void determineUVCoords(FxParticle3D* particle) const;

protected:
    FxParticle3DQuadRender();
    ~FxParticle3DQuadRender() override;

    // What a script sets on the render, copied whole to its copies (the
    // steps follow the counts). A member rather than a base: it needs the
    // render's own enums.
    struct Attributes
    {
        Type type = POINT;
        Origin origin = CENTER;
        RotateType rotateType = TEXTURE_COORDS;
        Vec3 commonDir {0.f, 0.f, 1.f};
        Vec3 commonUp {0.f, 1.f, 0.f};
        unsigned short textureCoordsRows = 1;
        unsigned short textureCoordsColumns = 1;
        float textureCoordsRowStep = 1.f;
        float textureCoordsColStep = 1.f;
    };
    Attributes _attributes;
};

} // namespace kite
