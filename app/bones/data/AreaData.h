#pragma once
// The hit areas of an armature or a bone: rectangles and ellipses (plain
// records; sizes as written, not scaled).

#include "app/bones/data/BonesTypes.h"
#include "app/bones/data/Transform.h"

#include <string>

namespace bones {

class IAreaData
{
public:
    virtual ~IAreaData() = default;
    virtual void dispose() = 0;

    int areaType = ELLIPSE_AREA;
    std::string name;
};

class RectangleData : public IAreaData
{
public:
    RectangleData() { areaType = RECTANGLE_AREA; }
    void dispose() override {}

    float width = 0.f;
    float height = 0.f;
    Transform transform;
    Point pivot;
};

class EllipseData : public IAreaData
{
public:
    EllipseData() { areaType = ELLIPSE_AREA; }
    void dispose() override {}

    float width = 0.f;
    float height = 0.f;
    Transform transform;
    Point pivot;
};

} // namespace bones
