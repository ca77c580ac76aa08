#pragma once
// A factory of filter armatures: its armatures are KiteFilterArmatures and
// its image displays FilteredSpriteWithOnes. It keeps its own registry of
// skeletons and atlases, apart from the engine factory's.

#include "app/bones/engine/KiteFactory.h"

namespace kite::extension {

class KiteFilterFactory : public bones::KiteFactory
{
public:
    static KiteFilterFactory* getInstance();
    // Deletes the shared filter factory with all its data.
    static void destroyInstance();

    KiteFilterFactory() = default;
    ~KiteFilterFactory() override = default;

    using KiteFactory::buildArmatureNode;
    // The five-name armature in a new node (autoreleased), or null.
    bones::KiteArmatureNode* buildArmatureNode(const std::string& armatureName, const std::string& skinName, const std::string& animationName,
                                               const std::string& bonesName, const std::string& textureAtlasName) override;

protected:
    bones::Armature* generateArmature(bones::ArmatureData* armatureData) override;
    void* generateDisplay(bones::ITextureAtlas* atlas, bones::TextureData* textureData, bones::DisplayData* displayData) override;

private:
    static KiteFilterFactory* _instance;
};

} // namespace kite::extension
