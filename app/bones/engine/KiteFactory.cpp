/*
 * Loads skeleton and atlas documents into the base factory's registries and supplies the engine
 * objects that armatures are put together from. A load looks in the registry first and reads and
 * parses the file only on a miss. The build functions leave the assembly to BaseFactory and narrow
 * its result, while the generate functions override its hooks for the container, the slots and the
 * sprites. The nodes made there are retained once for the armature or display list that receives
 * them.
 */
#include "app/bones/engine/KiteFactory.h"

#include "app/bones/runtime/Animation.h"
#include "app/bones/data/AnimationData.h"
#include "app/bones/data/ArmatureData.h"
#include "app/bones/data/BonesData.h"
#include "app/bones/data/DisplayData.h"
#include "app/bones/engine/KiteArmature.h"
#include "app/bones/engine/KiteArmatureNode.h"
#include "app/bones/engine/KiteEventDispatcher.h"
#include "app/bones/engine/ArmatureScriptListener.h"
#include "app/bones/engine/KiteSlot.h"
#include "app/bones/engine/KiteTextureAtlas.h"
#include "app/bones/data/TextureAtlasData.h"
#include "app/bones/data/TextureData.h"
#include "app/bones/parse/XMLDataParser.h"

#include "kite/2d/EventDispatcher.h"
#include "kite/2d/Node.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/base/BaseContext.h"
#include "kite/base/Log.h"
#include "kite/extensions/assets-manager/Manifest.h"
#include "kite/platform/FileUtils.h"
#include "kite/renderer/RendererContext.h"
#include "kite/renderer/TextureCache.h"

