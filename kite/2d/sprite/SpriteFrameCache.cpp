/*
 * Loads sprite-sheet property lists into a shared table of frames and answers lookups by frame
 * name or alias. The file and text loaders turn their input into a dictionary, and
 * addSpriteFramesWithDictionary decodes it by format and stores the frames. Three tables work
 * together: the frames, the alias names that point to frame names, and the set of list names
 * already loaded, which makes a repeated load return early. Removals by reference count or single
 * name clear that set so lists can be loaded again. getInstance runs init, which creates that set.
 */
#include "kite/2d/sprite/SpriteFrameCache.h"

#include "kite/base/Log.h"

#include "kite/2d/NodeContext.h"
#include "kite/base/GeometryStrings.h"
#include "kite/platform/FileUtils.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace kite {

namespace {

SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// The value under the key, or the null value (0, false, "") when the key is
// missing; never inserts.
const Value& spriteFrameCacheValueFor(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

// The dictionary under the key; empty when missing or of another kind.
const ValueMap& mapFor(const ValueMap& map, const char* key)
{
    return spriteFrameCacheValueFor(map, key).asValueMap();
}

const ValueVector& vectorFor(const ValueMap& map, const char* key)
{
    return spriteFrameCacheValueFor(map, key).asValueVector();
}

// A sheet or a frame the game asked for that is not there is said once per
// name.
void reportMissing(const char* what, const std::string& name)
{
    if (!name.empty())
        logOnce(std::string("SpriteFrameCache: ") + what + " \"" + escapeForLog(name) + "\" is not there");
}

ValueMap readFile(const std::string& plist)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils) {
        return ValueMap();
    }
    const std::string fullPath = fileUtils->fullPathForFilename(plist);
    if (fullPath.empty()) {
        return ValueMap();
    }
    return fileUtils->getValueMapFromFile(fullPath);
}

ValueMap readContent(const std::string& plistContent)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils || plistContent.empty()) {
        return ValueMap();
    }
    return fileUtils->getValueMapFromData(plistContent.c_str(), static_cast<int>(plistContent.size()));
}

