#pragma once
// The engine's factory: armatures made of engine nodes, displays cut from
// atlas images in the texture cache as sprites, and skeleton and atlas
// documents loaded through the engine's files. One shared instance serves
// the scripts; more may be made, each with its own registries.

#include "app/bones/runtime/BaseFactory.h"
#include "app/bones/engine/KiteArmature.h"

#include <string>

namespace bones {

class KiteArmatureNode;

class KiteFactory : public BaseFactory
{
public:
    static KiteFactory* getInstance();
    // Deletes the shared factory with all its data; the next getInstance
    // makes an empty one.
    static void destroyInstance();
    // Appends "<directory>/skeleton.xml" and "<directory>/texture.xml"
    // ('\' read as '/') to the two outputs.
    static void parseXMLByDir(const std::string& directory, std::string& skeletonPathOut, std::string& texturePathOut);

    KiteFactory() = default;
    ~KiteFactory() override;

    KiteArmature* buildArmature(const std::string& armatureName) override;
    KiteArmature* buildArmature(const std::string& armatureName, const std::string& bonesName) override;
    KiteArmature* buildArmature(const std::string& armatureName, const std::string& skinName, const std::string& animationName, const std::string& bonesName,
                                const std::string& textureAtlasName) override;

    // The armature in a new node (autoreleased), or null.
    virtual KiteArmatureNode* buildArmatureNode(const std::string& armatureName);
    virtual KiteArmatureNode* buildArmatureNode(const std::string& armatureName, const std::string& bonesName);
    virtual KiteArmatureNode* buildArmatureNode(const std::string& armatureName, const std::string& skinName, const std::string& animationName, const std::string& bonesName,
                                                const std::string& textureAtlasName);
    // The record registered under name, else the file read and registered;
    // null for a missing, empty or unreadable file.
    virtual BonesData* loadBonesData(const std::string& bonesFilePath, const std::string& name = std::string());
    // The same for an atlas, whose image path is taken relative to the
    // atlas file's folder and loaded into the texture cache. An image path
    // that is absolute or has a ".." part refuses the atlas.
    virtual ITextureAtlas* loadTextureAtlas(const std::string& textureAtlasFilePath, const std::string& name = std::string());
    virtual void unloadTextureAtlas(const std::string& name, bool disposeData = true);
    virtual void refreshTextureAtlasTexture(const std::string& name);
    virtual void refreshAllTextureAtlasTexture();
    virtual bool hasBones(const std::string& bonesName, const std::string& armatureName = std::string(), const std::string& animationName = std::string());
    // The atlas is loaded only when the skeleton was; true when both were.
    virtual bool loadData(const std::string& bonesFilePath, const std::string& textureAtlasFilePath, const std::string& bonesName = std::string(),
                          const std::string& textureAtlasName = std::string());
    virtual bool unloadData(const std::string& bonesName, const std::string& textureAtlasName);
    // A character's folder, found through the search paths: an absolute
    // folder or one with a ".." part loads nothing.
    virtual void loadDataByDir(const std::string& directory, const std::string& bonesName, const std::string& textureAtlasName);

protected:
    Armature* generateArmature(ArmatureData* armatureData) override;
    Slot* generateSlot(SlotData* slotData) override;
    void* generateDisplay(ITextureAtlas* atlas, TextureData* textureData, DisplayData* displayData) override;

private:
    static KiteFactory* _instance;
};

} // namespace bones
