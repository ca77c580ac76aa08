/*
 * Reads a TMX map from a file or an XML string into layers, tilesets, object groups and
 * properties. The SAX parser reports to startElement, textHandler and endElement in document
 * order, and these share state: _parentElement tells who owns the next property, and the last
 * entry of _layers, _tilesets or _objectGroups is the one being filled. startData and endData turn
 * a layer's cells into an array of GIDs, with reserveCells limiting their total. An external
 * tileset goes through a nested parser that reports to the same object, so the shared state must
 * be set before it runs.
 */
#include "kite/2d/tilemap/TMXXMLParser.h"

#include "kite/base/Base64.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/Log.h"
#include "kite/platform/FileUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include <zlib.h>

namespace kite {

namespace {

// Saturating conversion: outside input may hold any float.
int clampToInt(double v)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// A layer dimension as a whole, non-negative count of cells.
float wholeCells(float v)
{
    // Written as a negated test so that NaN also gives 0.
    if (!(v > 0.0f))
        return 0.0f;
    // Fractions are dropped, so 12.7 becomes 12. Above the cap of 2^24 a float can no longer hold
    // every whole number.
    return std::trunc(std::fmin(v, 16777216.0f));
}

// A decimal GID: its low 32 bits, flip bits included.
uint32_t gidFromText(const std::string& text)
{
    // Read as unsigned 64-bit because a flip bit takes a GID past the int range: 2147483649 has to
    // arrive as 0x80000001. Text without a number gives 0.
    return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 10));
}

// The result refers into the map, or to the shared null Value when the key is absent, so it must
// not outlive attributes.
const Value& attribute(const ValueMap& attributes, const char* key)
{
    auto it = attributes.find(key);
    return it != attributes.end() ? it->second : Value::Null;
}

