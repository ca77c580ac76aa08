#pragma once
// The registries of skeleton documents and texture atlases, by name, and
// the building of armatures from them: bones, slots, image displays cut
// from atlases and child armatures, posed at the start of the first clip.
// The engine's factory fills in the three creation hooks.

#include "app/bones/data/BonesTypes.h"

#include <map>
#include <string>
#include <vector>

namespace bones {

class Armature;
class ArmatureData;
class BonesData;
class DisplayData;
class ITextureAtlas;
class SkinData;
class Slot;
class SlotData;
class TextureData;

class BaseFactory
{
public:
    BaseFactory() = default;
    BaseFactory(const BaseFactory&) = delete;
    BaseFactory& operator=(const BaseFactory&) = delete;
    virtual ~BaseFactory();

    // Disposes and deletes every record and atlas (with disposeData) and
    // empties both registries.
    virtual void dispose(bool disposeData = true);

    virtual BonesData* getBonesData(const std::string& name) const;
    // Registers under name, or the data's own name when it is empty. A
    // record registered under that name before is disposed and deleted
    // (armatures built from it keep what they use). Null is refused.
    virtual void addBonesData(BonesData* data, const std::string& name = std::string());
    virtual void removeBonesData(const std::string& name, bool disposeData = true);
    virtual ITextureAtlas* getTextureAtlas(const std::string& name) const;
    // As addBonesData, keyed by the atlas record's name when name is empty.
    virtual void addTextureAtlas(ITextureAtlas* atlas, const std::string& name = std::string());
    virtual void removeTextureAtlas(const std::string& name, bool disposeData = true);

    // New armatures, owned by the caller; null when no registered data
    // holds the armature.
    virtual Armature* buildArmature(const std::string& armatureName);
    virtual Armature* buildArmature(const std::string& armatureName, const std::string& bonesName);
    virtual Armature* buildArmature(const std::string& armatureName, const std::string& skinName, const std::string& animationName, const std::string& bonesName,
                                    const std::string& textureAtlasName);
    // A new display (one reference for the caller) of the named texture, or null.
    virtual void* getTextureDisplay(const std::string& textureName, const std::string& textureAtlasName = std::string(), DisplayData* displayData = nullptr);

    bool autoSearchBonesData = false;
    bool autoSearchTexture = false;
    std::string currentBonesDataName;
    std::string currentTextureAtlasName;
    std::map<std::string, BonesData*> bonesDataMap; // owned
    std::map<std::string, ITextureAtlas*> textureAtlasMap; // owned

protected:
    virtual void buildBones(Armature* armature, ArmatureData* armatureData);
    virtual void buildSlots(Armature* armature, ArmatureData* armatureData, SkinData* skinData, SkinData* animationSkinData);

    virtual Armature* generateArmature(ArmatureData* armatureData) = 0;
    virtual Slot* generateSlot(SlotData* slotData) = 0;
    virtual void* generateDisplay(ITextureAtlas* atlas, TextureData* textureData, DisplayData* displayData) = 0;

private:
    std::vector<ArmatureData*> _building; // the armatures whose slots are being built
};

} // namespace bones
