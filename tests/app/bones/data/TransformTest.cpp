// A pose's matrix and its re-expression relative to a parent pose.

#include <gtest/gtest.h>

#include "app/bones/data/Transform.h"
#include "tests/app/AppProcess.h"

#include <string>

using bones::Matrix;
using bones::Transform;

namespace {

// Checks the pose arithmetic on its own, then its effect in the running app. The first two tests
// compare toMatrix and transformWith with worked tables. The last one writes a bundle holding
// three armatures whose parent bone has a matrix without an inverse, runs kite-app on it with a
// Lua script that watches the child's position and the bounding box, and reads the verdict from
// the printed lines. The armature helper writes the skeleton XML that the script later addresses
// by armature and slot name.
Transform transformTestPose(float x, float y, float skewX, float skewY, float scaleX, float scaleY)
{
    Transform t;
    t.x = x;
    t.y = y;
    t.skewX = skewX;
    t.skewY = skewY;
    t.scaleX = scaleX;
    t.scaleY = scaleY;
    return t;
}

// An armature of a parent bone (its transform's attributes given) and a
// child bone, each showing a part of the hero's atlas; clips passed in.
std::string transformTestArmature(const std::string& name, const std::string& parent, const std::string& clips = std::string())
{
    const std::string unit = R"(skX="0" skY="0" scX="1" scY="1")";
    // The child bone stands at x = 25 and the parent at x = 5, so a child drawn at the parent's
    // position is a real result and not a coincidence of the data. The slots are named "parent"
    // and "child" because the script fetches them by those names.
    return "<armature name=\"" + name + "\"><bone name=\"parent\"><transform x=\"5\" y=\"7\" " + parent + "/></bone><bone name=\"child\" parent=\"parent\"><transform x=\"25\" y=\"7\" " + unit + "/></bone><skin name=\"\"><slot name=\"parent\" parent=\"parent\" z=\"0\"><display name=\"hero/body\" type=\"image\"><transform x=\"0\" y=\"0\" " + unit + "/></display></slot><slot name=\"child\" parent=\"child\" z=\"1\"><display name=\"hero/arm\" type=\"image\"><transform x=\"0\" y=\"0\" " + unit + "/></display></slot></skin>" + clips + "</armature>";
}

} // namespace

TEST(TransformTest, MakesItsMatrixWithOrWithoutTheScales)
{
    struct Case
    {
        Transform pose;
        bool keepScale;
        float a, b, c, d, tx, ty;
    };
    // The scales multiply whole axes: with a quarter turn, scale 2 goes into b and scale 3,
    // negated, into c. In the last row, c is minus the sine of 0.5 and d its cosine, while a and b
    // keep the unturned x axis.
    const Case cases[] = {
        {Transform(), true, 1, 0, 0, 1, 0, 0},
        {transformTestPose(5, 6, 0, 0, 2, 3), true, 2, 0, 0, 3, 5, 6},
        {transformTestPose(5, 6, 0, 0, 2, 3), false, 1, 0, 0, 1, 5, 6},
        {transformTestPose(0, 0, 1.5707964f, 1.5707964f, 2, 3), true, 0, 2, -3, 0, 0, 0},
        {transformTestPose(0, 0, 0.5f, 0, 1, 1), true, 1, 0, -0.47942555f, 0.87758255f, 0, 0}, // skewX turns the y axis only
    };
    for (const Case& c : cases) {
        Matrix m;
        c.pose.toMatrix(m, c.keepScale);
        EXPECT_NEAR(c.a, m.a, 1e-6f);
        EXPECT_NEAR(c.b, m.b, 1e-6f);
        EXPECT_NEAR(c.c, m.c, 1e-6f);
        EXPECT_NEAR(c.d, m.d, 1e-6f);
        EXPECT_EQ(c.tx, m.tx);
        EXPECT_EQ(c.ty, m.ty);
    }
    // Zeros are expected from a fresh Matrix, so code that needs an identity has to set it.
    Matrix zero;
    EXPECT_EQ(0.f, zero.a + zero.b + zero.c + zero.d + zero.tx + zero.ty);
}

TEST(TransformTest, ReexpressesAPoseRelativeToItsParent)
{
    struct Case
    {
        Transform child;
        Transform parent;
        Transform expected;
    };
    const float quarter = 1.5707964f;
    // The first row has no offset between child and parent, so only the angles change, to 0 minus
    // a quarter turn. The third row's difference of -6 lies outside half a turn and comes back as
    // 0.2832. A default parent, in the last row, leaves the pose as it was.
    const Case cases[] = {
        {transformTestPose(10, 0, 0, 0, 1, 1), transformTestPose(10, 0, quarter, quarter, 1, 1), transformTestPose(0, 0, -quarter, -quarter, 1, 1)},
        {transformTestPose(10, 20, 0, 0, 5, 7), transformTestPose(0, 0, 0, 0, 2, 4), transformTestPose(5, 5, 0, 0, 5, 7)}, // scales stay
        {transformTestPose(0, 0, -3, -3, 1, 1), transformTestPose(0, 0, 3, 3, 1, 1), transformTestPose(0, 0, 0.28318548f, 0.28318548f, 1, 1)},
        {transformTestPose(3, 4, 0.5f, 0.25f, 1, 1), Transform(), transformTestPose(3, 4, 0.5f, 0.25f, 1, 1)},
    };
    for (const Case& c : cases) {
        // transformWith changes the pose in place, so it works on a copy of the constant case.
        Transform t = c.child;
        t.transformWith(c.parent);
        EXPECT_NEAR(c.expected.x, t.x, 1e-5f);
        EXPECT_NEAR(c.expected.y, t.y, 1e-5f);
        EXPECT_NEAR(c.expected.skewX, t.skewX, 1e-6f);
        EXPECT_NEAR(c.expected.skewY, t.skewY, 1e-6f);
        EXPECT_EQ(c.expected.scaleX, t.scaleX);
        EXPECT_EQ(c.expected.scaleY, t.scaleY);
    }
}

