/*
 * Builds skeleton and texture-atlas records from XML. The document methods parse the bytes with
 * tinyxml2 and pass the root to parseBonesData or parseTextureAtlasData, which work down through
 * the child elements and hand the finished record to the caller. Values out of range are replaced
 * and noted, while a failure keeps its first message and makes the parse return null. The scale
 * and frame rate are stored in members before the children are read, since the lower methods
 * divide by them. Within an armature, bones and skins come before animations, whose passes use
 * both.
 */
#include "app/bones/parse/XMLDataParser.h"

#include "app/bones/data/AnimationData.h"
#include "app/bones/data/AreaData.h"
#include "app/bones/data/ArmatureData.h"
#include "app/bones/data/BoneData.h"
#include "app/bones/data/BonesData.h"
#include "app/bones/parse/ConstValues.h"
#include "app/bones/data/DisplayData.h"
#include "app/bones/data/SkinData.h"
#include "app/bones/data/SlotData.h"
#include "app/bones/data/TextData.h"
#include "app/bones/data/TextureAtlasData.h"
#include "app/bones/data/TextureData.h"
#include "app/bones/data/TransformFrame.h"
#include "app/bones/data/TransformTimeline.h"

#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace bones {

namespace {

constexpr float kXmlDegreesToRadians = 0.017453292f;
// A document full of bad values is told about this many times, then once more.
constexpr size_t kXmlMaxNotes = 16;
// A document without a usable frame rate counts in 30 frames a second.
constexpr int kXmlDefaultFrameRate = 30;

// Each child element of that name, in document order.
template <typename Visit>
void eachXmlChild(const tinyxml2::XMLElement& element, const std::string& name, Visit visit)
{
    // Looks at direct children only, so a transform inside a display is not mistaken for one of
    // the slot's. The visitor cannot stop the loop; visitors with costly work test failed()
    // themselves.
    for (const tinyxml2::XMLElement* child = element.FirstChildElement(name.c_str()); child; child = child->NextSiblingElement(name.c_str()))
        visit(*child);
}

// A missing attribute and an empty one both give an empty string. Callers that must tell them
// apart ask the element directly.
std::string xmlString(const tinyxml2::XMLElement& element, const std::string& name)
{
    const char* text = element.Attribute(name.c_str());
    return text ? text : "";
}

bool isXmlWordOf(const char* text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (std::strcmp(text, word) == 0)
            return true;
    return false;
}

// The message with the element and line it is about, when there is one.
std::string xmlPlace(const tinyxml2::XMLElement* element, const std::string& message)
{
    return element ? "<" + std::string(element->Name()) + "> at line " + std::to_string(element->GetLineNum()) + ": " + message : message;
}

} // namespace

// Keeps the first message, since later ones may only follow from it. It returns false so that bool
// methods can return the call itself; those returning pointers write the call, a comma and
// nullptr.
bool XMLDataParser::fail(const Element* element, const std::string& message)
{
    if (_error.empty())
        _error = xmlPlace(element, message);
    return false;
}

void XMLDataParser::note(const Element& element, const std::string& message)
{
    // The list stops at 17 entries: 16 notes and the closing line. After that neither branch
    // applies and further notes are dropped.
    if (_notes.size() < kXmlMaxNotes)
        _notes.push_back(xmlPlace(&element, message));
    else if (_notes.size() == kXmlMaxNotes)
        _notes.push_back("more values like these are not listed");
}

void XMLDataParser::noteValue(const Element& element, const char* name, const char* text, const char* readAs)
{
    note(element, std::string("'") + name + "' is out of range: " + text + ", read as " + readAs);
}

// Parses the leading number and ignores what follows, so "12px" gives 12. A missing attribute or
// text without a number gives 0 without a note; only a number outside the bounds is noted, and it
// is read as 0 as well.
long long XMLDataParser::readInteger(const Element& element, const char* name, long long lowest, long long highest)
{
    const char* text = element.Attribute(name);
    if (!text)
        return 0;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise spoil a good value.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text)
        return 0;
    if (errno == ERANGE || value < lowest || value > highest)
        return noteValue(element, name, text, "0"), 0;
    return value;
}

