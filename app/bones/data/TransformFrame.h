#pragma once
// One frame of a bone timeline: the bone's pose, visibility, display,
// z-order, easing and colour at that time.

#include "app/bones/data/Frame.h"
#include "app/bones/data/Transform.h"

namespace bones {

class ColorTransform;

class TransformFrame : public Frame
{
public:
    TransformFrame() { frameType = TRANSFORM_FRAME; }
    ~TransformFrame() override;
    // Deletes the colour.
    void dispose() override;

    bool visible = true;
    bool tweenScale = true;
    int tweenRotate = 0; // extra full turns when tweening to the next frame
    int displayIndex = 0; // negative hides the bone's slots
    float zOrder = 0.f;
    float tweenEasing = TWEEN_EASING_NONE;
    Transform global; // armature space, as written
    // Relative to the parent, less the bone's transform and the timeline's
    // origin, once read.
    Transform transform;
    Point pivot;
    Point scaleOffset;
    ColorTransform* color = nullptr; // owned
};

} // namespace bones
