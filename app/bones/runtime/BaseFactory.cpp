/*
 * Keeps skeletons and texture atlases by name and builds armatures from them. A build looks up the
 * armature's data, creates its bones, then its slots with their displays, and finally poses it
 * once at time zero. Slots that show an armature lead back into buildArmature, so builds nest. The
 * current skeleton and atlas names are shared by the nested builds and have to be restored after
 * each, while _building lists the armatures whose slots are under construction.
 */
#include "app/bones/runtime/BaseFactory.h"

#include "app/bones/runtime/Animation.h"
#include "app/bones/runtime/Armature.h"
#include "app/bones/data/ArmatureData.h"
#include "app/bones/runtime/Bone.h"
#include "app/bones/data/BoneData.h"
#include "app/bones/data/BonesData.h"
#include "app/bones/data/DisplayData.h"
#include "app/bones/runtime/ITextureAtlas.h"
#include "app/bones/data/SkinData.h"
#include "app/bones/runtime/Slot.h"
#include "app/bones/data/SlotData.h"
#include "app/bones/data/TextureAtlasData.h"

#include <algorithm>

namespace bones {

namespace {

// Uses find rather than the index operator, which would insert a null entry for an unknown name.
template <typename T>
T* baseFactoryFind(const std::map<std::string, T*>& map, const std::string& name)
{
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

template <typename T>
void baseFactoryDelete(T* value)
{
    value->dispose();
    delete value;
}

// Registers value under key; a different value registered there before is
// disposed and deleted, so replacing a record loses nothing.
template <typename T>
void baseFactoryPut(std::map<std::string, T*>& map, const std::string& key, T* value)
{
    // A new key starts as null, so nothing is deleted for it; registering the same pointer again
    // also leaves it alive.
    T*& slot = map[key];
    if (slot && slot != value)
        baseFactoryDelete(slot);
    slot = value;
}

// The entry goes either way; without disposeData the object lives on and the caller must delete
// it. Unknown names are ignored.
template <typename T>
void baseFactoryRemove(std::map<std::string, T*>& map, const std::string& name, bool disposeData)
{
    auto it = map.find(name);
    if (it == map.end())
        return;
    if (disposeData)
        baseFactoryDelete(it->second);
    map.erase(it);
}

} // namespace

// Deletes whatever is still registered; a record meant to outlive the factory has to be removed
// first with disposeData false.
BaseFactory::~BaseFactory()
{
    BaseFactory::dispose(true);
}

void BaseFactory::dispose(bool disposeData)
{
    if (disposeData) {
        for (auto& entry : bonesDataMap)
            baseFactoryDelete(entry.second);
        for (auto& entry : textureAtlasMap)
            baseFactoryDelete(entry.second);
    }
    bonesDataMap.clear();
    textureAtlasMap.clear();
}

BonesData* BaseFactory::getBonesData(const std::string& name) const
{
    return baseFactoryFind(bonesDataMap, name);
}

// An empty name registers the data under its own name.
void BaseFactory::addBonesData(BonesData* data, const std::string& name)
{
    if (data)
        baseFactoryPut(bonesDataMap, name.empty() ? data->name : name, data);
}

void BaseFactory::removeBonesData(const std::string& name, bool disposeData)
{
    baseFactoryRemove(bonesDataMap, name, disposeData);
}

ITextureAtlas* BaseFactory::getTextureAtlas(const std::string& name) const
{
    return baseFactoryFind(textureAtlasMap, name);
}

void BaseFactory::addTextureAtlas(ITextureAtlas* atlas, const std::string& name)
{
    if (!atlas)
        return;
    // Without a name, the key is taken from the atlas data, so an atlas that has neither is not
    // registered.
    if (name.empty() && !atlas->textureAtlasData)
        return;
    baseFactoryPut(textureAtlasMap, name.empty() ? atlas->textureAtlasData->name : name, atlas);
}

void BaseFactory::removeTextureAtlas(const std::string& name, bool disposeData)
{
    baseFactoryRemove(textureAtlasMap, name, disposeData);
}

// With no skeleton named, the search covers all of them; passing armatureName as the animation
// name means the armature plays its own clips.
Armature* BaseFactory::buildArmature(const std::string& armatureName)
{
    return buildArmature(armatureName, std::string(), armatureName, std::string(), std::string());
}

// The one name serves for both the skeleton and the atlas.
Armature* BaseFactory::buildArmature(const std::string& armatureName, const std::string& bonesName)
{
    return buildArmature(armatureName, std::string(), armatureName, bonesName, bonesName);
}

// Returns null when the armature can't be found or is already being built further up. Otherwise
// the caller gets a posed but stopped armature, and the current names are left on the skeleton it
// came from.
Armature* BaseFactory::buildArmature(const std::string& armatureName, const std::string& skinName, const std::string& animationName, const std::string& bonesName,
                                     const std::string& textureAtlasName)
{
    BonesData* data = nullptr;
    ArmatureData* armatureData = nullptr;
    if (!bonesName.empty()) {
        data = getBonesData(bonesName);
        if (data) {
            armatureData = data->getArmatureData(armatureName);
            // Set even if the skeleton lacks this armature; a successful search below overwrites
            // both names.
            currentBonesDataName = bonesName;
            currentTextureAtlasName = textureAtlasName.empty() ? bonesName : textureAtlasName;
        }
    }
    if (!armatureData) {
        // A named skeleton that doesn't have the armature ends the build, unless
        // autoSearchBonesData allows looking elsewhere.
        if (!bonesName.empty() && !autoSearchBonesData)
            return nullptr;
        for (auto& entry : bonesDataMap) {
            // The autoSearch mark of a skeleton counts only when another was asked for by name.
            // The map is walked in key order, so of two matches "a" wins over "b".
            if (!bonesName.empty() && !entry.second->autoSearch)
                continue;
            if (ArmatureData* found = entry.second->getArmatureData(armatureName)) {
                data = entry.second;
                armatureData = found;
                currentBonesDataName = entry.first;
                // The atlas follows the skeleton found, replacing any textureAtlasName passed in.
                currentTextureAtlasName = entry.first;
                break;
            }
        }
        if (!armatureData)
            return nullptr;
    }

    // An armature shown inside itself (directly or further down) would be
    // built for ever: that display stays empty.
    if (std::find(_building.begin(), _building.end(), armatureData) != _building.end())
        return nullptr;

    ArmatureData* animationArmatureData = nullptr;
    SkinData* animationSkinData = nullptr;
    // Clips may be borrowed from another armature: first one in the same skeleton, then one in any
    // registered skeleton, whatever its autoSearch says. If none is found, the armature keeps its
    // own clips.
    if (!animationName.empty() && animationName != armatureName) {
        animationArmatureData = data->getArmatureData(animationName);
        for (auto it = bonesDataMap.begin(); !animationArmatureData && it != bonesDataMap.end(); ++it)
            animationArmatureData = it->second->getArmatureData(animationName);
        if (animationArmatureData)
            animationSkinData = animationArmatureData->getSkinData(std::string());
    }
    SkinData* skinData = armatureData->getSkinData(skinName);

    Armature* armature = generateArmature(armatureData);
    armature->name = armatureName;
    Animation* animation = armature->getAnimation();
    armature->setAnimationArmatureData(animationArmatureData ? animationArmatureData : armatureData);
    buildBones(armature, armatureData);
    if (skinData) {
        // Listed only while its slots are built, as that is where builds nest. If A shows B and B
        // shows A, the list holds A, B when A is asked for again, and that third build returns
        // null. Removing it afterwards lets two slots side by side show the same armature.
        _building.push_back(armatureData);
        buildSlots(armature, armatureData, skinData, animationSkinData);
        _building.pop_back();
    }

    // Needs bones and slots in place: a zero-length advance applies the starting pose, so the
    // armature doesn't first appear unposed, and stop then leaves playback to the caller.
    animation->play();
    armature->advanceTime(0.f);
    animation->stop();
    return armature;
}

// Looks in the named atlas first, then in the others if allowed, and returns null when no texture
// turns up.
void* BaseFactory::getTextureDisplay(const std::string& textureName, const std::string& textureAtlasName, DisplayData* displayData)
{
    ITextureAtlas* atlas = nullptr;
    TextureData* textureData = nullptr;
    if (!textureAtlasName.empty()) {
        atlas = getTextureAtlas(textureAtlasName);
        if (atlas && atlas->textureAtlasData)
            textureData = atlas->textureAtlasData->getTextureData(textureName);
    }
    if (!textureData) {
        if (!textureAtlasName.empty() && !autoSearchTexture)
            return nullptr;
        // Drops the named atlas, which lacks the texture, so that atlas and textureData come from
        // the same entry.
        atlas = nullptr;
        for (auto& entry : textureAtlasMap) {
            TextureAtlasData* atlasData = entry.second->textureAtlasData;
            // Atlases without data are skipped, as are those not marked autoSearch when a name was
            // given.
            if (!atlasData || (!textureAtlasName.empty() && !atlasData->autoSearch))
                continue;
            if ((textureData = atlasData->getTextureData(textureName))) {
                atlas = entry.second;
                break;
            }
        }
        if (!textureData)
            return nullptr;
    }
    if (!displayData) {
        // The display of that name in the skeleton the atlas belongs to.
        BonesData* data = getBonesData(atlas->textureAtlasData->name);
        // The first display with the texture's name wins: the inner test stops later matches from
        // replacing it, and the outer loop ends after that armature. With no match, displayData
        // stays null and is passed on so.
        for (size_t a = 0; data && !displayData && a < data->armatureDataList.size(); ++a) {
            for (SkinData* skin : data->armatureDataList[a]->skinDataList) {
                for (SlotData* slot : skin->slotDataList) {
                    for (DisplayData* display : slot->displayDataList) {
                        if (!displayData && display->name == textureName)
                            displayData = display;
                    }
                }
            }
        }
    }
    return generateDisplay(atlas, textureData, displayData);
}

// A parent has to precede its children in boneDataList, because addBone looks it up among the
// bones already added.
void BaseFactory::buildBones(Armature* armature, ArmatureData* armatureData)
{
    for (BoneData* boneData : armatureData->boneDataList) {
        auto* bone = new Bone();
        bone->name = boneData->name;
        bone->inheritRotation = boneData->inheritRotation;
        bone->inheritScale = boneData->inheritScale;
        bone->origin = boneData->transform;
        // A bone whose parent is unnamed or absent from the data becomes a root.
        if (!boneData->parent.empty() && armatureData->getBoneData(boneData->parent))
            armature->addBone(bone, boneData->parent);
        else
            armature->addBone(bone);
    }
}

void BaseFactory::buildSlots(Armature* armature, ArmatureData* armatureData, SkinData* skinData, SkinData* animationSkinData)
{
    (void)armatureData;
    for (SlotData* slotData : skinData->slotDataList) {
        // A slot whose bone doesn't exist in the armature is left out.
        Bone* bone = armature->getBone(slotData->parent);
        if (!bone)
            continue;
        Slot* slot = generateSlot(slotData);
        slot->name = slotData->name;
        slot->originZOrder = slotData->zOrder;
        slot->slotData = slotData;

        Slot::DisplayList displayList;
        SlotData* animationSlot = animationSkinData ? animationSkinData->getSlotData(slot->name) : nullptr;
        // Each display yields exactly one entry, even an empty one, so positions in the list match
        // those in the data.
        for (size_t j = 0; j < slotData->displayDataList.size(); ++j) {
            DisplayData* displayData = slotData->displayDataList[j];
            if (displayData->type == DISPLAY_IMAGE) {
                displayList.emplace_back(getTextureDisplay(displayData->name, currentTextureAtlasName, displayData), DISPLAY_IMAGE);
            } else if (displayData->type == DISPLAY_ARMATURE) {
                // Pairs displays by slot name and position: entry 1 here takes the name at entry 1
                // of the animation's slot, and the child plays that armature's clips. Without a
                // counterpart the name is empty and the child plays its own.
                DisplayData* animationDisplay = animationSlot && j < animationSlot->displayDataList.size() ? animationSlot->displayDataList[j] : nullptr;
                // The nested build may switch both names to another skeleton; unless they were put
                // back, later images of this slot list would be sought in the wrong atlas.
                const std::string savedBonesName = currentBonesDataName;
                const std::string savedAtlasName = currentTextureAtlasName;
                Armature* child = buildArmature(displayData->name, std::string(), animationDisplay ? animationDisplay->name : std::string(), savedBonesName, savedAtlasName);
                currentBonesDataName = savedBonesName;
                currentTextureAtlasName = savedAtlasName;
                // A child that couldn't be built is kept as a null entry.
                displayList.emplace_back(child, DISPLAY_ARMATURE);
            } else {
                displayList.emplace_back(nullptr, DISPLAY_IMAGE);
            }
        }
        bone->addChild(slot);
        if (!displayList.empty())
            slot->setDisplayList(displayList, false);
    }
}

} // namespace bones