// A relative reference that stays inside the folder it is resolved against:
// not absolute and no ".." that climbs above the start.
bool staysInside(const std::string& source)
{
    if (source.empty() || source[0] == '/' || source[0] == '\\')
        return false;
    // depth counts the folders entered so far: "a/../b.png" goes 1, 0, 1 and passes, while
    // "a/../../b.png" goes 1, 0, -1 and is refused. Both kinds of slash separate parts, and empty
    // parts and "." leave the depth alone.
    int depth = 0;
    size_t start = 0;
    while (start <= source.size()) {
        size_t end = source.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = source.size();
        const std::string part = source.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0)
                return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

// Inflates a zlib or gzip stream (told apart by its header) keeping at most
// limit bytes: a layer never needs more, so what a stream makes beyond them
// is never stored. False for a corrupt or truncated stream.
bool inflateAtMost(const unsigned char* in, size_t inLength, size_t limit, std::vector<unsigned char>& out)
{
    z_stream stream {};
    // 15 is the largest window size, and adding 32 makes zlib detect the header type itself.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return false;
    out.assign(limit, 0);
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uInt>(std::min<size_t>(inLength, 0xFFFFFFFFu));
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(limit);
    int status = Z_OK;
    // Ends when the buffer is full, the stream is finished or an error comes up. Input that runs
    // out early gives Z_BUF_ERROR, which also ends the loop and makes the function return false.
    while (status == Z_OK && stream.avail_out > 0)
        status = inflate(&stream, Z_NO_FLUSH);
    // Cuts the buffer to the bytes really produced, so the caller can tell short data from a full
    // layer by its size.
    out.resize(limit - stream.avail_out);
    // The rest of the stream is still checked (a corrupt stream is refused
    // as a whole), through a small scratch buffer that is thrown away.
    unsigned char scratch[4096];
    while (status == Z_OK) {
        // The scratch buffer is offered afresh on each pass, since inflate needs output room to
        // get on with the stream.
        stream.next_out = scratch;
        stream.avail_out = sizeof(scratch);
        status = inflate(&stream, Z_NO_FLUSH);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

} // namespace

// TMXLayerInfo

TMXLayerInfo::TMXLayerInfo()
    : name("")
    , tiles(nullptr)
    , visible(true)
    , opacity(255)
    , ownsTiles(true)
{}

// The tile array comes from calloc, so it goes back through free and not delete. With ownsTiles
// cleared the array is left alone.
TMXLayerInfo::~TMXLayerInfo()
{
    if (ownsTiles && tiles) {
        free(tiles);
        tiles = nullptr;
    }
}

ValueMap& TMXLayerInfo::getProperties()
{
    return properties;
}

void TMXLayerInfo::setProperties(ValueMap newProperties)
{
    properties = std::move(newProperties);
}

// Returns 0 for an empty layer, for a NaN product and for one above kMaxLayerCells, and callers
// take 0 to mean that the layer gets no tiles. The product is made in double so that large sizes
// do not overflow: 100 by 50 gives 5000.
uint32_t TMXLayerInfo::cellCount() const
{
    const double cells = static_cast<double>(layerSize.width) * static_cast<double>(layerSize.height);
    if (!(cells > 0.0) || cells > kMaxLayerCells)
        return 0;
    return static_cast<uint32_t>(cells);
}

// TMXTilesetInfo

TMXTilesetInfo::TMXTilesetInfo()
    : name("")
    , firstGid(0)
    , spacing(0)
    , margin(0)
{}

TMXTilesetInfo::~TMXTilesetInfo() {}

// Spacing lies only between tiles, so one extra spacing is added to the width before dividing by
// tile plus spacing. An image 272 wide with margin 1, spacing 2 and tiles 32 wide gives (272 - 2 +
// 2) / 34 = 8. A partial column at the edge is not counted.
uint32_t TMXTilesetInfo::columns() const
{
    const double c = (static_cast<double>(imageSize.width) - 2.0 * margin + spacing) / (static_cast<double>(tileSize.width) + spacing);
    // Also catches NaN, which comes from a zero width over a zero step.
    if (!(c > 0.0))
        return 0;
    // A zero step under a positive width gives infinity, which is capped here because casting it
    // would be undefined.
    return c >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(c);
}

// Whole rows times whole columns. With the numbers from columns() and an image 136 high, the rows
// are (136 - 2 + 2) / 34 = 4, so the count is 32.
uint32_t TMXTilesetInfo::tileCount() const
{
    const double rows = (static_cast<double>(imageSize.height) - 2.0 * margin + spacing) / (static_cast<double>(tileSize.height) + spacing);
    if (!(rows > 0.0))
        return 0;
    // An infinite row count times zero columns is NaN: no tiles.
    const double count = std::trunc(rows) * columns();
    if (!(count >= 0.0))
        return 0;
    return count >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(count);
}

// Gives the tile's rectangle in the tileset image. With firstGid 1, 8 columns, margin 1, spacing 2
// and tiles of 32, GID 11 is local index 10, so column 2 and row 1, at x = 1 + 2 * 34 = 69 and y =
// 1 + 34 = 35.
Rect TMXTilesetInfo::getRectForGID(uint32_t gid)
{
    // The mask removes the flip bits first. The GID must not be below firstGid, because the
    // unsigned subtraction would wrap to a huge index.
    const uint32_t local = (gid & TMXTileGidMask) - static_cast<uint32_t>(firstGid);
    const uint32_t count = columns();
    // Without columns the division is avoided and every tile is placed in row 0.
    const uint32_t column = count ? local % count : local;
    const uint32_t row = count ? local / count : 0;
    return Rect(margin + column * (tileSize.width + spacing), margin + row * (tileSize.height + spacing),
                tileSize.width, tileSize.height);
}

// TMXMapInfo

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile)
{
    return createAutoreleased(new (std::nothrow) TMXMapInfo(),
                              [&](TMXMapInfo* info) { return info->initWithTMXFile(tmxFile); });
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    return createAutoreleased(new (std::nothrow) TMXMapInfo(),
                              [&](TMXMapInfo* info) { return info->initWithXML(tmxString, resourcePath); });
}

TMXMapInfo::TMXMapInfo()
    : _orientation(TMXOrientationOrthogonal)
    , _parentElement(TMXParentNone)
    , _parentGID(0)
    , _layerAttribs(0)
    , _storingCharacters(false)
    , _xmlTileIndex(0)
    , _currentFirstGID(-1)
    , _recordFirstGID(true)
    , _externalDepth(0)
{}

TMXMapInfo::~TMXMapInfo() {}

// Prepares the parse state, so it has to run before either parse function. An empty argument
// leaves its member as it was: a map from a string has no file name, and one from a file sets no
// resource path.
void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath)
{
    if (!tmxFileName.empty())
        _tmxFileName = FileUtils::getInstance()->fullPathForFilename(tmxFileName);
    if (!resourcePath.empty())
        _resourcePath = resourcePath;
    _objectGroups.reserve(4);
    _currentString = "";
    _storingCharacters = false;
    _layerAttribs = TMXLayerAttribPlain;
    _parentElement = TMXParentNone;
    _currentFirstGID = -1;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile)
{
    internalInit(tmxFile, "");
    if (tmxFile.empty() || !FileUtils::getInstance()->isFileExist(_tmxFileName)) {
        logOnce("TMX: the map file \"" + escapeForLog(tmxFile) + "\" is not there");
        return false;
    }
    // Going over the cell limit does not stop the parser, so _tooLarge is checked as well to make
    // the load fail.
    return parseXMLFile(_tmxFileName) && !_tooLarge;
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    internalInit("", resourcePath);
    return parseXMLString(tmxString) && !_tooLarge;
}

