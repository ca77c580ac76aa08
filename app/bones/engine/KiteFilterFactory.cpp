/*
 * Builds armatures the way the engine factory does, but from classes that can carry a shader
 * filter. Loading, registration and the shorter build functions are inherited and reach these
 * classes through the overridden generate functions. A skeleton or atlas loaded into the engine
 * factory has to be loaded here again before this factory can build from it.
 */
#include "app/bones/engine/KiteFilterFactory.h"

#include "app/bones/runtime/Animation.h"
#include "app/bones/data/DisplayData.h"
#include "app/bones/runtime/ITextureAtlas.h"
#include "app/bones/engine/KiteArmatureNode.h"
#include "app/bones/engine/KiteEventDispatcher.h"
#include "app/bones/engine/KiteFilterArmature.h"
#include "app/bones/data/TextureData.h"
#include "app/filters/FilteredSpriteWithOne.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/2d/Node.h"
#include "kite/2d/sprite/SpriteFrame.h"

namespace kite::extension {

KiteFilterFactory* KiteFilterFactory::_instance = nullptr;

// Hides the base class's function of the same name: KiteFactory::getInstance still gives the plain
// factory, and each shared instance is destroyed by its own class.
KiteFilterFactory* KiteFilterFactory::getInstance()
{
    if (!_instance)
        _instance = new KiteFilterFactory();
    return _instance;
}

void KiteFilterFactory::destroyInstance()
{
    delete _instance;
    _instance = nullptr;
}

bones::KiteArmatureNode* KiteFilterFactory::buildArmatureNode(const std::string& armatureName, const std::string& skinName, const std::string& animationName,
                                                              const std::string& bonesName, const std::string& textureAtlasName)
{
    bones::KiteArmature* armature = buildArmature(armatureName, skinName, animationName, bonesName, textureAtlasName);
    return armature ? bones::KiteArmatureNode::create(armature) : nullptr;
}

bones::Armature* KiteFilterFactory::generateArmature(bones::ArmatureData* armatureData)
{
    auto* display = kite::Node::create();
    display->setCascadeColorEnabled(true);
    display->setCascadeOpacityEnabled(true);
    display->retain();
    auto* engineDispatcher = new kite::EventDispatcher();
    engineDispatcher->setEnabled(true);
    // setFilter reaches a child armature only if it is of this class, so children have to come
    // from this factory too.
    return new KiteFilterArmature(armatureData, new bones::Animation(), new bones::KiteEventDispatcher(engineDispatcher), display);
}

void* KiteFilterFactory::generateDisplay(bones::ITextureAtlas* atlas, bones::TextureData* textureData, bones::DisplayData* displayData)
{
    if (!atlas || !textureData)
        return nullptr;
    kite::Texture2D* texture = atlas->getTexture();
    const bones::Rectangle& region = textureData->region;
    // Swaps the sides of a region stored on its side: a rotated 20 by 64 gives w 64 and h 20.
    const float w = textureData->rotated ? region.height : region.width;
    const float h = textureData->rotated ? region.width : region.height;
    const kite::Rect rect(region.x, region.y, w, h);
    kite::Size size(w, h);
    FilteredSpriteWithOne* sprite = nullptr;
    if (const bones::Rectangle* frame = textureData->frame) {
        size = kite::Size(frame->width, frame->height);
        // Measured from the frame's centre to the trimmed image's centre, y upward. An image of 32
        // by 20 in a frame of 40 by 40 at (-4, -6) gives x = -4 + 4 = 0 and y = -6 + 10 = 4.
        const kite::Vec2 offset(static_cast<float>((static_cast<double>(w) - frame->width) * 0.5 - frame->x),
                                static_cast<float>(frame->y + (static_cast<double>(frame->height) - h) * 0.5));
        // A rotated region is drawn upright into a texture of its own.
        if (kite::SpriteFrame* spriteFrame = kite::SpriteFrame::createWithTexture(texture, rect, textureData->rotated, offset, size))
            sprite = FilteredSpriteWithOne::createWithSpriteFrame(spriteFrame);
    } else {
        sprite = FilteredSpriteWithOne::createWithTexture(texture, rect);
    }
    if (!sprite)
        return nullptr;
    sprite->setCascadeColorEnabled(true);
    sprite->setCascadeOpacityEnabled(true);
    sprite->retain();
    const float pivotX = displayData ? displayData->pivot.x : 0.f;
    const float pivotY = displayData ? displayData->pivot.y : 0.f;
    // Turns the pivot, in pixels down from the top left, into a fraction up from the bottom left:
    // (10, 30) in 40 by 40 becomes (0.25, 0.25). It must divide by the same size that is set as
    // content size next, or the sprite would turn about another point.
    sprite->setAnchorPoint(kite::Vec2(size.width != 0.f ? pivotX / size.width : 0.f, size.height != 0.f ? 1.f - pivotY / size.height : 1.f));
    sprite->setContentSize(size);
    // Slots read their displays as engine nodes.
    return static_cast<kite::Node*>(sprite);
}

} // namespace kite::extension
