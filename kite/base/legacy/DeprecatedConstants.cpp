#include "kite/base/legacy/DeprecatedConstants.h"

namespace kite {

// The sources copied here are all constant-initialised, so they hold their
// values before any of these copies is made, whatever the order of units.

const Vec2 KTPointZero(0.0f, 0.0f);
const Size KTSizeZero = Size::ZERO;
// Rect::ZERO is set by its unit's own dynamic initialiser, which may run
// after this one; so its value is spelled out rather than copied.
const Rect KTRectZero(0.0f, 0.0f, 0.0f, 0.0f);

const Color3B ktWHITE = Color3B::WHITE;
const Color3B ktYELLOW = Color3B::YELLOW;
const Color3B ktGREEN = Color3B::GREEN;
const Color3B ktBLUE = Color3B::BLUE;
const Color3B ktRED = Color3B::RED;
const Color3B ktMAGENTA = Color3B::MAGENTA;
const Color3B ktBLACK = Color3B::BLACK;
const Color3B ktORANGE = Color3B::ORANGE;
const Color3B ktGRAY = Color3B::GRAY;

const BlendFunc kKTBlendFuncDisable = BlendFunc::DISABLE;

const Vec3 KM_VEC3_NEG_Z(0.0f, 0.0f, -1.0f);
const Vec3 KM_VEC3_POS_Z(0.0f, 0.0f, 1.0f);
const Vec3 KM_VEC3_POS_Y(0.0f, 1.0f, 0.0f);
const Vec3 KM_VEC3_NEG_Y(0.0f, -1.0f, 0.0f);
const Vec3 KM_VEC3_NEG_X(-1.0f, 0.0f, 0.0f);
const Vec3 KM_VEC3_POS_X(1.0f, 0.0f, 0.0f);
const Vec3 KM_VEC3_ZERO(0.0f, 0.0f, 0.0f);

const Vec2 KM_VEC2_POS_Y(0.0f, 1.0f);
const Vec2 KM_VEC2_NEG_Y(0.0f, -1.0f);
const Vec2 KM_VEC2_NEG_X(-1.0f, 0.0f);
const Vec2 KM_VEC2_POS_X(1.0f, 0.0f);
const Vec2 KM_VEC2_ZERO(0.0f, 0.0f);

} // namespace kite