namespace {

// One limit for all maps. reserveCells reads it at each check, so a change applies from the next
// layer counted.
uint64_t s_maxMapCells = TMXMapInfo::kDefaultMaxMapCells;

} // namespace

void TMXMapInfo::setMaxMapCells(uint64_t cells)
{
    // Zero restores the default; it does not mean unlimited.
    s_maxMapCells = cells ? cells : kDefaultMaxMapCells;
}

uint64_t TMXMapInfo::getMaxMapCells()
{
    return s_maxMapCells;
}

// Counts a layer's cells against the limit for the whole map and must be called before the array
// is allocated. Once a layer is refused, all later ones are refused too, and the message is logged
// only once. With a limit of 1000 and 900 cells counted, a layer of 100 still fits and one of 101
// does not.
bool TMXMapInfo::reserveCells(uint32_t cells)
{
    if (_tooLarge)
        return false;
    if (_mapCells + cells > s_maxMapCells) {
        kite::log("TMX: the layers of %s hold more than %llu cells; the map is refused",
                  _tmxFileName.empty() ? "a map" : _tmxFileName.c_str(), static_cast<unsigned long long>(s_maxMapCells));
        _tooLarge = true;
        return false;
    }
    _mapCells += cells;
    return true;
}

// Also called by startExternalTileset while the map's own parse is still under way. Each call has
// its own parser, but all of them report to this object.
bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename)
{
    SAXParser parser;
    if (!parser.init("UTF-8"))
        return false;
    parser.setDelegator(this);
    return parser.parse(FileUtils::getInstance()->fullPathForFilename(xmlFilename));
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString)
{
    if (xmlString.empty())
        return false;
    SAXParser parser;
    if (!parser.init("UTF-8"))
        return false;
    parser.setDelegator(this);
    return parser.parse(xmlString.c_str(), xmlString.size());
}

// The folder that references in the map are resolved against, with its trailing slash:
// "maps/a.tmx" gives "maps/". Without a slash in the file name the resource path is used, and
// without that the result is empty.
std::string TMXMapInfo::referenceFolder() const
{
    const size_t slash = _tmxFileName.find_last_of('/');
    if (slash != std::string::npos)
        return _tmxFileName.substr(0, slash + 1);
    return _resourcePath.empty() ? std::string() : _resourcePath + "/";
}

