/*
 * Turns animation property lists into named animations. Loading from a file resolves the path,
 * reads the list and hands it to the dictionary loader, which first loads the sprite sheets it
 * names and then picks a parser by format number. That order matters because both parsers look up
 * sprite frames by name in the shared sprite-frame cache. Frames not found there are dropped, and
 * finished animations are stored under their key in the list.
 */
#include "kite/2d/actions/animation/AnimationCache.h"

#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/platform/FileUtils.h"

#include <new>

namespace kite {

namespace {

AnimationCache* s_sharedAnimationCache = nullptr;

// The value under the key, or the null value when it is missing; never inserts.
const Value& valueFor(const ValueMap& map, const char* key)
{
    // The result refers into the map or to the shared null value, so it must not outlive the map.
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

} // namespace

AnimationCache* AnimationCache::getInstance()
{
    if (!s_sharedAnimationCache) {
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
        // After a failed allocation the pointer stays null, and the next call tries again.
        if (s_sharedAnimationCache) {
            s_sharedAnimationCache->init();
        }
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance()
{
    AnimationCache* cache = s_sharedAnimationCache;
    // The pointer is cleared before the release, so a getInstance() call made while the old cache
    // is going away can't return it. A later call builds a new, empty cache.
    s_sharedAnimationCache = nullptr;
    if (cache) {
        cache->release();
    }
}

AnimationCache::AnimationCache() {}

AnimationCache::~AnimationCache() {}

bool AnimationCache::init()
{
    return true;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name)
{
    // Storing an animation again under its own name does nothing, so an entry is not replaced by
    // itself. The null test also serves parseVersion1(), which passes on the result of
    // Animation::create() unchecked.
    if (!animation || _animations.at(name) == animation) {
        return;
    }
    _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name)
{
    if (name.empty()) {
        return;
    }
    _animations.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name)
{
    return _animations.at(name);
}

void AnimationCache::parseVersion1(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations) {
        const ValueMap& animationDict = entry.second.asValueMap();
        const ValueVector& frameNames = valueFor(animationDict, "frames").asValueVector();
        if (frameNames.empty()) {
            continue;
        }
        Vector<AnimationFrame*> frames(static_cast<long>(frameNames.size()));
        for (const Value& name : frameNames) {
            SpriteFrame* spriteFrame = frameCache->getSpriteFrameByName(name.asString());
            if (!spriteFrame) {
                continue;
            }
            AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
            if (frame) {
                frames.pushBack(frame);
            }
        }
        // When no name was found nothing is stored, so an animation already cached under this key
        // stays.
        if (frames.empty()) {
            continue;
        }
        const float delay = valueFor(animationDict, "delay").asFloat();
        addAnimation(Animation::create(frames, delay, 1), entry.first);
    }
}

void AnimationCache::parseVersion2(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations) {
        const ValueMap& animationDict = entry.second.asValueMap();
        const ValueVector& frameDicts = valueFor(animationDict, "frames").asValueVector();
        if (frameDicts.empty()) {
            continue;
        }
        Vector<AnimationFrame*> frames(static_cast<long>(frameDicts.size()));
        for (const Value& frameValue : frameDicts) {
            const ValueMap& frameDict = frameValue.asValueMap();
            SpriteFrame* spriteFrame = frameCache->getSpriteFrameByName(valueFor(frameDict, "spriteframe").asString());
            if (!spriteFrame) {
                continue;
            }
            const float delayUnits = valueFor(frameDict, "delayUnits").asFloat();
            const ValueMap& userInfo = valueFor(frameDict, "notification").asValueMap();
            AnimationFrame* frame = AnimationFrame::create(spriteFrame, delayUnits, userInfo);
            if (frame) {
                frames.pushBack(frame);
            }
        }

        const float delayPerUnit = valueFor(animationDict, "delayPerUnit").asFloat();
        auto loopsValue = animationDict.find("loops");
        // The count is looked up with find() instead of valueFor() so that a missing entry means
        // one loop, while a stored 0 is kept as 0.
        const unsigned int loops = loopsValue == animationDict.end() ? 1u : static_cast<unsigned int>(loopsValue->second.asInt());
        Animation* animation = Animation::create(frames, delayPerUnit, loops);
        if (animation) {
            // Animation::create() takes no restore setting, so it is set separately, before the
            // animation goes into the cache.
            animation->setRestoreOriginalFrame(valueFor(animationDict, "restoreOriginalFrame").asBool());
            addAnimation(animation, entry.first);
        }
    }
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist)
{
    auto animationsValue = dictionary.find("animations");
    if (animationsValue == dictionary.end()) {
        return;
    }

    // A list without properties counts as format 1 and names no sheets. With properties, the
    // format is read from there, and a number other than 1 or 2 loads the sheets but adds no
    // animations.
    int format = 1;
    auto properties = dictionary.find("properties");
    if (properties != dictionary.end()) {
        const ValueMap& propertiesDict = properties->second.asValueMap();
        format = valueFor(propertiesDict, "format").asInt();
        FileUtils* fileUtils = FileUtils::getInstance();
        SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
        for (const Value& sheet : valueFor(propertiesDict, "spritesheets").asValueVector()) {
            if (fileUtils) {
                // Sheet names are resolved relative to the property list, so a list and its sheets
                // can be moved together.
                frameCache->addSpriteFramesWithFile(fileUtils->fullPathFromRelativeFile(sheet.asString(), plist));
            }
        }
    }

    const ValueMap& animations = animationsValue->second.asValueMap();
    if (format == 1) {
        parseVersion1(animations);
    } else if (format == 2) {
        parseVersion2(animations);
    }
}

void AnimationCache::addAnimationsWithFile(const std::string& plist)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils) {
        return;
    }
    const std::string fullPath = fileUtils->fullPathForFilename(plist);
    // An unresolved path gives an empty map, which the dictionary loader leaves at once because it
    // has no "animations" entry.
    const ValueMap dictionary = fullPath.empty() ? ValueMap() : fileUtils->getValueMapFromFile(fullPath);
    addAnimationsWithDictionary(dictionary, plist);
}

} // namespace kite
