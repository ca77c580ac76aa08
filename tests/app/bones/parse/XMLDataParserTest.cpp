// The skeleton and texture-atlas reader: a small character read whole into
// records, the unit conversions and attribute ways, the documents it refuses,
// and in kite-app the documents with odd values that load and play all the
// same, each odd value logged with its file.

#include <gtest/gtest.h>

#include "app/bones/data/AnimationData.h"
#include "app/bones/data/AreaData.h"
#include "app/bones/data/ArmatureData.h"
#include "app/bones/data/BoneData.h"
#include "app/bones/data/BonesData.h"
#include "app/bones/data/DisplayData.h"
#include "app/bones/data/SkinData.h"
#include "app/bones/data/SlotData.h"
#include "app/bones/data/TextData.h"
#include "app/bones/data/TextureAtlasData.h"
#include "app/bones/data/TextureData.h"
#include "app/bones/data/TransformFrame.h"
#include "app/bones/data/TransformTimeline.h"
#include "app/bones/parse/XMLDataParser.h"
#include "tests/app/AppProcess.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace bones {

namespace {

// Compact text of the records, numbers to four decimals, so a whole
// document compares as one string.
std::string parserDumpNumber(float value)
{
    // Four decimals hide the rounding noise of the degree and matrix arithmetic: a quarter turn of
    // 1.5707963 always reads 1.5708, so expected text can be written by hand.
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string out = text;
    // The decimal point ends this loop, so only zeros after it are dropped: 100 becomes
    // "100.0000", then "100.", and the next step takes the point off. The zeros of the whole part
    // stay.
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.')
        out.pop_back();
    // A tiny negative remainder such as -0.00001 prints as "-0.0000" and is cut down to "-0".
    // Folding it into "0" keeps the sign of a zero from failing a comparison.
    return out == "-0" ? "0" : out;
}

// The order is x, y, skewX, skewY, scaleX, scaleY, with the skews in radians as the records hold
// them. The frames' poses relative to their bone print scales of 0 where nothing changes, because
// they are differences.
std::string parserDump(const Transform& t)
{
    return "(" + parserDumpNumber(t.x) + " " + parserDumpNumber(t.y) + " " + parserDumpNumber(t.skewX) + " " + parserDumpNumber(t.skewY) + " " + parserDumpNumber(t.scaleX) + " " + parserDumpNumber(t.scaleY) + ")";
}

// Pivots, origin pivots and scale offsets all print through this overload, x first.
std::string parserDump(const Point& p)
{
    return "(" + parserDumpNumber(p.x) + " " + parserDumpNumber(p.y) + ")";
}

// Shared by the armature's own areas and those of each bone. The caller's indent shows the owner
// in the text: one space under an armature, two under a bone.
void parserDumpAreas(std::ostringstream& out, const std::vector<IAreaData*>& areas, const char* indent)
{
    for (const IAreaData* area : areas) {
        // Both kinds carry the same fields.
        const auto* rectangle = static_cast<const RectangleData*>(area);
        // Any kind other than RECTANGLE_AREA prints as an ellipse, so a further kind of area would
        // need a branch of its own here.
        out << indent << (area->areaType == RECTANGLE_AREA ? "rectangle " : "ellipse ") << area->name << " " << parserDumpNumber(rectangle->width) << "x" << parserDumpNumber(rectangle->height)
            << " " << parserDump(rectangle->transform) << " pivot" << parserDump(rectangle->pivot) << "\n";
    }
}

// Walks the records depth first and indents one more space per level, in the order the lists hold
// them. The comparison therefore checks order as well as values: a bone or slot in another place
// changes the text. A field added to the records is not tested until it is printed here.
std::string parserDump(const BonesData& data)
{
    std::ostringstream out;
    out << "bones " << data.name << "\n";
    for (const ArmatureData* armature : data.armatureDataList) {
        out << "armature " << armature->name << "\n";
        parserDumpAreas(out, armature->areaDataList, " ");
        for (const BoneData* bone : armature->boneDataList) {
            // The two inherit flags print side by side as 0 or 1, rotation first: "01" is a bone
            // that ignores its parent's rotation but takes its scale.
            out << " bone " << bone->name << " parent=" << bone->parent << " length=" << parserDumpNumber(bone->length) << " inherit=" << bone->inheritRotation << bone->inheritScale
                << " global" << parserDump(bone->global) << " transform" << parserDump(bone->transform) << "\n";
            parserDumpAreas(out, bone->areaDataList, "  ");
        }
        for (const SkinData* skin : armature->skinDataList) {
            out << " skin '" << skin->name << "'\n";
            for (const SlotData* slot : skin->slotDataList) {
                // The blend mode prints as the number of its enumerator, so renumbering the
                // enumeration changes the expected text even when the reader is unchanged.
                out << "  slot " << slot->name << " parent=" << slot->parent << " z=" << parserDumpNumber(slot->zOrder) << " blend=" << slot->blendMode << "\n";
                for (const DisplayData* display : slot->displayDataList) {
                    out << "   display " << display->name << " type=" << display->type << " " << parserDump(display->transform) << " pivot" << parserDump(display->pivot);
                    // The four edges print only when the flag is set, so a display without a grid
                    // shows no "grid=" at all, which differs from a grid of zeros.
                    if (display->scalingGrid)
                        out << " grid=" << display->scalingGridLeft << "," << display->scalingGridRight << "," << display->scalingGridTop << "," << display->scalingGridBottom;
                    out << "\n";
                    // Only displays with text data get this extra line. The casts to int make the
                    // size and the colour channels print as numbers even where the field is a
                    // character type. Bold and italic share one pair of digits, as do the two
                    // alignments: "align=12" is 1 across and 2 down, not twelve.
                    if (const TextData* text = display->textData)
                        out << "    text '" << text->text << "' face=" << text->face << " bold=" << text->bold << text->italic << " size=" << int(text->size) << " " << text->width << "x" << text->height
                            << " argb=" << int(text->alpha) << "," << int(text->red) << "," << int(text->green) << "," << int(text->blue) << " align=" << text->alignH << text->alignV << "\n";
                }
            }
        }
        for (const AnimationData* animation : armature->animationDataList) {
            // Durations are in milliseconds here, while the rate is still in frames per second as
            // the document gives it.
            out << " animation " << animation->name << " duration=" << animation->duration << " rate=" << animation->frameRate << " plays=" << animation->playTimes
                << " fade=" << parserDumpNumber(animation->fadeTime) << " scale=" << parserDumpNumber(animation->scale) << " ease=" << parserDumpNumber(animation->tweenEasing)
                << " autoTween=" << animation->autoTween << " hidden=";
            // Each name is closed by a semicolon, so an empty list prints nothing after "hidden="
            // and two names cannot run together.
            for (const std::string& name : animation->hideTimelineNameList)
                out << name << ";";
            out << "\n";
            // The clip's own frames are plain ones and show position+duration in milliseconds, so
            // gaps or overlaps can be seen: 0+417 is followed by a frame at 417.
            for (const Frame* frame : animation->frameList)
                out << "  frame " << frame->position << "+" << frame->duration << " action=" << frame->action << " event=" << frame->event << " sound=" << frame->sound << "\n";
            for (const TransformTimeline* timeline : animation->timelineList) {
                out << "  timeline " << timeline->name << " duration=" << timeline->duration << " scale=" << parserDumpNumber(timeline->scale) << " offset=" << parserDumpNumber(timeline->offset)
                    << " transformed=" << timeline->transformed << " origin" << parserDump(timeline->originTransform) << parserDump(timeline->originPivot) << "\n";
                for (const Frame* plain : timeline->frameList) {
                    // The list is typed by the base class, but a timeline's frames are
                    // TransformFrame objects, which is what makes this unchecked cast valid. The
                    // clip's own frameList above must not be cast this way.
                    const auto* frame = static_cast<const TransformFrame*>(plain);
                    out << "   frame " << frame->position << "+" << frame->duration << " visible=" << frame->visible << " ease=" << parserDumpNumber(frame->tweenEasing)
                        << " rotate=" << frame->tweenRotate << " tweenScale=" << frame->tweenScale << " display=" << frame->displayIndex << " z=" << parserDumpNumber(frame->zOrder)
                        << " global" << parserDump(frame->global) << " transform" << parserDump(frame->transform) << " pivot" << parserDump(frame->pivot)
                        << " scaleOffset" << parserDump(frame->scaleOffset);
                    // A frame without a colour change has a null pointer and prints no "color=".
                    // Otherwise the four multipliers come first and the four offsets after the
                    // plus sign, both in the order alpha, red, green, blue.
                    if (const ColorTransform* c = frame->color)
                        out << " color=" << parserDumpNumber(c->alphaMultiplier) << "," << parserDumpNumber(c->redMultiplier) << "," << parserDumpNumber(c->greenMultiplier) << ","
                            << parserDumpNumber(c->blueMultiplier) << "+" << c->alphaOffset << "," << c->redOffset << "," << c->greenOffset << "," << c->blueOffset;
                    out << "\n";
                }
            }
        }
    }
    return out.str();
}

// Works like the dump of the skeleton: one line for each texture in list order, the region in
// points after division by the scale.
std::string parserDump(const TextureAtlasData& atlas)
{
    std::ostringstream out;
    out << "atlas " << atlas.name << " image=" << atlas.imagePath << "\n";
    for (const TextureData* texture : atlas.textureDataList) {
        out << " texture " << texture->name << " rotated=" << texture->rotated << " region(" << parserDumpNumber(texture->region.x) << " " << parserDumpNumber(texture->region.y) << " "
            << parserDumpNumber(texture->region.width) << " " << parserDumpNumber(texture->region.height) << ")";
        // The frame is optional and null when the atlas gives none, so it prints only when
        // present.
        if (const Rectangle* frame = texture->frame)
            out << " frame(" << parserDumpNumber(frame->x) << " " << parserDumpNumber(frame->y) << " " << parserDumpNumber(frame->width) << " " << parserDumpNumber(frame->height) << ")";
        out << "\n";
    }
    return out.str();
}

// Parses with a parser of its own and hands the records to the caller, who owns them and may use
// them after the parser is gone. A refused document gives a null pointer.
std::unique_ptr<BonesData> parseSkeletonText(const std::string& xml, float scale, std::string* error = nullptr)
{
    XMLDataParser parser;
    std::unique_ptr<BonesData> data(parser.parseBonesDocument(xml.data(), xml.size(), scale));
    // The text is copied out before the parser is destroyed, and on success too, so it replaces
    // whatever an earlier call left in the caller's string.
    if (error)
        *error = parser.getError();
    return data;
}

// A pilot of four bones, written at twice the point size: the arm is listed
// before the body it hangs on, the body is turned a quarter, the tail has no
// timeline.
const char* const kPilotSkeleton = R"(<?xml version="1.0" encoding="UTF-8"?>
<bones name="pilot" version="2.3" frameRate="24">
 <armature name="pilot">
  <rectangle name="hitbox" width="40" height="80"><transform x="10" y="20" skX="0" skY="0" scX="1" scY="1" pX="4" pY="6"/></rectangle>
  <bone name="arm" parent="body" length="30"><transform x="140" y="200" skX="0" skY="0" scX="1" scY="1"/></bone>
  <bone name="body" length="50" inheritRotation="false" inheritScale="1"><transform x="100" y="200" skX="90" skY="90" scX="1" scY="1"/>
   <ellipse name="head" width="12" height="14"><transform x="2" y="4" skX="0" skY="0" scX="1" scY="1"/></ellipse>
  </bone>
  <bone name="tail" parent="body"><transform x="100" y="240" skX="90" skY="90" scX="1" scY="1"/></bone>
  <skin name="">
   <slot name="body" parent="body" z="0" blendMode="multiply">
    <display name="pilot/body" type="image"><transform x="2" y="4" skX="0" skY="0" scX="1" scY="1" pX="20" pY="40"/></display>
   </slot>
   <slot name="arm" parent="arm" z="1">
    <display name="pilot/arm"><scalingGrid left="1" right="2" top="3" bottom="4"/><transform x="0" y="0" skX="-90" skY="-90" scX="2" scY="0.5"/></display>
    <display name="caption" type="text"><text bold="true" italic="0" size="300" width="70000" height="20" face="Sans" text="Hi &amp; bye" alignH="center" alignV="right"><color a="255" r="1" g="2" b="3"/></text></display>
   </slot>
  </skin>
  <animation name="wave" duration="40" loop="0" fadeInTime="0.3" autoTween="undefined">
   <frame duration="10" event="start" action="wave"/>
   <frame duration="20" sound="whoosh"/>
   <timeline name="body" scale="1" offset="0.5">
    <frame duration="20"><transform x="100" y="200" skX="90" skY="90" scX="1" scY="1"/></frame>
    <frame duration="20" tweenEasing="NaN"><transform x="120" y="200" skX="90" skY="90" scX="1" scY="1"/></frame>
   </timeline>
   <timeline name="arm">
    <frame duration="20" z="3" tweenRotate="0"><transform x="140" y="200" skX="0" skY="0" scX="1" scY="1" pX="2" pY="2"/></frame>
    <frame duration="20" z="" hide="1" tweenEasing="0.5" tweenScale="false" displayIndex="-1" scXOffset="0.25">
     <transform x="160" y="208" skX="45" skY="45" scX="1" scY="1" pX="6" pY="2"/><colorTransform aM="50" rO="-10"/>
    </frame>
   </timeline>
  </animation>
 </armature>
</bones>
)";

} // namespace

