#pragma once
// kite::SpriteFrameCache: the process-wide table of named sprite frames,
// filled from sprite-sheet property lists (formats 0 to 3, aliases) and read
// by sprites and animations. Main thread only; nothing is logged.

#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/base/Map.h"
#include "kite/base/Ref.h"
#include "kite/base/Value.h"

#include <set>
#include <string>

namespace kite {

class Texture2D;

class SpriteFrameCache : public Ref
{
public:
    // Made on first use.
    static SpriteFrameCache* getInstance();
    // Releases the cache and every frame; the next getInstance starts empty.
    static void destroyInstance();

    ~SpriteFrameCache() override;

    bool init();

    // The texture is named by "metadata"/"textureFileName" (relative to the
    // list), else the list's name with ".png" for its extension. A list
    // already loaded, or whose texture cannot be loaded, adds nothing.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // Property-list text; the loaded-file set is not touched.
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    // Replaces (and releases) a frame stored under the name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    // The frame stored under the name or under the frame name an alias
    // maps it to; null otherwise. Not retained for the caller.
    SpriteFrame* getSpriteFrameByName(const std::string& name);

    void removeSpriteFrames();
    // Frames held by the cache alone.
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromTexture(Texture2D* texture);

protected:
    SpriteFrameCache();

    void addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture);
    void removeSpriteFramesFromDictionary(const ValueMap& dictionary);

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string>* _loadedFileNames;
};

} // namespace kite