// In kite-app: the children of a parent bone whose matrix has no inverse
// (scales read as 0 when absent, skews a quarter turn apart, a scale tweened
// through 0 at a child's frame) are drawn on the parent, never at NaN.
TEST(TransformAppTest, ChildrenOfAFlattenedParentAreDrawnOnIt)
{
    kite::test::TempFolder bundle, documents;
    // Only the hero's atlas is copied; the skeleton is written below, and its displays name parts
    // of that atlas.
    for (const char* file : {"texture.xml", "texture.png"})
        bundle.copy(std::string("res/bones/flat/") + file, std::string(KITE_TEST_DATA_DIR "/app/bones/hero/") + file);
    auto frame = [](int duration, const std::string& attributes) { return "<frame duration=\"" + std::to_string(duration) + "\" tweenEasing=\"0\"><transform " + attributes + "/></frame>"; };
    const std::string unit = R"(skX="0" skY="0" scY="1")";
    // The parent's scX goes from 1 to -1 over two frames, passing 0 after the first: 1 - 2 * 1/2 =
    // 0. The child's first key lasts one frame, so its second key begins exactly where the parent
    // is flat. Changing either duration would lose that meeting point.
    const std::string swing = R"(<animation name="swing" duration="4" loop="0" fadeInTime="0"><timeline name="parent">)" + frame(2, R"(x="5" y="7" scX="1" )" + unit) + frame(2, R"(x="5" y="7" scX="-1" )" + unit) + R"(</timeline><timeline name="child">)" + frame(1, R"(x="25" y="7" scX="1" )" + unit) + frame(3, R"(x="25" y="7" scX="1" )" + unit) + "</timeline></animation>";
    // "unscaled" leaves out both scales. "sheared" has skews of 45 and -45 degrees, which put both
    // axes on one line: the products a*d and b*c are both 0.5, so the determinant is 0. Only
    // "tweened" is given the swing clip.
    bundle.write("res/bones/flat/skeleton.xml", R"(<bones name="flat" frameRate="10">)" + transformTestArmature("unscaled", R"(skX="0" skY="0")") + transformTestArmature("sheared", R"(skX="45" skY="-45" scX="1" scY="1")") + transformTestArmature("tweened", R"(skX="0" skY="0" scX="1" scY="1")", swing) + "</bones>");
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    // The script tests the values on each update and joins the results with "and", so one NaN or
    // infinity in any frame stays recorded until the report at frame 20. NaN is caught by v == v
    // being false.
    bundle.write("src/start/main.lua", R"(
local factory = bones.KiteFactory:getInstance()
factory:loadDataByDir("res/bones/flat", "flat", "flat")
local scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)
local names, nodes, finite = {"unscaled", "sheared", "tweened"}, {}, {}
for i, name in ipairs(names) do
    nodes[i] = factory:buildArmatureNode(name, "flat")
    nodes[i]:setPosition(240, 160)
    scene:addChild(nodes[i])
    nodes[i]:getAnimation():gotoAndPlay("swing", 0)
    finite[i] = true
end
local function isFinite(v) return v == v and v ~= math.huge and v ~= -math.huge end
local frames = 0
scene:scheduleUpdateWithPriorityLua(function()
    frames = frames + 1
    for i, node in ipairs(nodes) do
        local box = node:getBoundingBox()
        local child = node:getKTSlot("child"):getKTDisplay()
        for _, v in ipairs({child:getPositionX(), child:getPositionY(), box.x, box.y, box.width, box.height}) do
            finite[i] = finite[i] and isFinite(v)
        end
    end
    if frames == 20 then
        for i, node in ipairs(nodes) do
            local parent, child = node:getKTSlot("parent"):getKTDisplay(), node:getKTSlot("child"):getKTDisplay()
            local on = parent:getPositionX() == child:getPositionX() and parent:getPositionY() == child:getPositionY()
            release_print(string.format("%s finite %s on the parent %s", names[i], tostring(finite[i]), tostring(on)))
        end
    end
end, 0)
)");
    // The run must last beyond frame 20, when the script prints its report; 22 leaves a small
    // margin.
    kite::test::AppRun run = kite::test::runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "22", "--fixed-dt"});
    // The status is asserted first, so a failed run stops here with its output instead of as
    // missing lines below.
    ASSERT_EQ(0, run.status) << run.out << run.err;
    // The tweened parent is singular at the child's second frame only.
    for (const char* expected : {"unscaled finite true on the parent true", "sheared finite true on the parent true", "tweened finite true"})
        EXPECT_GE(kite::test::lineIndex(run.lines, std::string("[LUA-print] ") + expected), 0) << expected << "\n"
                                                                                               << run.out;
}
