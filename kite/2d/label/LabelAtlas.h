#pragma once
// kite::LabelAtlas: a one-line text label over a character-map image of
// equal cells. Every byte of the text picks one cell (the byte minus the
// map's first character, modulo 256) and the cells are drawn side by side,
// left to right. The map is given as an image file or texture with its cell
// size and first character, or as a small property list naming them.
// Main thread only.

#include <string>

#include "kite/2d/sprite/AtlasNode.h"
#include "kite/2d/label/LabelProtocol.h"

namespace kite {

class Texture2D;

class LabelAtlas : public AtlasNode, public LabelProtocol
{
public:
    // A new, empty, autoreleased label (no map yet).
    static LabelAtlas* create();
    // Autoreleased label over the image, or null when it cannot be set up.
    static LabelAtlas* create(const std::string& string, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startCharMap);
    // Autoreleased label over the map a property list describes
    // ("textureFilename", "itemWidth", "itemHeight", "firstChar"), or null.
    static LabelAtlas* create(const std::string& string, const std::string& fntFile);

    ~LabelAtlas() override;

    // The image through the texture cache, then the texture form.
    bool initWithString(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap);
    // Sets the label up over the texture (cells of itemWidth x itemHeight,
    // cell 0 showing startCharMap) and shows the text. False when the atlas
    // cannot be made.
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);
    // The map from a property list; the image is relative to its folder and
    // the cell sizes are pixels.
    bool initWithString(const std::string& string, const std::string& fntFile);

    // LabelProtocol. A text that the quads cannot be made for (longer than
    // the texture atlas can hold) leaves the label as it was.
    void setString(const std::string& label) override;
    const std::string& getString() const override;

    // "<LabelAtlas | Tag = %d, Label = '%s'>"
    std::string getDescription() const override;

    void updateAtlasValues() override;

protected:
    LabelAtlas();

    void updateColor() override;

    std::string _string;
    int _mapStartChar;
};

} // namespace kite
