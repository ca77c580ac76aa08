#pragma once
// The small geometry records the skeleton runtime shares (plain values).

namespace bones {

class Point
{
public:
    virtual ~Point() = default;

    float x = 0.f;
    float y = 0.f;
};

class Rectangle
{
public:
    virtual ~Rectangle() = default;

    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;
};

// An affine matrix: a point (x, y) maps to (a x + c y + tx, b x + d y + ty).
// All zero when made, not the identity.
class Matrix
{
public:
    virtual ~Matrix() = default;

    float a = 0.f;
    float b = 0.f;
    float c = 0.f;
    float d = 0.f;
    float tx = 0.f;
    float ty = 0.f;
};

class ColorTransform
{
public:
    virtual ~ColorTransform() = default;

    float alphaMultiplier = 1.f;
    float redMultiplier = 1.f;
    float greenMultiplier = 1.f;
    float blueMultiplier = 1.f;
    int alphaOffset = 0;
    int redOffset = 0;
    int greenOffset = 0;
    int blueOffset = 0;
};

} // namespace bones