// Compares the whole record tree in one string, so the effects of the passes after reading show
// together: the body comes before the arm although the document lists it after, poses are relative
// to the parent, and the tail, which has no timeline, is named as hidden.
TEST(XMLDataParserTest, ReadsASmallCharacterIntoPostProcessedRecords)
{
    std::string error;
    // The scale of 2 halves positions and pivots but not sizes and lengths: the hitbox at 10, 20
    // with pivot 4, 6 reads 5, 10 and 2, 3, yet stays 40x80, and the arm stays 30 long. The text's
    // size of 300 and width of 70000 do not fit their fields and wrap to 44 (300 - 256) and 4464
    // (70000 - 65536).
    const std::unique_ptr<BonesData> data = parseSkeletonText(kPilotSkeleton, 2.f, &error);
    // Must be fatal, since the dump below dereferences the pointer.
    ASSERT_TRUE(data) << error;
    // An accepted document leaves the error empty, so a caller may also test the text. In the dump
    // below, the last frame takes up the rounding: 833 + 834 makes 1667, and the clip's second
    // frame is stretched from 833 to 1250 to reach the same end. The arm's first pivot of 1, 1
    // becomes the timeline's origin, leaving 0, 0 and 2, 0 on its frames.
    EXPECT_EQ("", error);
    // Worked out by hand: the arm's 20 points to the right of a body turned
    // a quarter is 20 points up its y axis; at frame 2 the body moved 10 and
    // the arm 4 further along the body's x axis, turned 45 degrees. The
    // slot's z of 1 comes off the arm's frames; 40 frames at 24 a second
    // are 1667 ms, 10 frames 417 ms, 20 frames 833 ms.
    EXPECT_EQ(R"(bones pilot
armature pilot
 rectangle hitbox 40x80 (5 10 0 0 1 1) pivot(2 3)
 bone body parent= length=50 inherit=01 global(50 100 1.5708 1.5708 1 1) transform(50 100 1.5708 1.5708 1 1)
  ellipse head 12x14 (1 2 0 0 1 1) pivot(0 0)
 bone arm parent=body length=30 inherit=10 global(70 100 0 0 1 1) transform(0 -20 -1.5708 -1.5708 1 1)
 bone tail parent=body length=0 inherit=10 global(50 120 1.5708 1.5708 1 1) transform(20 0 0 0 1 1)
 skin ''
  slot body parent=body z=0 blend=9
   display pilot/body type=0 (1 2 0 0 1 1) pivot(10 20)
  slot arm parent=arm z=1 blend=10
   display pilot/arm type=0 (0 0 -1.5708 -1.5708 2 0.5) pivot(0 0) grid=1,2,3,4
   display caption type=3 (0 0 0 0 1 1) pivot(0 0)
    text 'Hi & bye' face=Sans bold=10 size=44 4464x20 argb=255,1,2,3 align=12
 animation wave duration=1667 rate=24 plays=0 fade=0.3 scale=1 ease=30 autoTween=0 hidden=tail;
  frame 0+417 action=wave event=start sound=
  frame 417+1250 action= event= sound=whoosh
  timeline body duration=1667 scale=1 offset=0.5 transformed=1 origin(0 0 0 0 0 0)(0 0)
   frame 0+833 visible=1 ease=10 rotate=0 tweenScale=1 display=0 z=0 global(50 100 1.5708 1.5708 1 1) transform(0 0 0 0 0 0) pivot(0 0) scaleOffset(0 0)
   frame 833+834 visible=1 ease=20 rotate=0 tweenScale=1 display=0 z=0 global(60 100 1.5708 1.5708 1 1) transform(10 0 0 0 0 0) pivot(0 0) scaleOffset(0 0)
  timeline arm duration=1667 scale=1 offset=0 transformed=1 origin(0 0 0 0 0 0)(1 1)
   frame 0+833 visible=1 ease=10 rotate=0 tweenScale=1 display=0 z=2 global(70 100 0 0 1 1) transform(0 0 0 0 0 0) pivot(0 0) scaleOffset(0 0)
   frame 833+834 visible=0 ease=0.5 rotate=0 tweenScale=0 display=-1 z=-1 global(80 104 0.7854 0.7854 1 1) transform(4 0 0.7854 0.7854 0 0) pivot(2 0) scaleOffset(0.25 0) color=0.5,0,0,0+0,-10,0,0
)",
              parserDump(*data));
}