namespace bones {

KiteFactory* KiteFactory::_instance = nullptr;

namespace {

// Falls back to 1 when no engine context is current, so documents can be parsed without one.
float kiteFactoryScale()
{
    kite::BaseContext* context = kite::BaseContext::current();
    return context ? context->getContentScaleFactor() : 1.f;
}

// The document at path read by one of the parser's document readers; null
// for a missing, empty or unreadable file. A refusal is logged with its
// reason, a document that loads with each value it read otherwise than written.
template <typename Record>
Record* kiteFactoryParse(const std::string& path, Record* (XMLDataParser::*parse)(const char*, size_t, float))
{
    const std::string bytes = kite::FileUtils::getInstance()->getStringFromFile(path);
    if (bytes.empty())
        return nullptr;
    XMLDataParser parser;
    // The reader comes in as a member pointer, so skeletons and atlases share one path for
    // reading, refusing and logging, and Record follows from the reader passed.
    Record* record = (parser.*parse)(bytes.data(), bytes.size(), kiteFactoryScale());
    if (!record) {
        kite::log("KiteFactory: %s is refused: %s", path.c_str(), parser.getError().c_str());
        return nullptr;
    }
    for (const std::string& note : parser.getNotes())
        kite::log("KiteFactory: %s: %s", path.c_str(), note.c_str());
    return record;
}

} // namespace

KiteFactory* KiteFactory::getInstance()
{
    if (!_instance)
        _instance = new KiteFactory();
    return _instance;
}

void KiteFactory::destroyInstance()
{
    delete _instance;
    _instance = nullptr;
}

KiteFactory::~KiteFactory()
{
    dispose(true);
    ArmatureScriptListener::objectEnded(this, "bones.KiteFactory");
}

void KiteFactory::parseXMLByDir(const std::string& directory, std::string& skeletonPathOut, std::string& texturePathOut)
{
    std::string folder = directory;
    for (char& c : folder) {
        if (c == '\\')
            c = '/';
    }
    // "hero\arm" ends up as "hero/arm/" and "hero/" stays as it is; an empty directory becomes
    // "/", which makes both output paths absolute.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    skeletonPathOut += folder + "skeleton.xml";
    texturePathOut += folder + "texture.xml";
}

KiteArmature* KiteFactory::buildArmature(const std::string& armatureName)
{
    // The cast holds because generateArmature makes KiteArmatures, and an override in a derived
    // factory must return that class or one derived from it. A null result stays null.
    return static_cast<KiteArmature*>(BaseFactory::buildArmature(armatureName));
}

KiteArmature* KiteFactory::buildArmature(const std::string& armatureName, const std::string& bonesName)
{
    return static_cast<KiteArmature*>(BaseFactory::buildArmature(armatureName, bonesName));
}

KiteArmature* KiteFactory::buildArmature(const std::string& armatureName, const std::string& skinName, const std::string& animationName, const std::string& bonesName,
                                         const std::string& textureAtlasName)
{
    return static_cast<KiteArmature*>(BaseFactory::buildArmature(armatureName, skinName, animationName, bonesName, textureAtlasName));
}

KiteArmatureNode* KiteFactory::buildArmatureNode(const std::string& armatureName)
{
    KiteArmature* armature = buildArmature(armatureName);
    // A name that builds no armature gives null here, without an empty node being made.
    return armature ? KiteArmatureNode::create(armature) : nullptr;
}

KiteArmatureNode* KiteFactory::buildArmatureNode(const std::string& armatureName, const std::string& bonesName)
{
    KiteArmature* armature = buildArmature(armatureName, bonesName);
    return armature ? KiteArmatureNode::create(armature) : nullptr;
}

KiteArmatureNode* KiteFactory::buildArmatureNode(const std::string& armatureName, const std::string& skinName, const std::string& animationName, const std::string& bonesName,
                                                 const std::string& textureAtlasName)
{
    KiteArmature* armature = buildArmature(armatureName, skinName, animationName, bonesName, textureAtlasName);
    return armature ? KiteArmatureNode::create(armature) : nullptr;
}

BonesData* KiteFactory::loadBonesData(const std::string& bonesFilePath, const std::string& name)
{
    // The name decides, not the path: while it is registered, a different file given under it is
    // not read.
    if (BonesData* existing = getBonesData(name))
        return existing;
    BonesData* data = kiteFactoryParse(bonesFilePath, &XMLDataParser::parseBonesDocument);
    if (!data)
        return nullptr;
    // From here the registry holds the record, and callers share the pointer without owning it.
    addBonesData(data, name);
    return data;
}

ITextureAtlas* KiteFactory::loadTextureAtlas(const std::string& textureAtlasFilePath, const std::string& name)
{
    if (ITextureAtlas* existing = getTextureAtlas(name)) {
        // A registered atlas still has its texture reloaded. When no name was given, the lookup
        // uses the name stored in the atlas data, the same key that a first load works out below.
        refreshTextureAtlasTexture(name.empty() && existing->textureAtlasData ? existing->textureAtlasData->name : name);
        return existing;
    }
    TextureAtlasData* data = kiteFactoryParse(textureAtlasFilePath, &XMLDataParser::parseTextureAtlasDocument);
    if (!data)
        return nullptr;
    // Atlases come with updates: their image is found through the search
    // paths, beside the atlas file, never elsewhere.
    if (!kite::extension::Manifest::isSafeRelativePath(data->imagePath)) {
        // The data is not registered yet, so nothing else would free it.
        delete data;
        return nullptr;
    }
    // "chars/hero/texture.xml" with the image "hero.png" gives "chars/hero/hero.png"; an atlas
    // path without a slash leaves the image path alone. The check above has to see the document's
    // own value, because an absolute atlas folder put in front would make every image path fail
    // it.
    const size_t slash = textureAtlasFilePath.rfind('/');
    if (slash != std::string::npos)
        data->imagePath = textureAtlasFilePath.substr(0, slash + 1) + data->imagePath;
    auto* atlas = new KiteTextureAtlas(data);
    const std::string key = name.empty() ? data->name : name;
    addTextureAtlas(atlas, name);
    // Finds the atlas through the registry, so it has to follow addTextureAtlas.
    refreshTextureAtlasTexture(key);
    return atlas;
}

void KiteFactory::unloadTextureAtlas(const std::string& name, bool disposeData)
{
    ITextureAtlas* atlas = getTextureAtlas(name);
    if (!atlas)
        return;
    // The image path is the cache key and is read from the atlas data, so the cached texture goes
    // before removeTextureAtlas may dispose of that data. Without a context there is no cache to
    // clear, and with disposeData false the texture stays cached.
    if (disposeData && atlas->textureAtlasData) {
        kite::RendererContext* context = kite::RendererContext::current();
        if (kite::TextureCache* cache = context ? context->getTextureCache() : nullptr)
            cache->removeTextureForKey(atlas->textureAtlasData->imagePath);
    }
    removeTextureAtlas(name, disposeData);
}

void KiteFactory::refreshTextureAtlasTexture(const std::string& name)
{
    if (ITextureAtlas* atlas = getTextureAtlas(name))
        atlas->reloadTexture();
}

void KiteFactory::refreshAllTextureAtlasTexture()
{
    for (auto& entry : textureAtlasMap)
        entry.second->reloadTexture();
}

bool KiteFactory::hasBones(const std::string& bonesName, const std::string& armatureName, const std::string& animationName)
{
    BonesData* data = getBonesData(bonesName);
    if (!data)
        return false;
    // An empty armature name asks about the skeleton alone, and animationName is then not looked
    // at.
    if (armatureName.empty())
        return true;
    ArmatureData* armatureData = data->getArmatureData(armatureName);
    if (!armatureData)
        return false;
    return animationName.empty() || armatureData->getAnimationData(animationName) != nullptr;
}

bool KiteFactory::loadData(const std::string& bonesFilePath, const std::string& textureAtlasFilePath, const std::string& bonesName, const std::string& textureAtlasName)
{
    // A skeleton that loaded stays registered when the atlas then fails, so false does not mean
    // that nothing was loaded.
    if (!loadBonesData(bonesFilePath, bonesName))
        return false;
    return loadTextureAtlas(textureAtlasFilePath, textureAtlasName) != nullptr;
}

bool KiteFactory::unloadData(const std::string& bonesName, const std::string& textureAtlasName)
{
    removeBonesData(bonesName, true);
    unloadTextureAtlas(textureAtlasName, true);
    return true;
}

void KiteFactory::loadDataByDir(const std::string& directory, const std::string& bonesName, const std::string& textureAtlasName)
{
    std::string skeletonPath;
    std::string texturePath;
    parseXMLByDir(directory, skeletonPath, texturePath);
    // Both paths share the folder, so testing one settles it for both: "../hero" gives
    // "../hero/skeleton.xml", which is turned away before any file is read.
    if (!kite::extension::Manifest::isSafeRelativePath(skeletonPath))
        return;
    loadData(skeletonPath, texturePath, bonesName, textureAtlasName);
}

Armature* KiteFactory::generateArmature(ArmatureData* armatureData)
{
    auto* display = kite::Node::create();
    // With both cascades on, a tint or fade set on the container reaches the slot nodes below it.
    display->setCascadeColorEnabled(true);
    display->setCascadeOpacityEnabled(true);
    display->retain();
    auto* engineDispatcher = new kite::EventDispatcher();
    // A disabled dispatcher delivers nothing, so it is switched on before the armature gets it;
    // KiteEventDispatcher deletes it later.
    engineDispatcher->setEnabled(true);
    return new KiteArmature(armatureData, new Animation(), new KiteEventDispatcher(engineDispatcher), display);
}

Slot* KiteFactory::generateSlot(SlotData* slotData)
{
    return new KiteSlot(slotData);
}

void* KiteFactory::generateDisplay(ITextureAtlas* atlas, TextureData* textureData, DisplayData* displayData)
{
    if (!atlas || !textureData)
        return nullptr;
    kite::Texture2D* texture = atlas->getTexture();
    const Rectangle& region = textureData->region;
    // The atlas stores a rotated region on its side, so the sides are swapped to get the upright
    // size: a rotated region of 30 by 50 gives w 50 and h 30.
    const float w = textureData->rotated ? region.height : region.width;
    const float h = textureData->rotated ? region.width : region.height;
    const kite::Rect rect(region.x, region.y, w, h);
    kite::Size size(w, h);
    kite::Sprite* sprite = nullptr;
    if (const Rectangle* frame = textureData->frame) {
        // With a frame, the untrimmed size replaces the trimmed one, and the anchor below is
        // worked out from it.
        size = kite::Size(frame->width, frame->height);
        // The distance from the frame's centre to the trimmed image's centre, with y upward. An
        // image of 40 by 30 in a frame of 60 by 50 at (-5, -10) gives x = -10 + 5 = -5 and y = -10
        // + 10 = 0.
        const kite::Vec2 offset(static_cast<float>((static_cast<double>(w) - frame->width) * 0.5 - frame->x),
                                static_cast<float>(frame->y + (static_cast<double>(frame->height) - h) * 0.5));
        if (kite::SpriteFrame* spriteFrame = kite::SpriteFrame::createWithTexture(texture, rect, textureData->rotated, offset, size))
            sprite = kite::Sprite::createWithSpriteFrame(spriteFrame);
    } else {
        sprite = kite::Sprite::createWithTexture(texture, rect, textureData->rotated);
    }
    if (!sprite)
        return nullptr;
    sprite->setCascadeColorEnabled(true);
    sprite->setCascadeOpacityEnabled(true);
    // This is the reference the slot's display list holds; KiteSlot::disposeDisplayList releases
    // it.
    sprite->retain();
    const float pivotX = displayData ? displayData->pivot.x : 0.f;
    const float pivotY = displayData ? displayData->pivot.y : 0.f;
    // The pivot is in pixels from the top left, the anchor a fraction from the bottom left. In a
    // size of 60 by 40, the pivot (15, 10) becomes (0.25, 0.75). A side of zero skips the division
    // and takes the left or top edge, the same result as a zero pivot.
    sprite->setAnchorPoint(kite::Vec2(size.width != 0.f ? pivotX / size.width : 0.f, size.height != 0.f ? 1.f - pivotY / size.height : 1.f));
    sprite->setContentSize(size);
    return sprite;
}

} // namespace bones