void TMXMapInfo::startElement(void* /*ctx*/, const char* name, const char** atts)
{
    ValueMap attributes;
    if (atts) {
        // atts holds names and values in turn and ends with a null. emplace keeps the first value
        // if a name is repeated.
        for (int i = 0; atts[i] && atts[i + 1]; i += 2)
            attributes.emplace(atts[i], Value(std::string(atts[i + 1])));
    }
    const std::string element = name ? name : "";

    // Inside an external tileset file only what a tileset holds is read.
    if (_externalDepth > 0 && element != "tileset" && element != "tile" && element != "image" && element != "property")
        return;

    if (element == "map") {
        const std::string orientation = attribute(attributes, "orientation").asString();
        // An orientation not listed here leaves the member unchanged, which is orthogonal from the
        // constructor.
        if (orientation == "orthogonal")
            _orientation = TMXOrientationOrthogonal;
        else if (orientation == "isometric")
            _orientation = TMXOrientationIsometric;
        else if (orientation == "hexagonal")
            _orientation = TMXOrientationHexagonal;
        else if (orientation == "staggered")
            _orientation = TMXOrientationStaggered;
        _mapSize = Size(attribute(attributes, "width").asFloat(), attribute(attributes, "height").asFloat());
        _tileSize = Size(attribute(attributes, "tilewidth").asFloat(), attribute(attributes, "tileheight").asFloat());
        _parentElement = TMXParentMap;
    } else if (element == "tileset") {
        // Only a reference: the tileset object is made when the nested parse reaches the tileset
        // element of the external file.
        if (!attribute(attributes, "source").asString().empty()) {
            startExternalTileset(attributes);
            return;
        }
        auto* tileset = new (std::nothrow) TMXTilesetInfo();
        if (!tileset)
            return;
        tileset->name = attribute(attributes, "name").asString();
        if (_recordFirstGID) {
            tileset->firstGid = std::max(0, attribute(attributes, "firstgid").asInt());
        } else {
            // The first GID of an external tileset stands in the map, not in the tileset file, so
            // the number saved by startExternalTileset is used.
            tileset->firstGid = std::max(0, _currentFirstGID);
            _currentFirstGID = 0;
        }
        tileset->spacing = attribute(attributes, "spacing").asInt();
        tileset->margin = attribute(attributes, "margin").asInt();
        tileset->tileSize = Size(attribute(attributes, "tilewidth").asFloat(), attribute(attributes, "tileheight").asFloat());
        _tilesets.pushBack(tileset);
        // The vector holds its own reference, so the one from new is given up here. Layers and
        // object groups are handed over in the same way.
        tileset->release();
    } else if (element == "tile") {
        // The same element has two meanings: inside a layer it is the next cell of plain data,
        // elsewhere it describes a tile of the latest tileset.
        if (_parentElement == TMXParentLayer) {
            if (_layers.empty())
                return;
            TMXLayerInfo* layer = _layers.back();
            // Cells beyond the layer's size are ignored, and so are all of them when no array was
            // allocated.
            if (layer->tiles && _xmlTileIndex >= 0 && static_cast<uint32_t>(_xmlTileIndex) < layer->cellCount()) {
                layer->tiles[_xmlTileIndex] = gidFromText(attribute(attributes, "gid").asString());
                ++_xmlTileIndex;
            }
        } else {
            if (_tilesets.empty())
                return;
            // Tile ids count from 0 within their tileset, so id 5 with firstGid 1 is GID 6. Adding
            // as unsigned avoids signed overflow on extreme ids.
            const uint32_t gid = static_cast<uint32_t>(_tilesets.back()->firstGid) + static_cast<uint32_t>(attribute(attributes, "id").asInt());
            _parentGID = static_cast<int>(gid);
            // Starts with an empty map, so a GID described a second time loses its earlier
            // properties.
            _tileProperties[_parentGID] = Value(ValueMap());
            _parentElement = TMXParentTile;
        }
    } else if (element == "layer") {
        auto* layer = new (std::nothrow) TMXLayerInfo();
        if (!layer)
            return;
        layer->name = attribute(attributes, "name").asString();
        layer->layerSize = Size(wholeCells(attribute(attributes, "width").asFloat()),
                                wholeCells(attribute(attributes, "height").asFloat()));
        const Value& visible = attribute(attributes, "visible");
        layer->visible = visible.isNull() ? true : visible.asBool();
        const Value& opacity = attribute(attributes, "opacity");
        // The file gives opacity as a fraction: 0.5 * 255 is 127.5, stored as 127. A missing
        // attribute means fully opaque.
        layer->opacity = opacity.isNull() ? 255
                                          : static_cast<uint8_t>(static_cast<uint32_t>(
                                                                     clampToInt(static_cast<double>(opacity.asFloat()) * 255.0))
                                                                 & 0xFFu);
        layer->offset = Vec2(attribute(attributes, "x").asFloat(), attribute(attributes, "y").asFloat());
        _layers.pushBack(layer);
        layer->release();
        _parentElement = TMXParentLayer;
    } else if (element == "objectgroup") {
        auto* group = new (std::nothrow) TMXObjectGroup();
        if (!group)
            return;
        group->setGroupName(attribute(attributes, "name").asString());
        // The offset is given in tiles and stored in pixels: x = 2 with tiles 32 wide gives 64.
        // _tileSize must already be set, so the map element has to come first.
        group->setPositionOffset(Vec2(attribute(attributes, "x").asFloat() * _tileSize.width,
                                      attribute(attributes, "y").asFloat() * _tileSize.height));
        _objectGroups.pushBack(group);
        group->release();
        _parentElement = TMXParentObjectGroup;
    } else if (element == "image") {
        if (_tilesets.empty())
            return;
        const std::string source = attribute(attributes, "source").asString();
        // An external tileset's image is found from the tileset's own folder,
        // as the map editor saves it, else from the map's folder. A reference
        // that leaves the map's folder is not followed: the tileset keeps no
        // image and its layers are not drawn.
        const std::string fromTileset = _externalFolder + source;
        // _externalFolder is relative to the map's folder, so the joined path is what gets
        // checked: "../img/a.png" seen from "sets/" becomes "sets/../img/a.png", which stays
        // inside.
        if (_externalDepth > 0 && !_externalFolder.empty() && staysInside(fromTileset)
            && FileUtils::getInstance()->isFileExist(referenceFolder() + fromTileset))
            _tilesets.back()->sourceImage = referenceFolder() + fromTileset;
        else if (staysInside(source))
            _tilesets.back()->sourceImage = referenceFolder() + source;
    } else if (element == "data") {
        startData(attributes);
    } else if (element == "object") {
        if (_objectGroups.empty())
            return;
        TMXObjectGroup* group = _objectGroups.back();
        ValueMap object;
        // A missing attribute is stored as a null Value, so these keys are present on every
        // object. Width and height are overwritten below with scaled numbers.
        for (const char* key : {"name", "type", "width", "height", "gid"})
            object[key] = attribute(attributes, key);
        const int x = attribute(attributes, "x").asInt();
        const int y = attribute(attributes, "y").asInt();
        const int width = attribute(attributes, "width").asInt();
        const int height = attribute(attributes, "height").asInt();
        const Vec2 offset = group->getPositionOffset();
        const double mapHeight = static_cast<double>(_mapSize.height) * _tileSize.height;
        const double scale = NodeContext::current()->getContentScaleFactor();
        object["x"] = Value(static_cast<float>((static_cast<double>(x) + offset.x) / scale));
        // TMX measures y downwards from the top, the node upwards from the bottom, so the result
        // is the object's lower edge. In a map 320 high, an object at y = 64 with height 32 and no
        // offset gets 320 - 64 - 32 = 224, or 112 at a scale of 2.
        object["y"] = Value(
            static_cast<float>((mapHeight - static_cast<double>(y) - offset.y - static_cast<double>(height)) / scale));
        object["width"] = Value(static_cast<float>(width / scale));
        object["height"] = Value(static_cast<float>(height / scale));
        group->getObjects().push_back(Value(object));
        // Properties that follow now go to this object, the last one in the group.
        _parentElement = TMXParentObject;
    } else if (element == "property") {
        addProperty(attributes);
    } else if (element == "polygon") {
        addShape(attributes, "points");
    } else if (element == "polyline") {
        addShape(attributes, "polylinePoints");
    }
}