// Unlike the sizes of a skeleton's areas, the sizes in an atlas are divided by the scale along
// with the positions: 64 by 128 at scale 2 is 32 by 64. The arm gives a frame width but no frame
// height and gets no frame, and the hat's rotated="2" counts as true, like any number but 0.
TEST(XMLDataParserTest, ReadsATextureAtlasInPoints)
{
    const std::string xml = R"(<TextureAtlas name="pilot" imagePath="pilot.png">
 <SubTexture name="pilot/body" x="0" y="0" width="64" height="128" rotated="true" frameX="-2" frameY="-4" frameWidth="70" frameHeight="136"/>
 <SubTexture name="pilot/arm" x="64" y="0" width="32" height="16" rotated="0" frameWidth="40"/>
 <SubTexture name="pilot/hat" x="96" y="0" width="8" height="8" rotated="2"/>
</TextureAtlas>)";
    XMLDataParser parser;
    const std::unique_ptr<TextureAtlasData> atlas(parser.parseTextureAtlasDocument(xml.data(), xml.size(), 2.f));
    ASSERT_TRUE(atlas) << parser.getError();
    EXPECT_EQ(R"(atlas pilot image=pilot.png
 texture pilot/body rotated=1 region(0 0 32 64) frame(-1 -2 35 68)
 texture pilot/arm rotated=0 region(32 0 16 8)
 texture pilot/hat rotated=1 region(48 0 4 4)
)",
              parserDump(*atlas));
}

