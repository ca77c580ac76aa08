#pragma once
// kite::Sprite: a node that shows one rectangle of a texture as a single quad
// (four corners with position, colour and texture coordinate) and draws it
// with one quad command per frame. This is the standalone sprite only: it
// keeps its quad in its own local space. Main thread only.

#include "2d/Node.h"
#include "2d/TextureProtocol.h"
#include "base/Types.h"
#include "base/VertexTypes.h"
#include "math/Geometry.h"
#include "renderer/QuadCommand.h"

namespace kite {

class Renderer;
class Texture2D;

class Sprite : public Node, public TextureProtocol
{
public:
    // An autoreleased sprite showing the whole texture; null for a null
    // texture or a failed init.
    static Sprite* createWithTexture(Texture2D* texture);
    // An autoreleased sprite showing `rect` (points) of the texture; a null
    // texture is replaced by the shared 2 x 2 white texture.
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    ~Sprite() override;

    // False for a null texture; else the whole texture, not rotated.
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    // Resets the sprite: anchor in the middle, white corners, premultiplied
    // blending, no flips, the position-texture-colour program; then takes the
    // texture (white 2 x 2 when null) and shows `rect`.
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);

    // The rectangle shown, in points; the content size becomes its size.
    virtual void setTextureRect(const Rect& rect);
    // `rotated`: the rectangle lies in the texture turned by 90 degrees.
    // The content size becomes untrimmedSize and the quad is centred in it.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    // Stores the texture rectangle only.
    virtual void setVertexRect(const Rect& rect);

    // Shows the image upside down when true (texture coordinates rebuilt).
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }
    bool isFlippedX() const { return _flippedX; }

    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }

    // Culls against the window when the transform changed, then queues the
    // quad with the texture, program state and blend function.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Colours multiplied by the opacity (premultiplied-alpha textures).
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override;

    // TextureProtocol
    Texture2D* getTexture() const override { return _texture; }
    // Null takes the shared 2 x 2 white texture. A new texture resets the
    // blend function and opacity mode from its premultiplied alpha.
    void setTexture(Texture2D* texture) override;
    // Stored as given; the quad command uses it.
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

protected:
    Sprite();

    // Corner texture coordinates for `rect` (points) of the texture, with the
    // flips applied.
    virtual void setTextureCoords(Rect rect);
    // Premultiplied textures: (one, one minus source alpha) and colours times
    // opacity; others (and no texture): straight alpha.
    virtual void updateBlendFunc();
    // All four corners take the displayed colour and opacity.
    void updateColor() override;

    BlendFunc _blendFunc;
    Texture2D* _texture;
    QuadCommand _quadCommand;
    Rect _rect;
    bool _rectRotated;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    V3F_C4B_T2F_Quad _quad;
    bool _opacityModifyRGB;
    bool _flippedX;
    bool _flippedY;
    bool _insideBounds;

private:
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
};

} // namespace kite
