// The concrete transitions stepped frame by frame: every one ends with the
// in scene installed and both scenes at rest, for replace and push; the
// scenes' positions, scales, rotations, visibility and camera transforms at
// chosen times; pixels read back at the start, middle and end of a few; and
// a cross-fade that cannot make its pictures.

#include "kite/2d/transitions/Transition.h"

#include "tests/2d/transitions/TransitionTestSupport.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/math/Mat4.h"
#include "tests/support/DirectorAccess.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

using namespace kite;
using namespace kite::test;

namespace {

using Orientation = TransitionScene::Orientation;
using Factory = std::function<TransitionScene*(float, Scene*)>;

// Steps the concrete transitions through a fixed-step Director and compares scene state and pixels
// with values worked out by hand. The fixture holds two raw scene pointers, a red scene that runs
// and a blue one to change to, and the cases share them. A case makes a transition around the blue
// scene, installs it, advances to a chosen time, checks, and runs on until the blue scene itself
// is running. Between cases a red scene is brought back and a new blue one made. Times are
// multiples of 1/64 second, so frame counts come out exact.
const int kFadeTag = static_cast<int>(0xFADEFADEu);
// An ease-out of rate r maps progress p to p^(1/r), here 0.5^(1/2), about 0.7071. Halfway in time
// a move has thus done about 71% of its way, and the part still to go is 1 - kEaseHalf, about
// 0.2929.
const float kEaseHalf = std::sqrt(0.5f); // EaseOut rate 2 at progress 0.5

struct TransitionNamed
{
    const char* name;
    Factory make;
};

// The later tests pick entries by position, such as [2] for MoveInL, [11] for Fade and [16] for
// ZoomFlipX. A new entry belongs at the end: one put in the middle would shift the indices and
// check other transitions against the wrong numbers.
const TransitionNamed kTransitionAll[] = {
    {"RotoZoom", [](float t, Scene* s) { return TransitionRotoZoom::create(t, s); }},
    {"JumpZoom", [](float t, Scene* s) { return TransitionJumpZoom::create(t, s); }},
    {"MoveInL", [](float t, Scene* s) { return TransitionMoveInL::create(t, s); }},
    {"MoveInR", [](float t, Scene* s) { return TransitionMoveInR::create(t, s); }},
    {"MoveInT", [](float t, Scene* s) { return TransitionMoveInT::create(t, s); }},
    {"MoveInB", [](float t, Scene* s) { return TransitionMoveInB::create(t, s); }},
    {"SlideInL", [](float t, Scene* s) { return TransitionSlideInL::create(t, s); }},
    {"SlideInR", [](float t, Scene* s) { return TransitionSlideInR::create(t, s); }},
    {"SlideInT", [](float t, Scene* s) { return TransitionSlideInT::create(t, s); }},
    {"SlideInB", [](float t, Scene* s) { return TransitionSlideInB::create(t, s); }},
    {"ShrinkGrow", [](float t, Scene* s) { return TransitionShrinkGrow::create(t, s); }},
    {"Fade", [](float t, Scene* s) { return TransitionFade::create(t, s); }},
    {"CrossFade", [](float t, Scene* s) { return TransitionCrossFade::create(t, s); }},
    {"FlipX", [](float t, Scene* s) { return TransitionFlipX::create(t, s); }},
    {"FlipY", [](float t, Scene* s) { return TransitionFlipY::create(t, s); }},
    {"FlipAngular", [](float t, Scene* s) { return TransitionFlipAngular::create(t, s); }},
    {"ZoomFlipX", [](float t, Scene* s) { return TransitionZoomFlipX::create(t, s); }},
    {"ZoomFlipY", [](float t, Scene* s) { return TransitionZoomFlipY::create(t, s); }},
    {"ZoomFlipAngular", [](float t, Scene* s) { return TransitionZoomFlipAngular::create(t, s); }},
};

// Compares without tolerance, so a scene passes when its transform was put back exactly; a scale
// left at 0.9999 by a last action step would fail.
bool isIdentity(const Mat4& m)
{
    for (int i = 0; i < 16; ++i) {
        if (m.m[i] != Mat4::IDENTITY.m[i])
            return false;
    }
    return true;
}

// The look-at transform of a camera whose eye is at the given zenith and
// azimuth (degrees), FLT_EPSILON from the centre, about the anchor.
Mat4 cameraTransform(float zenith, float azimuth, const Vec2& anchor)
{
    // Degrees to radians, by pi/180. For zenith 45 and azimuth 0 the eye lies at FLT_EPSILON times
    // (0.7071, 0, 0.7071): its direction turns the view, while the tiny distance adds no visible
    // shift.
    const float z = zenith * 0.017453292f;
    const float x = azimuth * 0.017453292f;
    const Vec3 eye(FLT_EPSILON * std::sin(z) * std::cos(x), FLT_EPSILON * std::sin(z) * std::sin(x),
                   FLT_EPSILON * std::cos(z));
    Mat4 lookAt;
    // The up vector stays on y, so an eye on the y axis itself (zenith 90 with azimuth 90) would
    // leave the view without a defined right side. The flip cases use 45, -45 and 315 degrees,
    // clear of that.
    Mat4::createLookAt(eye, Vec3(0, 0, 0), Vec3(0, 1, 0), &lookAt);
    Mat4 to;
    Mat4::createTranslation(anchor.x, anchor.y, 0, &to);
    Mat4 from;
    Mat4::createTranslation(-anchor.x, -anchor.y, 0, &from);
    // Read from right to left: the anchor moves to the origin, the view turns there, and the
    // anchor moves back to its place.
    return to * lookAt * from;
}

void expectMatrixNear(const Mat4& expected, const Mat4& actual, float tolerance)
{
    // A mismatch is not fatal, so one wrong matrix lists all its differing elements at once.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.m[i], actual.m[i], tolerance) << "element " << i;
}

void expectColorNear(const std::array<uint8_t, 4>& expected, const std::array<uint8_t, 4>& actual, int tolerance,
                     const char* when)
{
    // Alpha, the fourth channel, is not compared. A tolerance of 0 asks for the exact byte.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance)
            << when << ", channel " << i << ": " << int(actual[0]) << " " << int(actual[1]) << " " << int(actual[2]);
}

constexpr std::array<uint8_t, 4> kTransitionRed {255, 0, 0, 255};
constexpr std::array<uint8_t, 4> kTransitionBlue {0, 0, 255, 255};
constexpr std::array<uint8_t, 4> kTransitionBlack {0, 0, 0, 255};

// Adds the two scenes to the stepped Director. Both pointers are plain, so a scene stays valid
// just as long as something else holds it; a test that reads `out` after it was replaced must
// retain it first.
class TransitionTest : public TransitionFixture
{
protected:
    // A red scene running, a blue one to change to.
    void SetUp() override
    {
        // The view and the clock must be in place before a scene can run, so the base set-up goes
        // first. The blue scene comes last because it is autoreleased and nothing holds it yet: a
        // transition has to take it before the pool is next cleared.
        TransitionFixture::SetUp();
        out = ColorScene::create("A", Color3B::RED);
        start(out);
        in = ColorScene::create("B", Color3B::BLUE);
    }

