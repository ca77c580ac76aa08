#pragma once
// kite::AnimationCache: the process-wide table of named animations, filled
// by scripts and from animation property lists (formats 1 and 2). Main
// thread only; nothing is logged.

#include "kite/2d/actions/animation/Animation.h"
#include "kite/base/Map.h"
#include "kite/base/Ref.h"
#include "kite/base/Value.h"

#include <string>

namespace kite {

class AnimationCache : public Ref
{
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    // A cache of its own, apart from the instance (reference count 1).
    AnimationCache();
    ~AnimationCache() override;

    bool init();

    // Replaces (and releases) an animation stored under the name.
    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    // Not retained for the caller; null when not cached.
    Animation* getAnimation(const std::string& name);

    // Sheets named by the list are loaded into the sprite-frame cache first;
    // the animations go into this cache.
    void addAnimationsWithFile(const std::string& plist);
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);

protected:
    void parseVersion1(const ValueMap& animations);
    void parseVersion2(const ValueMap& animations);

    Map<std::string, Animation*> _animations;
};

} // namespace kite