// Builds one small document per row, reads it at scale 2 and checks a single number from the
// records, so a failure points at one attribute.
TEST(XMLDataParserTest, ConvertsUnitsAndReadsEachAttributeWay)
{
    // One animation of one timeline frame on a root bone at the origin, so
    // the frame's own attributes come through the passes unchanged.
    struct Case
    {
        // These four strings are pasted into the opening tags as they are. An empty string leaves
        // the attribute out, which is not the same as writing it blank: an absent tweenEasing on a
        // frame reads 10, a blank one 20.
        const char* rootAttributes;
        const char* animationAttributes;
        const char* frameAttributes;
        const char* transformAttributes;
        // Picks the number to check. It gets both the clip and its first frame, so one table
        // serves attributes of either; integers and flags are turned into floats for the shared
        // comparison.
        std::function<float(const AnimationData&, const TransformFrame&)> field;
        float expected;
    };
    const auto duration = [](const AnimationData& a, const TransformFrame&) { return float(a.duration); };
    const auto frameDuration = [](const AnimationData&, const TransformFrame& f) { return float(f.duration); };
    const auto visible = [](const AnimationData&, const TransformFrame& f) { return float(f.visible); };
    const auto frameEasing = [](const AnimationData&, const TransformFrame& f) { return f.tweenEasing; };
    const auto clipEasing = [](const AnimationData& a, const TransformFrame&) { return a.tweenEasing; };
    const auto autoTween = [](const AnimationData& a, const TransformFrame&) { return float(a.autoTween); };
    const auto plays = [](const AnimationData& a, const TransformFrame&) { return float(a.playTimes); };
    const auto globalX = [](const AnimationData&, const TransformFrame& f) { return f.global.x; };
    const auto globalSkewX = [](const AnimationData&, const TransformFrame& f) { return f.global.skewX; };
    const auto globalScaleX = [](const AnimationData&, const TransformFrame& f) { return f.global.scaleX; };
    const auto tweenRotate = [](const AnimationData&, const TransformFrame& f) { return float(f.tweenRotate); };
    // In number(a, b) the first value stands for an absent attribute and the second for a blank
    // one, NaN or undefined; other text that is no number, like "abc", reads 0. An absent scX
    // gives 0, not 1, so a document has to write its scales out.
    const Case cases[] = {
        // Frames to milliseconds, halves away from zero.
        {R"(frameRate="24")", R"(duration="1")", "", "", duration, 42.f},
        {R"(frameRate="30")", R"(duration="45")", "", "", duration, 1500.f},
        {R"(frameRate="30")", R"(duration="1")", "", "", duration, 33.f},
        {R"(frameRate="8")", R"(duration="1")", "", "", duration, 125.f},
        {R"(frameRate="16")", R"(duration="1")", "", "", duration, 63.f}, // 62.5
        {R"(frameRate="24")", R"(duration="2")", R"(duration="0")", "", frameDuration, 83.f}, // the last frame runs to the end
        {"", R"(duration="3")", "", "", duration, 100.f}, // no rate: 30 a second
        {R"(frameRate="30")", R"(duration="12.9")", "", "", duration, 400.f}, // int way: 12
        // hide: flag(false), negated.
        {"", R"(duration="1")", R"(hide="1")", "", visible, 0.f},
        {"", R"(duration="1")", R"(hide="true")", "", visible, 0.f},
        {"", R"(duration="1")", R"(hide="0")", "", visible, 1.f},
        {"", R"(duration="1")", R"(hide="null")", "", visible, 1.f},
        {"", R"(duration="1")", R"(hide="")", "", visible, 1.f},
        {"", R"(duration="1")", "", "", visible, 1.f},
        {"", R"(duration="1")", R"(hide="yes")", "", visible, 1.f}, // neither true nor a number
        // tweenEasing: number(10, 20) on frames, number(30, 30) on clips.
        {"", R"(duration="1")", "", "", frameEasing, 10.f},
        {"", R"(duration="1")", R"(tweenEasing="NaN")", "", frameEasing, 20.f},
        {"", R"(duration="1")", R"(tweenEasing="")", "", frameEasing, 20.f},
        {"", R"(duration="1")", R"(tweenEasing="-0.5")", "", frameEasing, -0.5f},
        {"", R"(duration="1")", R"(tweenEasing="abc")", "", frameEasing, 0.f},
        {"", R"(duration="1")", "", "", clipEasing, 30.f},
        {"", R"(duration="1" tweenEasing="undefined")", "", "", clipEasing, 30.f},
        {"", R"(duration="1" tweenEasing="2")", "", "", clipEasing, 2.f},
        // autoTween: flag(true); loop: int, absent 0.
        {"", R"(duration="1")", "", "", autoTween, 1.f},
        {"", R"(duration="1" autoTween="undefined")", "", "", autoTween, 0.f},
        {"", R"(duration="1" autoTween="2")", "", "", autoTween, 1.f},
        {"", R"(duration="1")", "", "", plays, 0.f},
        {"", R"(duration="1" loop="3")", "", "", plays, 3.f},
        // Positions divided by the scale (2 here), degrees to radians, scales as written.
        {"", R"(duration="1")", "", R"(x="100")", globalX, 50.f},
        {"", R"(duration="1")", "", R"(x=" -7.5e1")", globalX, -37.5f},
        {"", R"(duration="1")", "", R"(skX="90")", globalSkewX, 1.5707963f},
        {"", R"(duration="1")", "", R"(skX="-180")", globalSkewX, -3.1415925f},
        {"", R"(duration="1")", "", "", globalScaleX, 0.f},
        {"", R"(duration="1")", "", R"(scX="1.5")", globalScaleX, 1.5f},
        {"", R"(duration="1")", R"(tweenRotate="-2")", "", tweenRotate, -2.f},
    };
    for (const Case& c : cases) {
        // The timeline carries the bone's name because the passes match the two by name. The bone
        // has no transform and no parent, so nothing is taken off the frame's global pose.
        const std::string xml = std::string("<bones ") + c.rootAttributes + R"(><armature><bone name="b"/><animation )" + c.animationAttributes
            + R"(><timeline name="b" scale="1"><frame )" + c.frameAttributes + "><transform " + c.transformAttributes
            + R"(/></frame></timeline></animation></armature></bones>)";
        std::string error;
        const std::unique_ptr<BonesData> data = parseSkeletonText(xml, 2.f, &error);
        // The document goes into the message because this line serves all rows, and the text alone
        // tells which one failed.
        ASSERT_TRUE(data) << xml << "\n"
                          << error;
        // The at() calls throw on an empty list, which the test framework reports as a failure,
        // instead of reading past the end.
        const AnimationData& animation = *data->armatureDataList.at(0)->animationDataList.at(0);
        const auto& frame = *static_cast<const TransformFrame*>(animation.timelineList.at(0)->frameList.at(0));
        // Allows a few units in the last place, which the conversion from degrees needs: -180
        // degrees may land on a float next to the -3.1415925 written in the table.
        EXPECT_FLOAT_EQ(c.expected, c.field(animation, frame)) << xml;
    }
}