int XMLDataParser::readInt(const Element& element, const char* name)
{
    return static_cast<int>(readInteger(element, name, INT_MIN, INT_MAX));
}

// Going through the signed 64-bit reader makes "-1" a noted 0 instead of wrapping round to the
// largest unsigned value.
unsigned XMLDataParser::readUnsigned(const Element& element, const char* name)
{
    return static_cast<unsigned>(readInteger(element, name, 0, UINT_MAX));
}

float XMLDataParser::readFloat(const Element& element, const char* name)
{
    const char* text = element.Attribute(name);
    if (!text)
        return 0.f;
    char* end = nullptr;
    // Text such as "1e50" overflows to infinity, and "nan" parses as a NaN; both are caught by the
    // finite check below.
    const float value = std::strtof(text, &end);
    if (end == text)
        return 0.f;
    // Infinities and NaNs would spread through every transform they touch.
    if (!std::isfinite(value))
        return noteValue(element, name, text, "0"), 0.f;
    return value;
}

// True for the exact word "true" or a leading integer other than 0. So "1" and "2" are true, while
// "yes" and "TRUE" hold no number and are false.
bool XMLDataParser::readBool(const Element& element, const char* name)
{
    const char* text = element.Attribute(name);
    if (!text)
        return false;
    if (std::strcmp(text, "true") == 0)
        return true;
    return std::strtoll(text, nullptr, 10) != 0;
}

// The default applies only when the attribute is absent. An empty value or one of the listed words
// is false, and the rest goes to readBool, so an unknown word is false even where the default is
// true.
bool XMLDataParser::getBoolean(const Element& element, const char* name, bool defaultValue)
{
    const char* text = element.Attribute(name);
    if (!text)
        return defaultValue;
    if (!*text || isXmlWordOf(text, {"0", "NaN", "false", "null", "undefined"}))
        return false;
    return readBool(element, name);
}

// Tells an absent attribute from one written as not a number, which parseTransformFrame needs for
// its easing. Text outside the word list goes to readFloat, so "abc" gives 0 and not valueIfNaN.
float XMLDataParser::getNumber(const Element& element, const char* name, float valueIfAbsent, float valueIfNaN)
{
    const char* text = element.Attribute(name);
    if (!text)
        return valueIfAbsent;
    // "NaN" has to be caught here: strtof would accept it, and readFloat would then note it and
    // return 0.
    if (!*text || isXmlWordOf(text, {"NaN", "false", "null", "undefined"}))
        return valueIfNaN;
    return readFloat(element, name);
}

// Converts frames to whole milliseconds: at a rate of 24, one frame is 41.67 and becomes 42. Each
// duration is rounded by itself, so at 30 three single frames give 33 each, 99 in all, while a
// clip of three frames gives 100; setFramePositions takes up the difference in the last frame.
int XMLDataParser::readDuration(const Element& element, const char* name)
{
    const int frames = readInt(element, name);
    // Frames and clips never run backwards.
    if (frames < 0)
        return noteValue(element, name, element.Attribute(name), "0"), 0;
    const float milliseconds = static_cast<float>(frames) * 1000.f / static_cast<float>(frameRate);
    // Halves away from zero; durations are never negative here.
    const float rounded = std::floor(milliseconds + 0.5f);
    // The bound is 2 to the power 31, which a float holds exactly, unlike INT_MAX. Converting a
    // float at or above it to int would be undefined.
    if (rounded >= 2147483648.f)
        return noteValue(element, name, element.Attribute(name), "0 (too long in milliseconds)"), 0;
    return static_cast<int>(rounded);
}