TextureCache* textureCache()
{
    return NodeContext::current()->getTextureCache();
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    if (!s_sharedSpriteFrameCache) {
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
        if (s_sharedSpriteFrameCache) {
            // init creates the loaded-name set; without it isSpriteFramesWithFileLoaded would
            // dereference null.
            s_sharedSpriteFrameCache->init();
        }
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance()
{
    SpriteFrameCache* cache = s_sharedSpriteFrameCache;
    // Cleared before the release, so a getInstance call made while the cache is being destroyed
    // makes a new one instead of returning the dying one.
    s_sharedSpriteFrameCache = nullptr;
    if (cache) {
        cache->release();
    }
}

SpriteFrameCache::SpriteFrameCache()
    : _loadedFileNames(nullptr)
{
}

SpriteFrameCache::~SpriteFrameCache()
{
    delete _loadedFileNames;
}

bool SpriteFrameCache::init()
{
    _spriteFramesAliases.reserve(20);
    delete _loadedFileNames;
    _loadedFileNames = new std::set<std::string>();
    return true;
}

void SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture)
{
    const ValueMap& framesDict = mapFor(dictionary, "frames");
    const ValueMap& metadataDict = mapFor(dictionary, "metadata");
    // A list with no metadata or no format reads as 0 and takes the format 0 branch; a value
    // outside 0 to 3 adds nothing.
    const int format = spriteFrameCacheValueFor(metadataDict, "format").asInt();
    if (format < 0 || format > 3) {
        return;
    }

    for (const auto& entry : framesDict) {
        const std::string& frameName = entry.first;
        if (_spriteFrames.at(frameName)) {
            continue; // the frame cached first wins, aliases included
        }
        const ValueMap& frameDict = entry.second.asValueMap();

        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size originalSize;
        // Format 0 has each number under its own key and no rotation. An original width of -64 is
        // stored as 64.
        if (format == 0) {
            rect = Rect(spriteFrameCacheValueFor(frameDict, "x").asFloat(), spriteFrameCacheValueFor(frameDict, "y").asFloat(),
                        spriteFrameCacheValueFor(frameDict, "width").asFloat(), spriteFrameCacheValueFor(frameDict, "height").asFloat());
            offset = Vec2(spriteFrameCacheValueFor(frameDict, "offsetX").asFloat(), spriteFrameCacheValueFor(frameDict, "offsetY").asFloat());
            // Widened first: the absolute value of INT_MIN does not fit an int.
            originalSize = Size(static_cast<float>(std::llabs(spriteFrameCacheValueFor(frameDict, "originalWidth").asInt())),
                                static_cast<float>(std::llabs(spriteFrameCacheValueFor(frameDict, "originalHeight").asInt())));
        } else if (format == 1 || format == 2) {
            rect = RectFromString(spriteFrameCacheValueFor(frameDict, "frame").asString());
            // Formats 1 and 2 share their keys; rotation is read for format 2 alone, so a
            // "rotated" key in a format 1 list has no effect.
            rotated = format == 2 && spriteFrameCacheValueFor(frameDict, "rotated").asBool();
            offset = PointFromString(spriteFrameCacheValueFor(frameDict, "offset").asString());
            originalSize = SizeFromString(spriteFrameCacheValueFor(frameDict, "sourceSize").asString());
        } else {
            const Size spriteSize = SizeFromString(spriteFrameCacheValueFor(frameDict, "spriteSize").asString());
            const Rect textureRect = RectFromString(spriteFrameCacheValueFor(frameDict, "textureRect").asString());
            // The origin comes from textureRect but the size from spriteSize: an origin of (100,
            // 50) with a sprite size of 30 x 40 gives (100, 50, 30, 40), whatever size textureRect
            // holds.
            rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
            rotated = spriteFrameCacheValueFor(frameDict, "textureRotated").asBool();
            offset = PointFromString(spriteFrameCacheValueFor(frameDict, "spriteOffset").asString());
            originalSize = SizeFromString(spriteFrameCacheValueFor(frameDict, "spriteSourceSize").asString());
            for (const Value& alias : vectorFor(frameDict, "aliases")) {
                // Maps the alias to the frame's name, not to the frame, so replacing the frame
                // under that name also changes what the alias finds. An alias seen again takes the
                // newest name.
                _spriteFramesAliases[alias.asString()] = Value(frameName);
            }
        }

        // The five-argument overload takes pixels, so the list's numbers go in unscaled and the
        // point values are derived from them.
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, rect, rotated, offset, originalSize);
        if (frame) {
            _spriteFrames.insert(frameName, frame);
        }
    }
}