// The words are matched with their case: "Multiply" and "Armature" are unknown and fall back to
// normal blending and an image, as do blank and absent ones. An unknown word does not refuse the
// document.
TEST(XMLDataParserTest, ReadsSlotAndDisplayWords)
{
    struct Case
    {
        // The two attributes of a row are independent of each other; they share a row so that one
        // document tests both.
        const char* slotAttributes;
        const char* displayAttributes;
        int blendMode;
        int displayType;
    };
    const Case cases[] = {
        {R"(blendMode="multiply")", R"(type="armature")", BLEND_MULTIPLY, DISPLAY_ARMATURE},
        {R"(blendMode="screen")", R"(type="frame")", BLEND_SCREEN, DISPLAY_FRAME},
        {R"(blendMode="hardLight")", R"(type="text")", BLEND_HARD_LIGHT, DISPLAY_TEXT},
        {R"(blendMode="Multiply")", R"(type="Armature")", BLEND_NORMAL, DISPLAY_IMAGE},
        {R"(blendMode="")", R"(type="")", BLEND_NORMAL, DISPLAY_IMAGE},
        {"", "", BLEND_NORMAL, DISPLAY_IMAGE},
    };
    for (const Case& c : cases) {
        // The slot names no parent and the armature has no bones, which the reader accepts, so
        // only the two words can affect the result.
        const std::string xml = std::string(R"(<bones><armature><skin><slot )") + c.slotAttributes + "><display " + c.displayAttributes + "/></slot></skin></armature></bones>";
        std::string error;
        const std::unique_ptr<BonesData> data = parseSkeletonText(xml, 1.f, &error);
        ASSERT_TRUE(data) << xml << "\n"
                          << error;
        const SlotData& slot = *data->armatureDataList.at(0)->skinDataList.at(0)->slotDataList.at(0);
        EXPECT_EQ(c.blendMode, slot.blendMode) << xml;
        EXPECT_EQ(c.displayType, slot.displayDataList.at(0)->type) << xml;
    }
}