// The returned element belongs to the document, so the caller must keep the document alive while
// using it. Old errors and notes are cleared first, so that they describe this parse alone.
const tinyxml2::XMLElement* XMLDataParser::parseDocument(tinyxml2::XMLDocument& document, const char* bytes, size_t size)
{
    _error.clear();
    _notes.clear();
    if (!bytes || size == 0)
        return fail(nullptr, "empty document"), nullptr;
    if (document.Parse(bytes, size) != tinyxml2::XML_SUCCESS)
        return fail(nullptr, std::string("XML error: ") + document.ErrorStr()), nullptr;
    if (!document.FirstChildElement())
        return fail(nullptr, "no root element"), nullptr;
    return document.FirstChildElement();
}

BonesData* XMLDataParser::parseBonesDocument(const char* bytes, size_t size, float scale)
{
    // Lives only until this method returns. The records built from it outlast it, so they must not
    // keep pointers into its text.
    tinyxml2::XMLDocument document;
    const Element* root = parseDocument(document, bytes, size);
    return root ? parseBonesData(root, scale) : nullptr;
}

TextureAtlasData* XMLDataParser::parseTextureAtlasDocument(const char* bytes, size_t size, float scale)
{
    tinyxml2::XMLDocument document;
    const Element* root = parseDocument(document, bytes, size);
    return root ? parseTextureAtlasData(root, scale) : nullptr;
}

// Clears the messages again because parseBonesData and parseTextureAtlasData can also be called
// directly with a root element.
bool XMLDataParser::startDocument(const Element* root, float scale)
{
    _error.clear();
    _notes.clear();
    if (!root)
        return fail(nullptr, "no root element");
    // Written as a negated comparison so that a NaN, which fails every ordering test, is refused
    // along with zero and negative scales. The scale is used as a divisor later on.
    if (!(scale > 0.f) || !std::isfinite(scale))
        return fail(nullptr, "the scale must be a positive number");
    // Elements and attributes the format does not name are ignored, so
    // documents from newer tools still load.
    return true;
}

BonesData* XMLDataParser::parseBonesData(const void* rawBonesData, float scale)
{
    const auto* root = static_cast<const Element*>(rawBonesData);
    if (!startDocument(root, scale))
        return nullptr;
    // Must be set before any child is read, as parseTransform divides by it.
    armatureScale = scale;
    // Every frame count is divided by the rate.
    frameRate = kXmlDefaultFrameRate;
    // A rate that is zero, negative, too large or not a number is noted and leaves the default of
    // 30 in place. "24.5" is read as 24.
    if (const char* text = root->Attribute(ConstValues::A_FRAME_RATE.c_str())) {
        errno = 0;
        const long long rate = std::strtoll(text, nullptr, 10);
        if (errno == 0 && rate > 0 && rate <= INT_MAX)
            frameRate = static_cast<int>(rate);
        else
            noteValue(*root, ConstValues::A_FRAME_RATE.c_str(), text, std::to_string(kXmlDefaultFrameRate).c_str());
    }
    auto data = std::make_unique<BonesData>();
    data->name = xmlString(*root, ConstValues::A_NAME);
    eachXmlChild(*root, ConstValues::ARMATURE, [&](const Element& child) {
        // Once something has failed, the remaining armatures are visited but not parsed.
        if (!failed())
            if (ArmatureData* armature = parseArmatureData(child))
                data->armatureDataList.push_back(armature);
    });
    // Ownership passes to the caller only on success; otherwise the unique_ptr destroys the
    // record.
    return failed() ? nullptr : data.release();
}