    // After a case: a red scene running again and a new blue one to change to.
    void again()
    {
        out = ColorScene::create("A", Color3B::RED);
        director->replaceScene(out);
        // The replacement takes effect in this frame. The blue scene is made after it, for the
        // same reason as in SetUp.
        frame();
        in = ColorScene::create("B", Color3B::BLUE);
    }

    Scene* out = nullptr;
    Scene* in = nullptr;
};

// Two rounds over the table, first replacing and then pushing, 38 cases in one Director. A
// transition that leaves something behind can therefore also show up in the case after it.
TEST_F(TransitionTest, EveryTransitionEndsWithTheInSceneAtRest)
{
    for (bool push : {false, true}) {
        for (const TransitionNamed& named : kTransitionAll) {
            SCOPED_TRACE(std::string(named.name) + (push ? " pushed" : " replaced"));
            // After a replace nothing else need hold the red scene once the transition ends, yet
            // its visibility and transform are read below, so the test keeps its own reference.
            out->retain();
            TransitionScene* transition = named.make(0.5f, in);
            ASSERT_NE(nullptr, transition);
            install(transition, push);
            EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
            // Half a second is 32 frames, and an action's first step counts 0, so the effect needs
            // 33 frames after install. The limit of 36 leaves three for the hand-over. An earlier
            // end, or -1 for none, fails the next check.
            const int frames = framesUntilRunning(in, 32 + 4);
            EXPECT_GT(frames, 32);
            EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
            // The out scene is checked too, since effects move, scale, turn or hide it and a
            // pushed-over scene comes back on screen later.
            for (Scene* scene : {in, out}) {
                EXPECT_TRUE(scene->isVisible());
                EXPECT_TRUE(isIdentity(scene->getNodeToParentTransform()));
            }
            EXPECT_TRUE(in->isRunning());
            EXPECT_FALSE(out->isRunning());
            expectColorNear(kTransitionBlue, pixel(128, 128), 0, "end");

            // Back to a red scene for the next case.
            out->release();
            // A push leaves the red scene beneath on the stack, so popping brings back the same
            // object and `out` stays valid. After a replace a new red scene is needed, as the
            // reference to the old one has just been given up.
            if (push) {
                director->popScene();
            } else {
                out = ColorScene::create("A", Color3B::RED);
                director->replaceScene(out);
            }
            frame();
            // Fatal, because the next case starts from this scene.
            ASSERT_EQ(out, director->getRunningScene());
            in = ColorScene::create("B", Color3B::BLUE);
        }
    }
}

TEST_F(TransitionTest, ScenesMoveAsTheEffectSays)
{
    const float w = kSize;
    // Slides travel half a unit less than the window width. Halfway, SlideInL has the in scene at
    // -255.5 * 0.2929 = -74.83 and the out scene at 255.5 * 0.7071 = 180.67. That is 255.5 apart,
    // so the 256-wide scenes overlap by half a unit.
    const float slide = kSize - 0.5f;
    struct Case
    {
        const char* name;
        Factory make;
        float at; // seconds into a 1-second effect
        // Gets the transition as well, because the fade cases look up its layer by tag. The checks
        // capture w and slide by reference, so the table must not outlive this function.
        std::function<void(TransitionScene*, Scene* in, Scene* out)> check;
    };
    const Case cases[] = {
        {"MoveInL", kTransitionAll[2].make, 0.5f,
         [&](TransitionScene*, Scene* i, Scene* o) {
             // -256 * 0.2929 is about -74.98: the in scene starts a full window to the left and
             // has about 75 units to go, while the out scene does not move.
             EXPECT_NEAR(-w * (1 - kEaseHalf), i->getPositionX(), 0.01f);
             EXPECT_EQ(Vec2::ZERO, o->getPosition());
         }},
        {"MoveInR", kTransitionAll[3].make, 0.5f,
         [&](TransitionScene*, Scene* i, Scene*) { EXPECT_NEAR(w * (1 - kEaseHalf), i->getPositionX(), 0.01f); }},
        {"MoveInT", kTransitionAll[4].make, 0.5f,
         [&](TransitionScene*, Scene* i, Scene*) { EXPECT_NEAR(w * (1 - kEaseHalf), i->getPositionY(), 0.01f); }},
        {"MoveInB", kTransitionAll[5].make, 0.5f,
         [&](TransitionScene*, Scene* i, Scene*) { EXPECT_NEAR(-w * (1 - kEaseHalf), i->getPositionY(), 0.01f); }},
        {"SlideInL", kTransitionAll[6].make, 0.5f,
         [&](TransitionScene*, Scene* i, Scene* o) {
             EXPECT_NEAR(-slide * (1 - kEaseHalf), i->getPositionX(), 0.01f);
             EXPECT_NEAR(slide * kEaseHalf, o->getPositionX(), 0.01f);
         }},
        {"SlideInR", kTransitionAll[7].make, 0.5f,
         [&](TransitionScene*, Scene* i, Scene* o) {
             EXPECT_NEAR(slide * (1 - kEaseHalf), i->getPositionX(), 0.01f);
             EXPECT_NEAR(-slide * kEaseHalf, o->getPositionX(), 0.01f);
         }},
        {"SlideInT", kTransitionAll[8].make, 0.5f,
         [&](TransitionScene*, Scene* i, Scene* o) {
             EXPECT_NEAR(slide * (1 - kEaseHalf), i->getPositionY(), 0.01f);
             EXPECT_NEAR(-slide * kEaseHalf, o->getPositionY(), 0.01f);
         }},
        {"SlideInB", kTransitionAll[9].make, 0.5f,
         [&](TransitionScene*, Scene* i, Scene* o) {
             EXPECT_NEAR(-slide * (1 - kEaseHalf), i->getPositionY(), 0.01f);
             EXPECT_NEAR(slide * kEaseHalf, o->getPositionY(), 0.01f);
         }},
        {"RotoZoom first half", kTransitionAll[0].make, 0.25f,
         [&](TransitionScene*, Scene* i, Scene* o) {
             // The out scene shrinks from 1 to 0.001 in the first half, so at a quarter it is at
             // (1 + 0.001) / 2 = 0.5005 with one of its two turns done. The in scene waits at
             // 0.001, unturned.
             EXPECT_NEAR(0.5005f, o->getScaleX(), 1e-4f);
             EXPECT_NEAR(360, o->getRotation(), 1e-3f);
             EXPECT_NEAR(0.001f, i->getScaleX(), 1e-6f);
             EXPECT_EQ(0, i->getRotation());
         }},
        {"RotoZoom second half", kTransitionAll[0].make, 0.75f,
         [&](TransitionScene*, Scene* i, Scene* o) {
             // The roles are swapped: the out scene rests at the end of its two turns, and the in
             // scene has grown to 0.5005 while turning the other way.
             EXPECT_NEAR(0.001f, o->getScaleX(), 1e-6f);
             EXPECT_NEAR(720, o->getRotation(), 1e-3f);
             EXPECT_NEAR(0.5005f, i->getScaleX(), 1e-3f);
             EXPECT_NEAR(-360, i->getRotation(), 1e-3f);
         }},
        {"JumpZoom", kTransitionAll[1].make, 0.25f,
         [&](TransitionScene*, Scene* i, Scene* o) {
             // At a quarter the shrink to half size is done and the jump has not begun; the in
             // scene waits one window to the right.
             EXPECT_FLOAT_EQ(0.5f, o->getScaleX());
             EXPECT_EQ(Vec2::ZERO, o->getPosition());
             EXPECT_FLOAT_EQ(0.5f, i->getScaleX());
             EXPECT_EQ(Vec2(w, 0), i->getPosition());
         }},
        {"JumpZoom jumped", kTransitionAll[1].make, 0.75f,
         [&](TransitionScene*, Scene* i, Scene* o) {
             // Both scenes have now jumped one window to the left. The scale is still 0.5, so
             // growing back falls in the last quarter.
             EXPECT_NEAR(-w, o->getPositionX(), 1e-3f);
             EXPECT_NEAR(0, i->getPositionX(), 1e-3f);
             EXPECT_NEAR(0, i->getPositionY(), 1e-3f);
             EXPECT_FLOAT_EQ(0.5f, i->getScaleX());
         }},
        {"ShrinkGrow", kTransitionAll[10].make, 0.5f,
         [&](TransitionScene*, Scene* i, Scene* o) {
             // 1 - 0.99 * 0.7071 = 0.29996 for the out scene and 0.001 + 0.999 * 0.7071 = 0.7074
             // for the in scene. The anchors, at one and two thirds of the width, make them scale
             // about different points.
             EXPECT_NEAR(1 + (0.01f - 1) * kEaseHalf, o->getScaleX(), 1e-4f);
             EXPECT_NEAR(0.001f + (1 - 0.001f) * kEaseHalf, i->getScaleX(), 1e-4f);
             EXPECT_EQ(Vec2(1 / 3.0f, 0.5f), o->getAnchorPoint());
             EXPECT_EQ(Vec2(2 / 3.0f, 0.5f), i->getAnchorPoint());
             EXPECT_EQ(Vec2::ZERO, o->getPosition());
         }},
        {"Fade first half", kTransitionAll[11].make, 0.25f,
         [&](TransitionScene* t, Scene* i, Scene* o) {
             Node* layer = t->getChildByTag(kFadeTag);
             // A failure here leaves just the lambda, which avoids the null access below; the test
             // still runs the transition to its end.
             ASSERT_NE(nullptr, layer);
             EXPECT_NEAR(127, layer->getOpacity(), 1);
             EXPECT_FALSE(i->isVisible());
             EXPECT_TRUE(o->isVisible());
         }},
        {"Fade second half", kTransitionAll[11].make, 0.5f + 1 / 64.0f,
         [&](TransitionScene* t, Scene* i, Scene* o) {
             // One frame past the switch at 0.5: 1/64 second is 1/32 of the second half, so the
             // opacity is 255 * 31/32, about 247, and the visibility has already swapped.
             EXPECT_NEAR(255 * (1 - 1 / 32.0f), t->getChildByTag(kFadeTag)->getOpacity(), 1);
             EXPECT_TRUE(i->isVisible());
             EXPECT_FALSE(o->isVisible());
         }},
        {"ZoomFlipX first half", kTransitionAll[16].make, 0.25f,
         [&](TransitionScene*, Scene* i, Scene* o) {
             // From 1 to 0.5 over the first half gives 0.75 at its midpoint. The in scene waits
             // hidden at 0.5 and grows back the same way in the second half.
             EXPECT_FLOAT_EQ(0.75f, o->getScaleX());
             EXPECT_FLOAT_EQ(0.5f, i->getScaleX());
             EXPECT_FALSE(i->isVisible());
         }},
        {"ZoomFlipX second half", kTransitionAll[16].make, 0.75f,
         [&](TransitionScene*, Scene* i, Scene* o) {
             EXPECT_FLOAT_EQ(0.75f, i->getScaleX());
             EXPECT_TRUE(i->isVisible());
             EXPECT_FALSE(o->isVisible());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransitionScene* transition = c.make(1.0f, in);
        install(transition);
        // One frame is added for the first step that counts 0: 0.25 becomes 1 + 16 = 17 frames.
        advanceTo(c.at);
        c.check(transition, in, out);
        // Run to the end first, so that again() replaces a plain scene and not a transition
        // halfway through.
        ASSERT_GT(framesUntilRunning(in, 70), 0);
        again();
    }
}

TEST_F(TransitionTest, FlipsTurnTheScenesWithTheOrbitCamera)
{
    // Each case: the transition and, at a quarter (the out camera halfway)
    // and three quarters (the in camera halfway), the zenith and azimuth of
    // the camera looking at the scene then shown.
    const struct
    {
        const char* name;
        Factory make;
        // 315 is the same direction as -45. An orientation value outside the known ones, 7, is
        // expected to turn like LEFT_OVER.
        float outZenith, outAzimuth, inZenith, inAzimuth;
    } cases[] = {
        {"FlipX", kTransitionAll[13].make, 45, 0, 315, 0},
        {"FlipX left over", [](float t, Scene* s) { return TransitionFlipX::create(t, s, Orientation::LEFT_OVER); },
         -45, 0, 45, 0},
        {"FlipX other value",
         [](float t, Scene* s) { return TransitionFlipX::create(t, s, static_cast<Orientation>(7)); }, -45, 0, 45, 0},
        {"FlipY", kTransitionAll[14].make, 45, 90, 315, 90},
        {"FlipY down over", [](float t, Scene* s) { return TransitionFlipY::create(t, s, Orientation::DOWN_OVER); },
         -45, 90, 45, 90},
        {"FlipAngular", kTransitionAll[15].make, 45, 45, 315, -45},
        {"FlipAngular left over",
         [](float t, Scene* s) { return TransitionFlipAngular::create(t, s, Orientation::LEFT_OVER); }, -45, 45, 45,
         -45},
    };
    const Vec2 centre(kSize / 2, kSize / 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.make(1.0f, in));
        advanceTo(0.25f);
        EXPECT_FALSE(in->isVisible());
        expectMatrixNear(cameraTransform(c.outZenith, c.outAzimuth, centre), out->getNodeToParentTransform(), 1e-3f);
        // The time counts from install, not from the last call: 17 frames have run, so 32 more
        // follow to make 49.
        advanceTo(0.75f);
        EXPECT_TRUE(in->isVisible());
        EXPECT_FALSE(out->isVisible());
        expectMatrixNear(cameraTransform(c.inZenith, c.inAzimuth, centre), in->getNodeToParentTransform(), 1e-3f);
        ASSERT_GT(framesUntilRunning(in, 40), 0);
        EXPECT_TRUE(isIdentity(in->getNodeToParentTransform()));
        again();
    }
}

TEST_F(TransitionTest, PixelsAtTheStartMiddleAndEnd)
{
    // Each case: the transition over one second and the centre pixel right
    // after the start, halfway and after the end.
    const struct
    {
        const char* name;
        Factory make;
        std::array<uint8_t, 4> atStart, halfway;
        int tolerance;
    } cases[] = {
        {"CrossFade", kTransitionAll[12].make, kTransitionRed, {128, 0, 128, 255}, 3},
        {"Fade", kTransitionAll[11].make, kTransitionRed, kTransitionBlack, 4},
        {"FlipX", kTransitionAll[13].make, kTransitionRed, kTransitionRed, 0}, // edge-on: nothing covers the centre line but itself
        {"MoveInL", kTransitionAll[2].make, kTransitionRed, kTransitionBlue, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.make(1.0f, in));
        // The frame run by install has drawn the transition but not yet advanced its effect, so
        // the out scene still fills the view.
        expectColorNear(c.atStart, pixel(128, 128), c.tolerance, "start");
        advanceTo(0.5f);
        if (std::string(c.name) != "FlipX")
            expectColorNear(c.halfway, pixel(128, 128), c.tolerance, "halfway");
        ASSERT_GT(framesUntilRunning(in, 40), 0);
        expectColorNear(kTransitionBlue, pixel(128, 128), 0, "end");
        again();
    }

    // Moving in from the left at half time: the in scene covers the left
    // part, the still out scene shows on the right.
    install(TransitionMoveInL::create(1.0f, in));
    // The in scene is at about -74.98 and 256 wide, so its right edge is near x = 181. Pixel 10
    // lies inside it and pixel 250 beyond it. The centre, 128, is inside too, hence blue for
    // MoveInL in the table above.
    advanceTo(0.5f);
    expectColorNear(kTransitionBlue, pixel(10, 128), 0, "left");
    expectColorNear(kTransitionRed, pixel(250, 128), 0, "right");
    ASSERT_GT(framesUntilRunning(in, 40), 0);
}

TEST_F(TransitionTest, CrossFadeWithoutPicturesStillEnds)
{
    // A window too small for a render texture: no pictures, the out scene
    // stays for the duration, then the in scene is installed.
    DirectorAccess::setWinSize(Size(0.5f, 0.5f));
    TransitionScene* transition = TransitionCrossFade::create(0.25f, in);
    install(transition);
    EXPECT_EQ(nullptr, transition->getChildByTag(kFadeTag));
    EXPECT_FALSE(in->isVisible());
    // 1 + 8 = 9 of the effect's 17 frames, so the limit of 16 below is ample for the rest.
    advanceTo(0.125f);
    EXPECT_EQ(transition, director->getRunningScene());
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    EXPECT_GT(framesUntilRunning(in, 16), 0);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    EXPECT_TRUE(in->isVisible());
    // The view is still 256 units wide, so the Director's size is put back to match before the
    // fixture takes it down.
    DirectorAccess::setWinSize(Size(kSize, kSize));
}

} // namespace