// Each row must give a null result together with a message; checking both keeps a document from
// being refused for the wrong reason.
TEST(XMLDataParserTest, RefusesBadDocumentsWithAMessage)
{
    const std::string pilot = kPilotSkeleton;
    struct Case
    {
        std::string xml;
        // Only a part of the message, searched for below, so the details the XML library adds
        // after "XML error" are free to vary.
        const char* message;
    };
    // Sixty bytes end inside the root's opening tag, half the text ends somewhere deeper. A ring
    // of parents is reported at the first bone in the list that runs into itself, and a bone that
    // is its own parent is the shortest ring. In the last row a frame lasts 2,000,000,000 ms at 1
    // frame a second: one fits a 32-bit int, whose limit is 2,147,483,647, but the end of the
    // second at 4,000,000,000 does not.
    const Case cases[] = {
        {"", "empty document"},
        {pilot.substr(0, pilot.size() / 2), "XML error"},
        {pilot.substr(0, 60), "XML error"},
        {"<bones><armature name=\"a\"></bones>", "XML error"},
        {"<!-- nothing -->", "no root element"},
        {R"(<bones><armature><bone name="a" parent="b"/><bone name="b" parent="c"/><bone name="c" parent="a"/></armature></bones>)", "<armature> at line 1: bone 'a' is its own ancestor"},
        {R"(<bones><armature><bone name="a" parent="a"/></armature></bones>)", "bone 'a' is its own ancestor"},
        {R"(<bones frameRate="1"><armature><animation duration="10"><frame duration="2000000"/><frame duration="2000000"/></animation></armature></bones>)", "<animation> at line 1: the frames run past"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseSkeletonText(c.xml, 1.f, &error)) << c.xml;
        // Prints the message actually given, since a plain comparison with npos would show only
        // two numbers.
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.xml << "\ngave: " << error;
    }
}

// Reads the same armature with and without a foreign root attribute, a foreign element, a misspelt
// bone and a foreign bone attribute. Equal dumps show that none of them left a record or changed
// one; the misspelt element in particular does not become a bone.
TEST(XMLDataParserTest, IgnoresNamesTheFormatDoesNotHave)
{
    std::string error;
    const auto plain = parseSkeletonText(R"(<bones><armature name="a"><bone name="b"/></armature></bones>)", 1.f, &error);
    const auto extra = parseSkeletonText(
        R"(<bones speed="2"><note/><armature name="a"><bnoe name="x"/><bone name="b" colour="red"/></armature></bones>)",
        1.f, &error);
    // No error text is added here, because by now the string holds the outcome of the second
    // parse, not of this one.
    ASSERT_TRUE(plain);
    ASSERT_TRUE(extra) << error;
    EXPECT_EQ(parserDump(*plain), parserDump(*extra));
}

// Tries lengths 0, 13, 26 and so on up to the root's end, which cuts the text in tags, in
// attribute values and between elements.
TEST(XMLDataParserTest, RefusesEveryTruncationOfTheCharacter)
{
    // Up to the last byte before the closing tag's end: the root never closes.
    const std::string pilot = kPilotSkeleton;
    // Searching from the back finds the end of the root's closing tag and skips the line break
    // after it. A cut beyond this point would leave a complete document, which is rightly
    // accepted.
    const size_t end = pilot.rfind('>');
    for (size_t size = 0; size < end; size += 13) {
        XMLDataParser parser;
        // The pointer still leads to the whole text, and only the size marks the cut. A reader
        // that ran on to the terminating zero instead of heeding the size would accept the
        // document and fail here.
        EXPECT_EQ(nullptr, parser.parseBonesDocument(pilot.data(), size, 2.f)) << size;
        // The parser is new for each length, so this message cannot be left over from the length
        // before.
        EXPECT_FALSE(parser.getError().empty()) << size;
        EXPECT_EQ(nullptr, parser.parseTextureAtlasDocument(pilot.data(), size, 2.f)) << size;
    }
}