ArmatureData* XMLDataParser::parseArmatureData(const Element& element)
{
    auto armature = std::make_unique<ArmatureData>();
    armature->name = xmlString(element, ConstValues::A_NAME);
    eachXmlChild(element, ConstValues::BONE, [&](const Element& child) {
        armature->boneDataList.push_back(parseBoneData(child));
    });
    eachXmlChild(element, ConstValues::SKIN, [&](const Element& child) {
        armature->skinDataList.push_back(parseSkinData(child));
    });
    if (failed())
        return nullptr;
    // Checked before the steps that rely on parent links; sorting parents first has no answer when
    // a bone is its own ancestor.
    if (const BoneData* bone = armature->findParentCycle())
        return fail(&element, "bone '" + bone->name + "' is its own ancestor"), nullptr;
    // May run before the sort, as it reads global poses only. The animations below must wait for
    // the sort, because their frames are worked out from the parents' finished timelines.
    transformArmatureData(armature.get());
    armature->sortBoneDataList();
    // Comes after the skins too, since transformAnimationData takes the base zOrder from their
    // slots.
    eachXmlChild(element, ConstValues::ANIMATION, [&](const Element& child) {
        if (!failed())
            if (AnimationData* animation = parseAnimationData(child, armature.get()))
                armature->animationDataList.push_back(animation);
    });
    eachXmlChild(element, ConstValues::RECTANGLE, [&](const Element& child) {
        armature->areaDataList.push_back(parseArea<RectangleData>(child));
    });
    eachXmlChild(element, ConstValues::ELLIPSE, [&](const Element& child) {
        armature->areaDataList.push_back(parseArea<EllipseData>(child));
    });
    return failed() ? nullptr : armature.release();
}

BoneData* XMLDataParser::parseBoneData(const Element& element)
{
    auto* bone = new BoneData;
    bone->name = xmlString(element, ConstValues::A_NAME);
    bone->parent = xmlString(element, ConstValues::A_PARENT);
    bone->length = readFloat(element, ConstValues::A_LENGTH.c_str());
    // When not written, rotation is inherited and scale is not.
    bone->inheritRotation = getBoolean(element, ConstValues::A_INHERIT_ROTATION.c_str(), true);
    bone->inheritScale = getBoolean(element, ConstValues::A_INHERIT_SCALE.c_str(), false);
    if (const Element* transform = element.FirstChildElement(ConstValues::TRANSFORM.c_str()))
        parseTransform(*transform, bone->global, nullptr);
    // Starts as a copy of the armature-space pose. transformArmatureData later replaces it for
    // bones with a known parent, and the others keep this value.
    bone->transform = bone->global;
    eachXmlChild(element, ConstValues::RECTANGLE, [&](const Element& child) {
        bone->areaDataList.push_back(parseArea<RectangleData>(child));
    });
    eachXmlChild(element, ConstValues::ELLIPSE, [&](const Element& child) {
        bone->areaDataList.push_back(parseArea<EllipseData>(child));
    });
    return bone;
}

// Lengths are divided by armatureScale and angles become radians: at scale 2, an x of 100 gives
// 50, and a skew of 90 gives about 1.571. The scale factors are taken as written. A missing
// attribute counts as 0, whereas callers skip this method when the whole element is missing, which
// leaves the record's initial values.
void XMLDataParser::parseTransform(const Element& element, Transform& transform, Point* pivot)
{
    transform.x = readFloat(element, ConstValues::A_X.c_str()) / armatureScale;
    transform.y = readFloat(element, ConstValues::A_Y.c_str()) / armatureScale;
    transform.skewX = readFloat(element, ConstValues::A_SKEW_X.c_str()) * kXmlDegreesToRadians;
    transform.skewY = readFloat(element, ConstValues::A_SKEW_Y.c_str()) * kXmlDegreesToRadians;
    transform.scaleX = readFloat(element, ConstValues::A_SCALE_X.c_str());
    transform.scaleY = readFloat(element, ConstValues::A_SCALE_Y.c_str());
    if (pivot) {
        pivot->x = readFloat(element, ConstValues::A_PIVOT_X.c_str()) / armatureScale;
        pivot->y = readFloat(element, ConstValues::A_PIVOT_Y.c_str()) / armatureScale;
    }
}

