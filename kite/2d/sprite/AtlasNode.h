#pragma once
// kite::AtlasNode: a node that draws a run of quads taken from one texture
// cut into equal cells (a tile sheet), all with one quad command. Subclasses
// fill the quads in updateAtlasValues. Main thread only.

#include <string>
#include <sys/types.h>

#include "kite/2d/Node.h"
#include "kite/2d/sprite/TextureProtocol.h"
#include "kite/base/Types.h"
#include "kite/renderer/QuadCommand.h"

namespace kite {

class Renderer;
class Texture2D;
class TextureAtlas;

class AtlasNode : public Node, public TextureProtocol
{
public:
    // A new autoreleased node over the image (through the texture cache), or
    // null when it cannot be set up.
    static AtlasNode* create(const std::string& tileFile, int tileWidth, int tileHeight, int itemsToRender);

    ~AtlasNode() override;

    // Loads the image through the texture cache and sets up over it.
    bool initWithTileFile(const std::string& tileFile, int tileWidth, int tileHeight, int itemsToRender);
    // Cells of tileWidth x tileHeight points (pixels when the content scale
    // factor is ignored) and room for itemsToRender quads. False without a
    // texture, for cells of 0 or less, or when the quads cannot be had.
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    // Fills the quads from the node's own data; nothing here.
    virtual void updateAtlasValues();

    // One quad command for the quads to draw.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The colour as set when colours are multiplied by the opacity, else the
    // node's colour.
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    // When true, cell sizes are texture pixels rather than points.
    void setIgnoreContentScaleFactor(bool ignoreContentScaleFactor);

    // TextureProtocol
    Texture2D* getTexture() const override;
    // The texture atlas takes the texture; the blend function and the
    // opacity mode follow its premultiplied alpha.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retains the new atlas, releases the old one.
    void setTextureAtlas(TextureAtlas* textureAtlas);
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(ssize_t quadsToDraw);

protected:
    AtlasNode();

    // Premultiplied textures blend with (one, one minus source alpha) and
    // multiply colours by the opacity; others use (source alpha, one minus
    // source alpha).
    void updateBlendFunc();
    void updateOpacityModifyRGB();

    int _itemsPerRow;
    int _itemsPerColumn;
    int _itemWidth;
    int _itemHeight;
    Color3B _colorUnmodified;
    TextureAtlas* _textureAtlas;
    bool _isOpacityModifyRGB;
    BlendFunc _blendFunc;
    ssize_t _quadsToDraw;
    bool _ignoreContentScaleFactor;
    QuadCommand _quadCommand;

private:
    AtlasNode(const AtlasNode&) = delete;
    AtlasNode& operator=(const AtlasNode&) = delete;
};

} // namespace kite