// Parses the referenced tileset file in the middle of the map's parse, so its tileset takes its
// place in _tilesets in document order. A reference that is refused or not found is skipped and
// the map goes on loading.
void TMXMapInfo::startExternalTileset(const ValueMap& attributes)
{
    // A tileset file may not refer to another one (nor to itself).
    if (_externalDepth > 0)
        return;
    const std::string source = attribute(attributes, "source").asString();
    if (!staysInside(source))
        return;
    std::string path;
    const size_t slash = _tmxFileName.find_last_of('/');
    if (slash != std::string::npos)
        path = _tmxFileName.substr(0, slash + 1) + source;
    else
        path = _resourcePath + "/" + source;
    path = FileUtils::getInstance()->fullPathForFilename(path);
    if (path.empty())
        return;

    // Both members must be set before the nested parse, which reads them at the file's tileset
    // element.
    _currentFirstGID = std::max(0, attribute(attributes, "firstgid").asInt());
    _recordFirstGID = false;
    const size_t folderEnd = source.find_last_of("/\\");
    // Keeps the folder with its slash, so "sets/a.tsx" gives "sets/", and a bare file name gives
    // an empty string.
    _externalFolder = folderEnd == std::string::npos ? std::string() : source.substr(0, folderEnd + 1);
    ++_externalDepth;
    // The result is not used, so a tileset file that fails to parse does not make the map fail by
    // itself.
    parseXMLFile(path);
    --_externalDepth;
    _externalFolder.clear();
}