SkinData* XMLDataParser::parseSkinData(const Element& element)
{
    auto* skin = new SkinData;
    skin->name = xmlString(element, ConstValues::A_NAME);
    eachXmlChild(element, ConstValues::SLOT, [&](const Element& child) {
        skin->slotDataList.push_back(parseSlotData(child));
    });
    return skin;
}

SlotData* XMLDataParser::parseSlotData(const Element& element)
{
    auto* slot = new SlotData;
    slot->name = xmlString(element, ConstValues::A_NAME);
    slot->parent = xmlString(element, ConstValues::A_PARENT);
    // The base that transformAnimationData subtracts from the zOrder of the frames animating this
    // slot's bone.
    slot->zOrder = readFloat(element, ConstValues::A_Z_ORDER.c_str());
    // Without the attribute the slot keeps the blend mode it was constructed with.
    if (const char* blendMode = element.Attribute(ConstValues::A_BLENDMODE.c_str()))
        slot->blendMode = getBlendModeByString(blendMode);
    eachXmlChild(element, ConstValues::DISPLAY, [&](const Element& child) {
        slot->displayDataList.push_back(parseDisplayData(child));
    });
    return slot;
}

DisplayData* XMLDataParser::parseDisplayData(const Element& element)
{
    auto* display = new DisplayData;
    display->name = xmlString(element, ConstValues::A_NAME);
    const std::string type = xmlString(element, ConstValues::A_TYPE);
    // A missing or unknown type falls through to an image.
    if (type == "armature")
        display->type = DISPLAY_ARMATURE;
    else if (type == "frame")
        display->type = DISPLAY_FRAME;
    else if (type == "text")
        display->type = DISPLAY_TEXT;
    else
        display->type = DISPLAY_IMAGE;
    // The presence of the element switches the grid on, even if its edges are all missing and read
    // as 0.
    if (const Element* grid = element.FirstChildElement(ConstValues::SCALING_GRID.c_str())) {
        display->scalingGrid = true;
        display->scalingGridLeft = readInt(*grid, ConstValues::A_LEFT.c_str());
        display->scalingGridRight = readInt(*grid, ConstValues::A_RIGHT.c_str());
        display->scalingGridTop = readInt(*grid, ConstValues::A_TOP.c_str());
        display->scalingGridBottom = readInt(*grid, ConstValues::A_BOTTOM.c_str());
    }
    // Displays have a pivot, so it is read along with the transform, in the same scaled units.
    if (const Element* transform = element.FirstChildElement(ConstValues::TRANSFORM.c_str()))
        parseTransform(*transform, display->transform, &display->pivot);
    if (const Element* text = element.FirstChildElement(ConstValues::TEXT.c_str()))
        display->textData = parseTextData(*text);
    return display;
}

TextData* XMLDataParser::parseTextData(const Element& element)
{
    auto* text = new TextData;
    text->bold = getBoolean(element, ConstValues::A_BOLD.c_str(), false);
    text->italic = getBoolean(element, ConstValues::A_ITALIC.c_str(), false);
    // The narrow fields keep the low bits of what was written.
    text->size = static_cast<uint8_t>(readUnsigned(element, ConstValues::A_SIZE.c_str()));
    // As an example of the narrowing, a width of 70000 is kept as 4464, which is 70000 - 65536,
    // and no note is made.
    text->width = static_cast<uint16_t>(readUnsigned(element, ConstValues::A_WIDTH.c_str()));
    text->height = static_cast<uint16_t>(readUnsigned(element, ConstValues::A_HEIGHT.c_str()));
    text->face = xmlString(element, ConstValues::A_FACE);
    text->text = xmlString(element, ConstValues::A_TEXT);
    // The attribute may be null, which getAlignHType and getAlignVType accept. The casts rely on
    // both returning values of the matching enum.
    text->alignH = static_cast<TextAlignH>(getAlignHType(element.Attribute(ConstValues::A_ALIGN_H.c_str())));
    text->alignV = static_cast<TextAlignV>(getAlignVType(element.Attribute(ConstValues::A_ALIGN_V.c_str())));
    // Once the element is there, all four channels are overwritten, and one that is missing
    // becomes 0.
    if (const Element* color = element.FirstChildElement(ConstValues::COLOR.c_str())) {
        text->alpha = static_cast<uint8_t>(readUnsigned(*color, ConstValues::A_ALPHA.c_str()));
        text->red = static_cast<uint8_t>(readUnsigned(*color, ConstValues::A_RED.c_str()));
        text->green = static_cast<uint8_t>(readUnsigned(*color, ConstValues::A_GREEN.c_str()));
        text->blue = static_cast<uint8_t>(readUnsigned(*color, ConstValues::A_BLUE.c_str()));
    }
    return text;
}

