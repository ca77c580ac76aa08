#pragma once
// Old names of shared constants, kept for code written against the older
// interface. Each is a copy of its current name, made before main starts.
// The old names of the built-in programs' names are in
// kite/renderer/DeprecatedProgramNames.h.

#include "kite/base/Types.h"
#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"

namespace kite {

extern const Vec2 KTPointZero;
extern const Size KTSizeZero;
extern const Rect KTRectZero;

extern const Color3B ktWHITE;
extern const Color3B ktYELLOW;
extern const Color3B ktGREEN;
extern const Color3B ktBLUE;
extern const Color3B ktRED;
extern const Color3B ktMAGENTA;
extern const Color3B ktBLACK;
extern const Color3B ktORANGE;
extern const Color3B ktGRAY;

extern const BlendFunc kKTBlendFuncDisable;

// Unit vectors and zero.
extern const Vec3 KM_VEC3_NEG_Z;
extern const Vec3 KM_VEC3_POS_Z;
extern const Vec3 KM_VEC3_POS_Y;
extern const Vec3 KM_VEC3_NEG_Y;
extern const Vec3 KM_VEC3_NEG_X;
extern const Vec3 KM_VEC3_POS_X;
extern const Vec3 KM_VEC3_ZERO;

extern const Vec2 KM_VEC2_POS_Y;
extern const Vec2 KM_VEC2_NEG_Y;
extern const Vec2 KM_VEC2_NEG_X;
extern const Vec2 KM_VEC2_POS_X;
extern const Vec2 KM_VEC2_ZERO;

} // namespace kite