// Prepares for the cells of the latest layer. Plain data gets its array now, because each tile
// element writes straight into it, while base64 and CSV only switch on text collection and leave
// the array to endData. An unknown encoding sets neither, so the layer gets no tiles.
void TMXMapInfo::startData(const ValueMap& attributes)
{
    // Every layer's data is read with its own encoding only.
    _layerAttribs = 0;
    _xmlTileIndex = 0;
    _storingCharacters = false;
    _currentString.clear();
    if (_layers.empty())
        return;
    TMXLayerInfo* layer = _layers.back();
    const std::string encoding = attribute(attributes, "encoding").asString();
    const std::string compression = attribute(attributes, "compression").asString();

    if (encoding.empty()) {
        _layerAttribs = TMXLayerAttribPlain;
        if (layer->ownsTiles && layer->tiles)
            free(layer->tiles);
        layer->tiles = nullptr;
        const uint32_t cells = layer->cellCount();
        // Zeroed memory matters here: cells that the file leaves out stay 0, which means empty.
        if (cells && reserveCells(cells))
            layer->tiles = static_cast<uint32_t*>(calloc(cells, sizeof(uint32_t)));
    } else if (encoding == "base64") {
        _layerAttribs = TMXLayerAttribBase64;
        if (compression == "gzip")
            _layerAttribs |= TMXLayerAttribGzip;
        else if (compression == "zlib")
            _layerAttribs |= TMXLayerAttribZlib;
        else if (!compression.empty()) {
            // A compression this reader does not know: the layer gets no
            // tiles rather than its compressed bytes read as GIDs.
            _layerAttribs = 0;
            return;
        }
        _storingCharacters = true;
    } else if (encoding == "csv") {
        _layerAttribs = TMXLayerAttribCsv;
        _storingCharacters = true;
    }
}

// Decodes the collected text into a new array and hands it to the layer only when decoding
// succeeded. Each early return after the allocation has to free what it holds, and it leaves the
// layer's tiles as they were.
void TMXMapInfo::endData()
{
    // Plain data was already stored by the tile elements, so only its index is reset.
    if (!(_layerAttribs & (TMXLayerAttribBase64 | TMXLayerAttribCsv))) {
        if (_layerAttribs & TMXLayerAttribPlain)
            _xmlTileIndex = 0;
        return;
    }
    _storingCharacters = false;
    const std::string text = std::move(_currentString);
    _currentString.clear();
    if (_layers.empty())
        return;
    TMXLayerInfo* layer = _layers.back();
    const uint32_t cells = layer->cellCount();
    if (cells == 0 || !reserveCells(cells))
        return;
    auto* tiles = static_cast<uint32_t*>(calloc(cells, sizeof(uint32_t)));
    if (!tiles)
        return;

    if (_layerAttribs & TMXLayerAttribCsv) {
        // Numbers separated by commas; blanks and line breaks around them.
        uint32_t index = 0;
        const char* p = text.c_str();
        while (*p && index < cells) {
            // Commas are skipped together with blanks, so "1,,2" is read as two cells and not
            // three.
            while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ',')
                ++p;
            if (!*p)
                break;
            // Anything but a digit drops the whole layer's data. strtoull itself would accept a
            // sign, and the digit found here also guarantees that p moves forward.
            if (*p < '0' || *p > '9') {
                free(tiles);
                return;
            }
            char* end = nullptr;
            tiles[index++] = static_cast<uint32_t>(std::strtoull(p, &end, 10));
            p = end;
        }
    } else {
        // The decoded buffer belongs to this function and is released with free on each path.
        unsigned char* decoded = nullptr;
        const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned int>(text.size()),
                                               &decoded);
        if (!decoded || decodedLength <= 0) {
            free(decoded);
            free(tiles);
            return;
        }
        unsigned char* bytes = decoded;
        size_t length = static_cast<size_t>(decodedLength);
        std::vector<unsigned char> inflated;
        if (_layerAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) {
            // Four bytes per cell is all the layer can use, so that is the limit for the output.
            const bool ok = inflateAtMost(decoded, length, static_cast<size_t>(cells) * 4, inflated);
            free(decoded);
            if (!ok) {
                free(tiles);
                return;
            }
            bytes = inflated.data();
            length = inflated.size();
        }
        // Data shorter than the layer leaves its last cells empty; longer
        // data is cut at the layer's size.
        const size_t count = std::min(length / 4, static_cast<size_t>(cells));
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* b = bytes + i * 4;
            // GIDs are stored lowest byte first, and building them by shifts gives the same result
            // on any host: 05 01 00 00 becomes 5 + 256 = 261.
            tiles[i] = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        }
        // For compressed data the buffer was already freed after inflating, and bytes points into
        // the vector.
        if (bytes == decoded)
            free(decoded);
    }
    // A layer with a second data element gets the newer array, so the earlier one is freed first.
    if (layer->ownsTiles && layer->tiles)
        free(layer->tiles);
    layer->tiles = tiles;
    layer->ownsTiles = true;
}