AnimationData* XMLDataParser::parseAnimationData(const Element& element, ArmatureData* armatureData)
{
    auto animation = std::make_unique<AnimationData>();
    animation->name = xmlString(element, ConstValues::A_NAME);
    animation->frameRate = frameRate;
    // Read before the frames and timelines, because their last frames are stretched or cut to end
    // with it.
    animation->duration = readDuration(element, ConstValues::A_DURATION.c_str());
    animation->playTimes = readInt(element, ConstValues::A_LOOP.c_str());
    animation->fadeTime = readFloat(element, ConstValues::A_FADE_IN_TIME.c_str());
    animation->scale = getNumber(element, ConstValues::A_SCALE.c_str(), 1.f, 1.f);
    // Absent and not a number mean the same here: the easing is left to the frames. A number that
    // is written, 0 included, is kept.
    animation->tweenEasing = getNumber(element, ConstValues::A_TWEEN_EASING.c_str(), TWEEN_EASING_FROM_FRAMES, TWEEN_EASING_FROM_FRAMES);
    animation->autoTween = getBoolean(element, ConstValues::A_AUTO_TWEEN.c_str(), true);
    eachXmlChild(element, ConstValues::FRAME, [&](const Element& child) {
        auto* frame = new Frame;
        parseFrame(child, *frame);
        animation->frameList.push_back(frame);
    });
    // Runs once all frames are in the list, since it adds up their durations and adjusts the last
    // one.
    setFramePositions(element, *animation);
    eachXmlChild(element, ConstValues::TIMELINE, [&](const Element& child) {
        animation->timelineList.push_back(parseTransformTimeline(child, animation->duration));
    });
    // Stops before the passes below, which would otherwise work on frames whose positions were
    // left incomplete.
    if (failed())
        return nullptr;
    // Both passes find timelines by bone name, so the whole timeline list has to be filled by now.
    addHideTimeline(animation.get(), armatureData);
    transformAnimationData(animation.get(), armatureData);
    return animation.release();
}

TransformTimeline* XMLDataParser::parseTransformTimeline(const Element& element, int duration)
{
    auto* timeline = new TransformTimeline;
    timeline->name = xmlString(element, ConstValues::A_NAME);
    // Without a scale the timeline runs at the clip's pace, and so does one
    // of scale 0, which its state would divide by.
    if (element.Attribute(ConstValues::A_SCALE.c_str())) {
        timeline->scale = readFloat(element, ConstValues::A_SCALE.c_str());
        if (timeline->scale == 0.f)
            note(element, "timeline '" + timeline->name + "' has scale 0, played at the clip's pace");
    }
    // Read as written; a missing offset is 0.
    timeline->offset = readFloat(element, ConstValues::A_OFFSET.c_str());
    // The clip's length, not a sum of the timeline's own frames; setFramePositions below fits the
    // last frame to it.
    timeline->duration = duration;
    eachXmlChild(element, ConstValues::FRAME, [&](const Element& child) {
        timeline->frameList.push_back(parseTransformFrame(child));
    });
    setFramePositions(element, *timeline);
    return timeline;
}