void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture)
{
    addSpriteFramesWithDictionary(readContent(plistContent), texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture)
{
    // The set holds the name exactly as passed, so two spellings of one path count as two lists.
    if (isSpriteFramesWithFileLoaded(plist)) {
        return;
    }
    FileUtils* fileUtils = FileUtils::getInstance();
    if (fileUtils && fileUtils->fullPathForFilename(plist).empty())
        reportMissing("the sprite sheet", plist);
    addSpriteFramesWithDictionary(readFile(plist), texture);
    _loadedFileNames->insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName)
{
    Texture2D* texture = textureCache()->addImage(textureFileName);
    // Without a texture the list is neither read nor recorded, so a later call tries again.
    if (texture) {
        addSpriteFramesWithFile(plist, texture);
    }
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils) {
        return;
    }
    const std::string fullPath = fileUtils->fullPathForFilename(plist);
    if (fullPath.empty()) {
        reportMissing("the sprite sheet", plist);
        return;
    }
    if (isSpriteFramesWithFileLoaded(plist)) {
        return;
    }
    const ValueMap dictionary = fileUtils->getValueMapFromFile(fullPath);

    std::string texturePath;
    auto metadata = dictionary.find("metadata");
    if (metadata != dictionary.end()) {
        const std::string textureFileName = spriteFrameCacheValueFor(metadata->second.asValueMap(), "textureFileName").asString();
        if (!textureFileName.empty()) {
            texturePath = fileUtils->fullPathFromRelativeFile(textureFileName, plist);
        }
    }
    // Reached with an empty path when the list names no texture: "ui/buttons.plist" gives
    // "ui/buttons.png", and a name without a dot just gets ".png" added.
    if (texturePath.empty()) {
        const size_t dot = plist.find_last_of('.');
        texturePath = (dot == std::string::npos ? plist : plist.substr(0, dot)) + ".png";
    }

    Texture2D* texture = textureCache()->addImage(texturePath);
    if (!texture) {
        return; // not recorded, so a later call tries again
    }
    addSpriteFramesWithDictionary(dictionary, texture);
    _loadedFileNames->insert(plist);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const
{
    return _loadedFileNames->count(plist) != 0;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName)
{
    if (!frame || _spriteFrames.at(frameName) == frame) {
        return;
    }
    _spriteFrames.insert(frameName, frame);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name)
{
    SpriteFrame* frame = _spriteFrames.at(name);
    if (frame) {
        return frame;
    }
    // A direct name wins over an alias, and one alias step is followed. With "idle" mapped to
    // "hero_0", asking for "idle" returns the frame "hero_0", or null with a report if that frame
    // was removed.
    auto alias = _spriteFramesAliases.find(name);
    const std::string key = alias == _spriteFramesAliases.end() ? std::string() : alias->second.asString();
    frame = key.empty() ? nullptr : _spriteFrames.at(key);
    if (!frame) {
        reportMissing("the sprite frame", name);
    }
    return frame;
}

void SpriteFrameCache::removeSpriteFrames()
{
    // The three tables go together: with the loaded names left in place, reloading a sheet would
    // return early and its frames would stay missing.
    _spriteFrames.clear();
    _spriteFramesAliases.clear();
    _loadedFileNames->clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    bool removed = false;
    for (auto it = _spriteFrames.begin(); it != _spriteFrames.end();) {
        // A count of 1 is the table's own reference. A frame with a pending autorelease counts
        // higher and survives this call.
        if (it->second->getReferenceCount() == 1) {
            it = _spriteFrames.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed) {
        // Frames do not record their list, so the whole set is cleared. Loading a list again then
        // restores the missing frames and skips the ones still cached.
        _loadedFileNames->clear();
    }
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    if (name.empty()) {
        return;
    }
    std::string key;
    auto alias = _spriteFramesAliases.find(name);
    if (alias != _spriteFramesAliases.end()) {
        key = alias->second.asString();
    }
    // An alias removes the frame it maps to, so the frame's own name stops finding it too; the
    // alias entry itself stays.
    _spriteFrames.erase(key.empty() ? name : key);
    _loadedFileNames->clear();
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(const ValueMap& dictionary)
{
    std::vector<std::string> keys;
    // Matches by name alone, so a frame stored under the same name from another source is removed
    // too.
    for (const auto& entry : mapFor(dictionary, "frames")) {
        if (_spriteFrames.at(entry.first)) {
            keys.push_back(entry.first);
        }
    }
    for (const std::string& key : keys) {
        _spriteFrames.erase(key);
    }
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    const ValueMap dictionary = readFile(plist);
    if (dictionary.empty()) {
        return;
    }
    removeSpriteFramesFromDictionary(dictionary);
    _loadedFileNames->erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent)
{
    const ValueMap dictionary = readContent(plistContent);
    if (!dictionary.empty()) {
        removeSpriteFramesFromDictionary(dictionary);
    }
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture)
{
    std::vector<std::string> keys;
    for (auto& entry : _spriteFrames) {
        // A file-backed frame asks the texture cache here, which may load its image. Keys are
        // gathered first because erasing inside the loop would invalidate its iterator.
        if (entry.second->getTexture() == texture) {
            keys.push_back(entry.first);
        }
    }
    for (const std::string& key : keys) {
        _spriteFrames.erase(key);
    }
}

} // namespace kite