void TMXMapInfo::endElement(void* /*ctx*/, const char* name)
{
    const std::string element = name ? name : "";
    // Closings inside an external file must not reset the parent element of the surrounding map.
    if (_externalDepth > 0 && element != "tileset")
        return;
    if (element == "data") {
        endData();
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        // With no parent set, addProperty ignores properties until another element sets one.
        _parentElement = TMXParentNone;
    } else if (element == "tileset") {
        // The saved first GID was for one tileset only, so the next inline tileset reads its own
        // attribute again.
        _recordFirstGID = true;
    }
}

void TMXMapInfo::textHandler(void* /*ctx*/, const char* ch, int len)
{
    if (!_storingCharacters || !ch || len <= 0)
        return;
    // The parser may deliver one text in several pieces, so they are appended. strnlen stops at a
    // null character within the piece.
    _currentString.append(ch, strnlen(ch, static_cast<size_t>(len)));
}

// Adds a list of points to the latest object of the latest group, under the given key. The group's
// offset, cut to whole numbers, is added to each point: with an offset of (64, 0), "10,5 20,8"
// becomes (74, 5) and (84, 8).
void TMXMapInfo::addShape(const ValueMap& attributes, const char* key)
{
    const std::string points = attribute(attributes, "points").asString();
    if (points.empty() || _objectGroups.empty())
        return;
    TMXObjectGroup* group = _objectGroups.back();
    if (group->getObjects().empty() || group->getObjects().back().getType() != Value::Type::MAP)
        return;
    const Vec2 offset = group->getPositionOffset();
    const long long offsetX = clampToInt(offset.x), offsetY = clampToInt(offset.y);

    ValueVector list;
    list.reserve(10);
    size_t start = 0;
    while (start < points.size()) {
        size_t end = points.find(' ', start);
        if (end == std::string::npos)
            end = points.size();
        const std::string point = points.substr(start, end - start);
        ValueMap map;
        if (!point.empty()) {
            const size_t comma = point.find(',');
            const std::string xText = point.substr(0, comma);
            // The sum is made in long long, where it cannot overflow, and then limited to the int
            // range.
            map["x"] = Value(clampToInt(static_cast<double>(Value(xText).asInt() + offsetX)));
            // A point without a comma gets only "x", and two spaces in a row put an empty map in
            // the list.
            if (comma != std::string::npos) {
                const std::string yText = point.substr(comma + 1, point.find(',', comma + 1) - comma - 1);
                map["y"] = Value(clampToInt(static_cast<double>(Value(yText).asInt() + offsetY)));
            }
        }
        list.push_back(Value(map));
        start = end + 1;
    }
    group->getObjects().back().asValueMap()[key] = Value(list);
}

// Stores the property with whatever _parentElement names as its owner. For the map, layers and
// object groups emplace keeps the first value of a repeated name, while for objects and tiles the
// last one wins.
void TMXMapInfo::addProperty(const ValueMap& attributes)
{
    const std::string propertyName = attribute(attributes, "name").asString();
    const Value& value = attribute(attributes, "value");
    switch (_parentElement) {
    case TMXParentMap:
        _properties.emplace(propertyName, value);
        break;
    case TMXParentLayer:
        if (!_layers.empty())
            _layers.back()->getProperties().emplace(propertyName, value);
        break;
    case TMXParentObjectGroup:
        if (!_objectGroups.empty())
            _objectGroups.back()->getProperties().emplace(propertyName, value);
        break;
    case TMXParentObject:
        // Properties share the map with the object's own entries, so one named "x" replaces the
        // position stored there.
        if (!_objectGroups.empty() && !_objectGroups.back()->getObjects().empty() && _objectGroups.back()->getObjects().back().getType() == Value::Type::MAP)
            _objectGroups.back()->getObjects().back().asValueMap()[propertyName] = value;
        break;
    case TMXParentTile: {
        Value& entry = _tileProperties[_parentGID];
        if (entry.getType() != Value::Type::MAP)
            entry = Value(ValueMap());
        entry.asValueMap()[propertyName] = value;
        break;
    }
    default:
        break;
    }
}

} // namespace kite