// Reads the part shared by the clip's own frames and the timeline frames. Action, event and sound
// are assigned only when written, so a missing one keeps its initial value.
void XMLDataParser::parseFrame(const Element& element, Frame& frame)
{
    frame.duration = readDuration(element, ConstValues::A_DURATION.c_str());
    if (const char* action = element.Attribute(ConstValues::A_ACTION.c_str()))
        frame.action = action;
    if (const char* event = element.Attribute(ConstValues::A_EVENT.c_str()))
        frame.event = event;
    if (const char* sound = element.Attribute(ConstValues::A_SOUND.c_str()))
        frame.sound = sound;
}

TransformFrame* XMLDataParser::parseTransformFrame(const Element& element)
{
    auto* frame = new TransformFrame;
    parseFrame(element, *frame);
    frame->visible = !getBoolean(element, ConstValues::A_HIDE.c_str(), false);
    // Here the two cases differ: without the attribute the easing is automatic, while "NaN" or an
    // empty value means none.
    frame->tweenEasing = getNumber(element, ConstValues::A_TWEEN_EASING.c_str(), TWEEN_EASING_AUTO, TWEEN_EASING_NONE);
    // Applies to the way from this frame to the next: transformAnimationData reads it from the
    // previous frame when it unwraps the rotation.
    frame->tweenRotate = readInt(element, ConstValues::A_TWEEN_ROTATE.c_str());
    frame->tweenScale = getBoolean(element, ConstValues::A_TWEEN_SCALE.c_str(), true);
    frame->displayIndex = readInt(element, ConstValues::A_DISPLAY_INDEX.c_str());
    frame->zOrder = getNumber(element, ConstValues::A_Z_ORDER.c_str(), 0.f, 0.f);
    frame->scaleOffset.x = getNumber(element, ConstValues::A_SCALE_X_OFFSET.c_str(), 0.f, 0.f);
    frame->scaleOffset.y = getNumber(element, ConstValues::A_SCALE_Y_OFFSET.c_str(), 0.f, 0.f);
    if (const Element* transform = element.FirstChildElement(ConstValues::TRANSFORM.c_str()))
        parseTransform(*transform, frame->global, &frame->pivot);
    // A starting value only. setFrameTransform copies global again, and transformAnimationData
    // then makes the result relative.
    frame->transform = frame->global;
    // The colour record is allocated only when the element is present. Within it, a multiplier
    // that is not written reads as 0, not as 100 percent.
    if (const Element* color = element.FirstChildElement(ConstValues::COLOR_TRANSFORM.c_str())) {
        frame->color = new ColorTransform;
        frame->color->alphaOffset = readInt(*color, ConstValues::A_ALPHA_OFFSET.c_str());
        frame->color->redOffset = readInt(*color, ConstValues::A_RED_OFFSET.c_str());
        frame->color->greenOffset = readInt(*color, ConstValues::A_GREEN_OFFSET.c_str());
        frame->color->blueOffset = readInt(*color, ConstValues::A_BLUE_OFFSET.c_str());
        // Multipliers are written as percentages, so 50 becomes 0.5; the offsets above are kept as
        // written.
        frame->color->alphaMultiplier = readFloat(*color, ConstValues::A_ALPHA_MULTIPLIER.c_str()) * 0.01f;
        frame->color->redMultiplier = readFloat(*color, ConstValues::A_RED_MULTIPLIER.c_str()) * 0.01f;
        frame->color->greenMultiplier = readFloat(*color, ConstValues::A_GREEN_MULTIPLIER.c_str()) * 0.01f;
        frame->color->blueMultiplier = readFloat(*color, ConstValues::A_BLUE_MULTIPLIER.c_str()) * 0.01f;
    }
    return frame;
}