// One parser serves all the steps, in this order: what a call leaves behind is there for the next
// one, and the checks show that the error and the notes describe the latest call alone.
TEST(XMLDataParserTest, RefusesBadAtlasesAndScalesAndForgetsTheErrorOnSuccess)
{
    XMLDataParser parser;
    // A width no float holds reads 0 and is told.
    const std::string wide = R"(<TextureAtlas><SubTexture name="a" width="1e39" height="4"/></TextureAtlas>)";
    // The largest float is about 3.4e38, so 1e39 cannot be held. Such a value costs only itself:
    // the atlas still loads and the note names the element, line, attribute and text.
    std::unique_ptr<TextureAtlasData> wideAtlas(parser.parseTextureAtlasDocument(wide.data(), wide.size(), 1.f));
    ASSERT_NE(nullptr, wideAtlas) << parser.getError();
    EXPECT_EQ(0.f, wideAtlas->textureDataList.at(0)->region.width);
    EXPECT_EQ(std::vector<std::string> {"<SubTexture> at line 1: 'width' is out of range: 1e39, read as 0"}, parser.getNotes());
    // However many there are, the first few are told, and that there were more.
    std::string many = "<TextureAtlas>";
    // Forty bad values give 17 notes: the first 16 and one closing line saying there were more.
    // The cap keeps a broken file from flooding the log.
    for (int i = 0; i < 40; ++i)
        many += R"(<SubTexture x="nan"/>)";
    many += "</TextureAtlas>";
    // The caller owns the result, so it is deleted at once; only the notes matter here.
    delete parser.parseTextureAtlasDocument(many.data(), many.size(), 1.f);
    ASSERT_EQ(17u, parser.getNotes().size());
    EXPECT_EQ("more values like these are not listed", parser.getNotes().back());
    // Names the format does not have are ignored.
    const std::string unknown = R"(<TextureAtlas><SubTexture name="a" angle="3"/><Note/></TextureAtlas>)";
    std::unique_ptr<TextureAtlasData> atlas(parser.parseTextureAtlasDocument(unknown.data(), unknown.size(), 1.f));
    ASSERT_NE(nullptr, atlas) << parser.getError();
    EXPECT_EQ(1u, atlas->textureDataList.size());
    // The call before left 17 notes, so an empty list shows both that unknown names raise none and
    // that a new parse clears the old ones.
    EXPECT_TRUE(parser.getNotes().empty());
    const std::string good = R"(<TextureAtlas name="t"/>)";
    // Positions are divided by the scale, so 0 would give infinities and infinity would flatten
    // everything to 0. NaN needs its own row: it compares false with any number, so a check for
    // "zero or less" alone would let it pass.
    for (float scale : {0.f, -1.f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_FALSE(parser.parseTextureAtlasDocument(good.data(), good.size(), scale)) << scale;
        EXPECT_EQ("the scale must be a positive number", parser.getError()) << scale;
        // Both entry points have to refuse the scale. The skeleton used here is a valid one, so
        // the scale is the only ground for refusal.
        EXPECT_FALSE(parser.parseBonesDocument(kPilotSkeleton, std::strlen(kPilotSkeleton), scale)) << scale;
    }
    // This entry point takes an element that is already parsed; null is refused with the same
    // message as a document without a root.
    EXPECT_FALSE(parser.parseBonesData(nullptr, 1.f));
    EXPECT_EQ("no root element", parser.getError());
    // The error from the null root is still set at this point, so the empty text checked next
    // proves that a successful parse clears it.
    delete parser.parseTextureAtlasDocument(good.data(), good.size(), 1.f);
    EXPECT_EQ("", parser.getError());
}

namespace {

// Used for the bone and for its clip frame alike. With both at x 5 the frame adds nothing to the
// bone, so an untouched slot stands at 5, and a frame whose x is read as 0 moves it to 0.
const std::string kParserAppPose = R"(<transform x="5" y="0" skX="0" skY="0" scX="1" scY="1"/>)";

// A one-bone character in the walker's atlas: the document's root attributes,
// its bones and its clip "clip" (a one-frame timeline of bone b by default).
std::string parserAppDocument(const std::string& rootAttributes, const std::string& bones, const std::string& clip)
{
    const std::string& pose = kParserAppPose;
    return "<bones " + rootAttributes + "><armature name=\"a\">\n"
        + (bones.empty() ? "<bone name=\"b\">" + pose + "</bone>" : bones) + "\n"
        + R"(<skin name=""><slot name="s" parent="b"><display name="hero/body"><transform x="0" y="0" skX="0" skY="0" scX="1" scY="1" pX="12" pY="40"/></display></slot></skin>)" + "\n"
        + (clip.empty() ? R"(<animation name="clip" duration="30"><timeline name="b"><frame duration="30">)" + pose + "</frame></timeline></animation>" : clip)
        + "\n</armature></bones>\n";
}

} // namespace

// Runs all the documents in one start of the app. The script loads each, plays those that were
// accepted and prints one line per name; the test then compares that line and the factory's log
// with the table.
TEST(XMLDataParserTest, OddValuesLoadAndPlayInKiteAppAndAreLogged)
{
    const std::string& pose = kParserAppPose;
    // The timeline's opening tag is left unclosed, so the frames argument has to begin with the
    // closing bracket. That lets a row put further attributes in front of it, as the one with
    // scale 0 does.
    auto timeline = [&](const std::string& attributes, const std::string& frames) {
        return "<animation name=\"clip\" " + attributes + "><timeline name=\"b\"" + frames + "</timeline></animation>";
    };
    struct Case
    {
        // Serves as the file name, as the name the data is loaded under and as the first word of
        // the printed line, so it has to be unique in the table.
        const char* name;
        std::string document;
        // What the script saw after a third of a second: refused, or the
        // clip's length in ms, whether it completed, and the slot's x.
        const char* played;
        // The factory's line about the file, if any.
        const char* logged;
    };
    // Thirty frames at 30 a second are 1000 ms, so after a third of a second a sound clip is not
    // complete. A duration of -3 or one too large is read as 0, and such a clip completes although
    // no loop count was given. A frameRate of 0 is read as 30, which gives 1000 ms again. The
    // slot's x shows whether the bad value touched the pose: the huge x is read as 0, and the slot
    // stands at 0.
    const Case cases[] = {
        {"plain", parserAppDocument("frameRate=\"30\"", "", ""), "1000 false 5", nullptr},
        // A clip of no length plays: it stands at its end and completes.
        {"instant", parserAppDocument("frameRate=\"30\"", "", timeline("duration=\"0\" loop=\"1\"", "><frame duration=\"0\">" + pose + "</frame>")), "0 true 5", nullptr},
        {"huge", parserAppDocument("frameRate=\"30\"", "", timeline("duration=\"30\"", R"(><frame duration="30"><transform x="1e40" y="0" skX="0" skY="0" scX="1" scY="1"/></frame>)")), "1000 false 0",
         "huge.xml: <transform> at line 4: 'x' is out of range: 1e40, read as 0"},
        {"nan", parserAppDocument("frameRate=\"30\"", R"(<bone name="b"><transform x="5" y="0" skX="nan" skY="0" scX="1" scY="1"/></bone>)", ""), "1000 false 5",
         "nan.xml: <transform> at line 2: 'skX' is out of range: nan, read as 0"},
        {"norate", parserAppDocument("frameRate=\"0\"", "", ""), "1000 false 5", "norate.xml: <bones> at line 1: 'frameRate' is out of range: 0, read as 30"},
        {"backwards", parserAppDocument("frameRate=\"30\"", "", timeline("duration=\"-3\"", "><frame duration=\"30\">" + pose + "</frame>")), "0 true 5",
         "backwards.xml: <animation> at line 4: 'duration' is out of range: -3, read as 0"},
        {"long", parserAppDocument("frameRate=\"30\"", "", timeline("duration=\"99999999999\"", "><frame duration=\"30\">" + pose + "</frame>")), "0 true 5",
         "long.xml: <animation> at line 4: 'duration' is out of range: 99999999999, read as 0"},
        {"unscaled", parserAppDocument("frameRate=\"30\"", "", timeline("duration=\"30\"", " scale=\"0\"><frame duration=\"30\">" + pose + "</frame>")), "1000 false 5",
         "unscaled.xml: <timeline> at line 4: timeline 'b' has scale 0, played at the clip's pace"},
        // What would hang the reader or overflow its positions stays refused.
        {"cycle", parserAppDocument("frameRate=\"30\"", R"(<bone name="b" parent="c"/><bone name="c" parent="b"/>)", ""), "refused",
         "cycle.xml is refused: <armature> at line 1: bone 'b' is its own ancestor"},
        {"overflow", parserAppDocument("frameRate=\"1\"", "", timeline("duration=\"10\"", "><frame duration=\"2000000\"/><frame duration=\"2000000\"/>")), "refused",
         "overflow.xml is refused: <timeline> at line 4: the frames run past the longest duration"},
    };

    // Both folders have to outlive the run below, which is given their paths.
    kite::test::TempFolder bundle, documents;
    // One atlas serves all the documents, so the skeleton is the only thing that differs between
    // them.
    for (const std::string file : {"texture.png", "texture.xml"})
        bundle.copy("res/bones/hero/" + file, KITE_TEST_DATA_DIR "/app/bones/hero/" + file);
    std::string names;
    for (const Case& c : cases) {
        bundle.write(std::string("res/bones/cases/") + c.name + ".xml", c.document);
        // Builds the inside of a Lua list, 'plain', 'instant' and so on, in table order. The names
        // go in single quotes unescaped, so they must not contain a quote.
        names += std::string(names.empty() ? "" : ", ") + "'" + c.name + "'";
    }
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    // A refused document gets no entry in the script's table, and its line then reads "refused".
    // The others print length, completion and x; %g writes a whole 5 without decimals, as the
    // table has it. The report is made once, at the 20th update.
    bundle.write("src/start/main.lua", "local names = {" + names + R"(}
local factory = bones.KiteFactory:getInstance()
local scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)
local played = {}
for i, name in ipairs(names) do
    if factory:loadData("res/bones/cases/" .. name .. ".xml", "res/bones/hero/texture.xml", name, "hero") then
        local node = factory:buildArmatureNode("a", "", "", name, "hero")
        node:setPosition(40 * i, 160)
        scene:addChild(node)
        played[name] = { node = node, state = node:getAnimation():gotoAndPlay("clip") }
    end
end
local drawn = 0
scene:scheduleUpdateWithPriorityLua(function()
    drawn = drawn + 1
    if drawn ~= 20 then return end
    for _, name in ipairs(names) do
        local p = played[name]
        release_print(name .. " " .. (p and string.format("%d %s %g", p.node:getAnimationDuration("clip"),
            tostring(p.state:getIsComplete()), p.node:getKTSlot("s"):getKTDisplay():getPositionX()) or "refused"))
    end
end, 0)
)");
    // Has to be more than the 20 updates the script waits for, or it would end before printing
    // anything. The fixed time step makes the elapsed time the same on a slow machine.
    const kite::test::AppRun run = kite::test::runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "22", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    for (const Case& c : cases) {
        // The whole output is added to the message, since a missing line may come from a script
        // error that shows only there.
        EXPECT_GE(kite::test::lineIndex(run.lines, std::string("[LUA-print] ") + c.name + " " + c.played), 0) << c.name << "\n"
                                                                                                              << run.out;
        // With the folder and the extension in it, this matches only lines about this one document
        // and not the script's own output, which has the bare name.
        const std::string file = std::string("KiteFactory: res/bones/cases/") + c.name + ".xml";
        if (c.logged) {
            // The expected text already begins with the file name, so only the folder is put in
            // front of it.
            EXPECT_GE(kite::test::lineIndex(run.lines, std::string("KiteFactory: res/bones/cases/") + c.logged), 0) << c.name << "\n"
                                                                                                                    << run.out;
            // Exactly one line may mention the file. This catches a value that is reported twice,
            // or a refusal that comes with further notes about the same document.
            EXPECT_EQ(1, std::count_if(run.lines.begin(), run.lines.end(), [&](const std::string& line) { return line.find(file) != std::string::npos; })) << c.name;
        } else {
            // Rows without an expected line must be silent: neither the plain document nor the
            // clip of length 0 counts as odd.
            EXPECT_EQ(-1, kite::test::lineIndex(run.lines, file)) << c.name << "\n"
                                                                  << run.out;
        }
    }
}

} // namespace bones
