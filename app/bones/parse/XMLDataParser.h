#pragma once
// Reads skeleton and texture-atlas XML documents (tinyxml2) into records,
// converting units on the way: document pixels to points (divided by the
// scale), degrees to radians, frame counts to milliseconds.
//
// The documents come with downloaded updates. The reader refuses only what
// the runtime could not play safely and says why in getError(): XML that does
// not parse, bone parents that form a cycle, frames whose positions overflow.
// Anything else loads: a number its field cannot hold (out of range, not
// finite, a negative duration) reads as 0, a frame rate that is not above 0
// as 30, and each such value is told in getNotes() for the caller's log.
// Names the format does not have are ignored.

#include "app/bones/parse/BaseDataParser.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace bones {

class AnimationData;
class ArmatureData;
class BoneData;
class DisplayData;
class Frame;
class IAreaData;
class Point;
class SkinData;
class SlotData;
class TextData;
class TextureData;
class Timeline;
class TransformTimeline;

class XMLDataParser : public BaseDataParser
{
public:
    // The root element (a const tinyxml2::XMLElement*) of an atlas document;
    // positions and sizes are divided by scale.
    TextureAtlasData* parseTextureAtlasData(const void* rawTextureAtlasData, float scale) override;
    // The root element of a skeleton document; positions divided by scale.
    BonesData* parseBonesData(const void* rawBonesData, float scale) override;

    // The same from a document's bytes.
    TextureAtlasData* parseTextureAtlasDocument(const char* bytes, size_t size, float scale);
    BonesData* parseBonesDocument(const char* bytes, size_t size, float scale);

    // Why the last parse gave null; empty after a parse that succeeded.
    const std::string& getError() const { return _error; }
    // The values the last parse read otherwise than written, with their
    // elements and lines (the first few of them).
    const std::vector<std::string>& getNotes() const { return _notes; }

    float textureScale = 1.f;
    float armatureScale = 1.f;
    int frameRate = 30;

private:
    using Element = tinyxml2::XMLElement;

    bool getBoolean(const Element& element, const char* name, bool defaultValue);
    float getNumber(const Element& element, const char* name, float valueIfAbsent, float valueIfNaN);
    // The plain ways: absent or unparsable text reads 0, and so does a
    // number outside the type's range, which is noted.
    long long readInteger(const Element& element, const char* name, long long lowest, long long highest);
    int readInt(const Element& element, const char* name);
    unsigned readUnsigned(const Element& element, const char* name);
    float readFloat(const Element& element, const char* name);
    bool readBool(const Element& element, const char* name);
    // An int count of frames in milliseconds at the document's frame rate.
    int readDuration(const Element& element, const char* name);

    ArmatureData* parseArmatureData(const Element& element);
    BoneData* parseBoneData(const Element& element);
    SkinData* parseSkinData(const Element& element);
    SlotData* parseSlotData(const Element& element);
    DisplayData* parseDisplayData(const Element& element);
    TextData* parseTextData(const Element& element);
    AnimationData* parseAnimationData(const Element& element, ArmatureData* armatureData);
    TransformTimeline* parseTransformTimeline(const Element& element, int duration);
    TransformFrame* parseTransformFrame(const Element& element);
    // A RectangleData or an EllipseData.
    template <typename Area>
    IAreaData* parseArea(const Element& element);
    TextureData* parseTextureData(const Element& element);
    void parseTransform(const Element& element, Transform& transform, Point* pivot);
    void parseFrame(const Element& element, Frame& frame);
    // Positions of frames from their durations; false when they overflow.
    bool setFramePositions(const Element& owner, Timeline& timeline);

    // The document's root element, or null with the error set.
    const Element* parseDocument(tinyxml2::XMLDocument& document, const char* bytes, size_t size);
    // Clears the error and checks the root and the scale.
    bool startDocument(const Element* root, float scale);
    // Keeps the first failure's message (with the element and its line); false.
    bool fail(const Element* element, const std::string& message);
    bool failed() const { return !_error.empty(); }
    // Keeps a value read otherwise than written, with its element and line.
    void note(const Element& element, const std::string& message);
    void noteValue(const Element& element, const char* name, const char* text, const char* readAs);

    std::string _error;
    std::vector<std::string> _notes;
};

} // namespace bones