// Gives each frame the sum of the durations before it as its position, then makes the last one end
// with the timeline. With a duration of 100 and three frames of 33, the positions are 0, 33 and
// 66, and the last frame grows to 34. The callers ignore the result and rely on failed() being
// checked later.
bool XMLDataParser::setFramePositions(const Element& owner, Timeline& timeline)
{
    if (timeline.frameList.empty())
        return true;
    // Summed in 64 bits so that passing INT_MAX can be detected rather than overflowing. The check
    // comes before the next frame is placed, so the cast to int stays in range.
    long long position = 0;
    for (Frame* frame : timeline.frameList) {
        frame->position = static_cast<int>(position);
        position += frame->duration;
        // Frame ends are compared as ints by the players.
        if (position > INT_MAX)
            return fail(&owner, "the frames run past the longest duration");
    }
    Frame* last = timeline.frameList.back();
    // Replaces the duration written for the last frame, whether the frames fell short of the
    // timeline or ran beyond it.
    last->duration = timeline.duration - last->position;
    return true;
}

// Rectangles and ellipses are written with the same attributes, so one body serves both and only
// the created type differs. Area must derive from IAreaData and have these members.
template <typename Area>
IAreaData* XMLDataParser::parseArea(const Element& element)
{
    auto* area = new Area;
    area->name = xmlString(element, ConstValues::A_NAME);
    area->width = readFloat(element, ConstValues::A_WIDTH.c_str());
    area->height = readFloat(element, ConstValues::A_HEIGHT.c_str());
    if (const Element* transform = element.FirstChildElement(ConstValues::TRANSFORM.c_str()))
        parseTransform(*transform, area->transform, &area->pivot);
    return area;
}

TextureAtlasData* XMLDataParser::parseTextureAtlasData(const void* rawTextureAtlasData, float scale)
{
    const auto* root = static_cast<const Element*>(rawTextureAtlasData);
    if (!startDocument(root, scale))
        return nullptr;
    // Kept apart from armatureScale, so reading an atlas at one scale leaves the skeleton's scale
    // alone.
    textureScale = scale;
    auto atlas = std::make_unique<TextureAtlasData>();
    atlas->name = xmlString(*root, ConstValues::A_NAME);
    atlas->imagePath = xmlString(*root, ConstValues::A_IMAGE_PATH);
    eachXmlChild(*root, ConstValues::SUB_TEXTURE, [&](const Element& child) {
        atlas->textureDataList.push_back(parseTextureData(child));
    });
    return failed() ? nullptr : atlas.release();
}

TextureData* XMLDataParser::parseTextureData(const Element& element)
{
    auto* texture = new TextureData;
    texture->name = xmlString(element, ConstValues::A_NAME);
    // Goes to readBool directly, so a missing attribute means not rotated.
    texture->rotated = readBool(element, ConstValues::A_ROTATED.c_str());
    // The region is divided by the scale: at scale 2, a width of 256 becomes 128.
    texture->region.x = readFloat(element, ConstValues::A_X.c_str()) / textureScale;
    texture->region.y = readFloat(element, ConstValues::A_Y.c_str()) / textureScale;
    texture->region.width = readFloat(element, ConstValues::A_WIDTH.c_str()) / textureScale;
    texture->region.height = readFloat(element, ConstValues::A_HEIGHT.c_str()) / textureScale;
    const float frameWidth = readFloat(element, ConstValues::A_FRAME_WIDTH.c_str()) / textureScale;
    const float frameHeight = readFloat(element, ConstValues::A_FRAME_HEIGHT.c_str()) / textureScale;
    // A frame is made only when both sides are above zero. With a width of 64 and no height, the
    // texture gets none, and the frame's x and y are not read.
    if (frameWidth > 0.f && frameHeight > 0.f) {
        texture->frame = new Rectangle;
        texture->frame->x = readFloat(element, ConstValues::A_FRAME_X.c_str()) / textureScale;
        texture->frame->y = readFloat(element, ConstValues::A_FRAME_Y.c_str()) / textureScale;
        texture->frame->width = frameWidth;
        texture->frame->height = frameHeight;
    }
    return texture;
}

} // namespace bones
