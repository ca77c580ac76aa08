#pragma once
// The TMX map reader: a SAX delegate that turns a TMX document (a tile map
// drawn with a map editor) into plain records: one TMXMapInfo per map with
// its tilesets, layers (each with its decoded GIDs) and object groups. The
// tile-map nodes are built from these records. Main thread only.
//
// Maps arrive with updates and from tools, so every count in them is checked:
// a layer's GID array always holds exactly width x height cells (short data
// leaves the missing cells empty), layers above kMaxLayerCells cells get no
// array, external tilesets nest one level only, and referenced files must
// stay inside the map's folder.

#include "kite/2d/tilemap/TMXObjectGroup.h"
#include "kite/base/Ref.h"
#include "kite/base/Value.h"
#include "kite/base/Vector.h"
#include "kite/math/Vec2.h"
#include "kite/math/Geometry.h"
#include "kite/platform/SAXParser.h"

#include <cstdint>
#include <string>

namespace kite {

// Layer-data encodings. Csv is read as well: it is what the map editor
// writes by default.
enum
{
    TMXLayerAttribPlain = 1,
    TMXLayerAttribBase64 = 2,
    TMXLayerAttribGzip = 4,
    TMXLayerAttribZlib = 8,
    TMXLayerAttribCsv = 16,
};

// Which element a `property` belongs to.
enum
{
    TMXParentNone = 0,
    TMXParentMap = 1,
    TMXParentLayer = 2,
    TMXParentObjectGroup = 3,
    TMXParentObject = 4,
    TMXParentTile = 5,
};

enum
{
    TMXOrientationOrthogonal = 0,
    TMXOrientationHexagonal = 1,
    TMXOrientationIsometric = 2,
    TMXOrientationStaggered = 3,
};

// The top three bits of a GID are flip flags, the low 29 bits the tile id;
// GID 0 is an empty cell.
static const uint32_t TMXTileFlipHorizontal = 0x80000000u;
static const uint32_t TMXTileFlipVertical = 0x40000000u;
static const uint32_t TMXTileFlipDiagonal = 0x20000000u;
static const uint32_t TMXTileFlipAll = 0xE0000000u;
static const uint32_t TMXTileGidMask = 0x1FFFFFFFu;
// Holds only bits of TMXTileFlipAll.
typedef uint32_t TMXTileFlags_;

// The most cells one layer may have (16 MiB of GIDs).
static const uint32_t kMaxLayerCells = 1u << 22;

// One layer: its GIDs row by row from the top row, each row from the left.
class TMXLayerInfo : public Ref
{
public:
    TMXLayerInfo();
    ~TMXLayerInfo() override;

    void setProperties(ValueMap properties);
    ValueMap& getProperties();

    // Cells of the layer (layerSize is kept whole and non-negative by the
    // reader); 0 when the layer is larger than kMaxLayerCells.
    uint32_t cellCount() const;

    ValueMap properties;
    std::string name;
    Size layerSize;
    uint32_t* tiles;
    bool visible;
    uint8_t opacity;
    bool ownsTiles;
    Vec2 offset;
};

// One tileset: the image its tiles are cut from.
class TMXTilesetInfo : public Ref
{
public:
    TMXTilesetInfo();
    ~TMXTilesetInfo() override;

    // The tile's rectangle in image pixels, origin at the image's top-left.
    Rect getRectForGID(uint32_t gid);
    // Tiles the image holds (0 until imageSize is known).
    uint32_t tileCount() const;

    std::string name;
    int firstGid;
    Size tileSize;
    int spacing;
    int margin;
    std::string sourceImage;
    // Filled from the texture by the layer, not by the reader.
    Size imageSize;

private:
    uint32_t columns() const;
};

class TMXMapInfo : public Ref, public SAXDelegator
{
public:
    static TMXMapInfo* create(const std::string& tmxFile);
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    // The most cells the layers of one map may hold together (four GID
    // bytes each): a map past it is refused. 0 restores the default.
    static constexpr uint64_t kDefaultMaxMapCells = uint64_t(1) << 24;
    static void setMaxMapCells(uint64_t cells);
    static uint64_t getMaxMapCells();

    TMXMapInfo();
    ~TMXMapInfo() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    ValueMapIntKey& getTileProperties() { return _tileProperties; }
    void setTileProperties(const ValueMapIntKey& tileProperties) { _tileProperties = tileProperties; }

    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    int getParentGID() const { return _parentGID; }
    void setParentGID(int gid) { _parentGID = gid; }
    int getLayerAttribs() const { return _layerAttribs; }
    void setLayerAttribs(int attribs) { _layerAttribs = attribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    void setStoringCharacters(bool storingCharacters) { _storingCharacters = storingCharacters; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& currentString) { _currentString = currentString; }
    const std::string& getTMXFileName() const { return _tmxFileName; }
    void setTMXFileName(const std::string& fileName) { _tmxFileName = fileName; }

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* ch, int len) override;

protected:
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);

    int _orientation;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement;
    int _parentGID;
    int _layerAttribs;
    bool _storingCharacters;
    ValueMap _properties;
    int _xmlTileIndex;
    std::string _tmxFileName;
    std::string _resourcePath;
    std::string _currentString;
    ValueMapIntKey _tileProperties;
    int _currentFirstGID;
    bool _recordFirstGID;

private:
    // The folder references are resolved against, with its trailing "/"
    // (empty when the map has neither a file name nor a resource path).
    std::string referenceFolder() const;
    void startExternalTileset(const ValueMap& attributes);
    void startData(const ValueMap& attributes);
    void endData();
    void addShape(const ValueMap& attributes, const char* key);
    void addProperty(const ValueMap& attributes);

    // Takes `cells` more from the map's bound; false (and the map refused)
    // past it.
    bool reserveCells(uint32_t cells);

    // External tileset files being read inside this parse (nesting depth).
    int _externalDepth;
    // The cells this map's layers hold so far, and whether it went past the bound.
    uint64_t _mapCells = 0;
    bool _tooLarge = false;
    // The folder of the external tileset being read, relative to the map's
    // folder ("tilesets/"): its image is found from there first.
    std::string _externalFolder;
};

} // namespace kite
