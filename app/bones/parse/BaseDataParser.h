#pragma once
// The part of reading a skeleton that does not depend on the document's
// form: the alignment words and the passes that turn the document's
// armature-space poses into the parent- and origin-relative values the
// animation runtime tweens.

namespace bones {

class AnimationData;
class ArmatureData;
class BoneData;
class BonesData;
class TextureAtlasData;
class Transform;
class TransformFrame;
class TransformTimeline;

class BaseDataParser
{
public:
    virtual ~BaseDataParser() = default;
    // rawTextureAtlasData / rawBonesData: the document's root in the
    // reader's own form. A new record the caller owns, or null.
    virtual TextureAtlasData* parseTextureAtlasData(const void* rawTextureAtlasData, float scale) = 0;
    virtual BonesData* parseBonesData(const void* rawBonesData, float scale) = 0;

    // "left" (or null) 0, "center" 1, "right" 2, "justify" 3; other words 0.
    static int getAlignHType(const char* text);
    // "top" (or null) 0, "center" 1, "right" 2; other words 0.
    static int getAlignVType(const char* text);

    // Makes every bone whose parent is a bone of the armature relative to
    // that parent's pose (walking the list from the last bone).
    static void transformArmatureData(ArmatureData* armatureData);
    // Makes each animated bone's frames relative to its parent's pose at that
    // frame, to the bone and to the timeline's first frame, and unwraps the
    // rotations between frames. Bones must be sorted parents first.
    static void transformAnimationData(AnimationData* animationData, ArmatureData* armatureData);
    // The frame's pose relative to the bone's parent as that parent (and its
    // animated ancestors) stand at the frame's position.
    static void setFrameTransform(AnimationData* animationData, ArmatureData* armatureData, BoneData* boneData, TransformFrame* frame);
    // Lists the armature's bones that have no timeline in the animation.
    static void addHideTimeline(AnimationData* animationData, ArmatureData* armatureData);
    // The timeline's pose at position (ms), eased between its frames; out is
    // left as it was when no frame covers the position.
    static void getTimelineTransform(TransformTimeline* timeline, int position, Transform* out, bool useGlobal);
};

} // namespace bones
