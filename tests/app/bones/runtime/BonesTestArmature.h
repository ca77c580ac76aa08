/*
 * Builds a live armature out of skeleton XML and lets tests watch what the runtime does to its
 * displays and events. The XML is parsed into a data record, a builder turns the record's bones
 * and default skin into runtime objects, and slots then move displays in and out of a plain vector
 * that stands for the draw order. Raw pointers into the record go to the armature, its slots and
 * its animation, so the record has to outlive the builder. The builder owns the armature and the
 * displays, and the armature owns its dispatcher.
 */
#pragma once
// The engine side of an armature for the runtime's tests: a display
// container that records its children in draw order, displays that record
// what the slot pushed to them, a dispatcher that logs the events it is
// handed, and a builder that makes an armature from skeleton XML through
// the reader.

#include "app/bones/runtime/Animation.h"
#include "app/bones/runtime/AnimationState.h"
#include "app/bones/runtime/Armature.h"
#include "app/bones/data/ArmatureData.h"
#include "app/bones/runtime/Bone.h"
#include "app/bones/data/BoneData.h"
#include "app/bones/data/BonesData.h"
#include "app/bones/data/DisplayData.h"
#include "app/bones/runtime/IEventDispatcher.h"
#include "app/bones/data/SkinData.h"
#include "app/bones/runtime/Slot.h"
#include "app/bones/data/SlotData.h"
#include "app/bones/parse/XMLDataParser.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bones {
namespace test {

struct TestDisplay
{
    std::string name;
    bool visible = true;
    BlendMode blendMode = BLEND_NORMAL;
    // Holds its default until updateDisplayTransform copies the slot's global matrix here.
    Matrix matrix;
};

// An armature's container; as a child armature's display it is a display too.
struct TestContainer : TestDisplay
{
    std::vector<TestDisplay*> children;

    // Joins the names with single spaces, first drawn first, as in "body/a arm hand"; an empty
    // container gives an empty string.
    std::string names() const
    {
        std::string out;
        for (const TestDisplay* child : children)
            out += (out.empty() ? "" : " ") + child->name;
        return out;
    }
};

class TestSlot : public Slot
{
public:
    using Slot::Slot;
    // The qualified call names the version that runs, since a destructor never reaches an override
    // further down. It may follow an explicit dispose, so that method has to bear a second call.
    ~TestSlot() override { TestSlot::dispose(); }

    // The engine slot owns the child armatures of its display list.
    void dispose() override
    {
        // Goes before the base dispose, while the list still holds the entries to free.
        disposeDisplayList();
        Slot::dispose();
    }

    Rectangle getBoundingBox() override { return Rectangle(); }
    // The index is the position in the container's vector, or -1 when there is no container, no
    // display, or the display is not among the children.
    int getDisplayZIndex() const override
    {
        if (!_container || !display)
            return -1;
        auto it = std::find(_container->children.begin(), _container->children.end(), display);
        return it == _container->children.end() ? -1 : static_cast<int>(it - _container->children.begin());
    }
    // The void pointer must have been made from a TestDisplay pointer, as TestArmature's
    // constructor does; it is cast back to that type first and only then down to the container.
    void addDisplayToContainer(void* container, int zIndex) override
    {
        if (!display || !container)
            return;
        // Taking the display out first keeps it from being listed twice, and zIndex then counts
        // positions among the remaining children.
        removeDisplayFromContainer();
        _container = static_cast<TestContainer*>(static_cast<TestDisplay*>(container));
        auto& children = _container->children;
        auto* shown = static_cast<TestDisplay*>(display);
        // With two other children, 0 inserts at the front and 1 between them, while 2, anything
        // larger, or a negative index appends.
        if (zIndex < 0 || static_cast<size_t>(zIndex) >= children.size())
            children.push_back(shown);
        else
            children.insert(children.begin() + zIndex, shown);
    }
    // Looks for the current display, so it must run before display is pointed at another one.
    void removeDisplayFromContainer() override
    {
        if (!_container)
            return;
        auto& children = _container->children;
        children.erase(std::remove(children.begin(), children.end(), display), children.end());
        _container = nullptr;
    }
    // Nothing to free: BuiltArmature keeps the test displays in its own vector.
    void disposeDisplay() override {}
    void disposeDisplayList() override
    {
        for (auto& entry : displayList) {
            // Entries of other kinds are displays this slot does not own, so they are left alone.
            if (entry.second == DISPLAY_ARMATURE && entry.first) {
                auto* child = static_cast<Armature*>(entry.first);
                child->dispose();
                delete child;
                // Clearing the entry makes a second call skip it instead of deleting the armature
                // twice.
                entry.first = nullptr;
            }
        }
        childArmature = nullptr;
    }
    void updateDisplay(void*) override {}
    void updateDisplayBlendMode(BlendMode value) override
    {
        if (shown())
            shown()->blendMode = value;
    }
    void updateDisplayVisible(bool value) override
    {
        // A display shows just when both the passed value and the slot's own visible flag are
        // true.
        if (shown())
            shown()->visible = value && visible;
    }
    void updateDisplayTransform() override
    {
        if (shown())
            shown()->matrix = globalMatrix;
    }

private:
    // Null while a child armature is showing, so the blend mode, visibility and transform updates
    // leave that armature's container untouched.
    TestDisplay* shown() const { return childArmature ? nullptr : static_cast<TestDisplay*>(display); }

    // Not owned; set when the display is added and cleared when it is removed.
    TestContainer* _container = nullptr;
};

class TestArmature : public Armature
{
public:
    TestArmature(ArmatureData* data, IEventDispatcher* dispatcher)
        : Armature(data, new Animation(), dispatcher, static_cast<TestDisplay*>(&container))
    {
        container.name = data->name;
    }
    // Disposing here rather than leaving it to the base destructor means the container member
    // still exists meanwhile.
    ~TestArmature() override { Armature::dispose(); }
    Rectangle getBoundingBox() override { return Rectangle(); }

    TestContainer container;
};

// Logs "type:state" (and ":label" for frame events) of every event it is
// handed; a handler may act on them.
class LogDispatcher : public IEventDispatcher
{
public:
    explicit LogDispatcher(std::vector<std::string>* log)
        : _log(log)
    {
    }
    void dispose() override {}
    void dispatchEvent(EventData* event) override
    {
        if (_log) {
            // An event without an animation state logs "-" in its place, so a start event of the
            // clip "ease" reads "start:ease" and one with no state "start:-".
            std::string line = event->getStringType() + ":" + (event->animationState ? event->animationState->name : std::string("-"));
            if (!event->frameLabel.empty())
                line += ":" + event->frameLabel;
            _log->push_back(line);
        }
        // Runs after the line is logged, so events the handler sets off are logged behind the one
        // that caused them.
        if (handler)
            handler(event);
    }
    bool hasEvent(EventData::EventType) const override { return true; }

    std::function<void(EventData*)> handler;

private:
    std::vector<std::string>* _log;
};

// The caller owns the result, which is null when the parser returns null; tests assert it before
// they use it.
inline std::unique_ptr<BonesData> readSkeleton(const std::string& xml)
{
    XMLDataParser parser;
    return std::unique_ptr<BonesData>(parser.parseBonesDocument(xml.data(), xml.size(), 1.f));
}

// An armature of the record's bones and default skin, one test display per
// display data (the displays live in displays).
class BuiltArmature
{
public:
    BuiltArmature(ArmatureData* data, std::vector<std::string>* log)
    {
        auto* dispatcher = new LogDispatcher(log);
        this->dispatcher = dispatcher;
        armature = new TestArmature(data, dispatcher);
        armature->name = data->name;
        // A bone naming a parent the armature does not have is left outside it, so the list must
        // give parents before their children.
        for (BoneData* boneData : data->boneDataList) {
            auto* bone = new Bone();
            bone->name = boneData->name;
            bone->origin = boneData->transform;
            bone->inheritRotation = boneData->inheritRotation;
            bone->inheritScale = boneData->inheritScale;
            if (boneData->parent.empty())
                armature->addBone(bone);
            else
                armature->addBone(bone, boneData->parent);
        }
        if (SkinData* skin = data->getDefaultSkinData()) {
            for (SlotData* slotData : skin->slotDataList) {
                auto* slot = new TestSlot(slotData);
                slot->name = slotData->name;
                slot->originZOrder = slotData->zOrder;
                Slot::DisplayList list;
                for (DisplayData* displayData : slotData->displayDataList) {
                    // Each display is allocated on its own, so the raw pointers given to slots
                    // stay valid when the vector grows.
                    displays.push_back(std::make_unique<TestDisplay>());
                    displays.back()->name = displayData->name;
                    // List order is display index order: the walker's body gets body/a, body/b and
                    // body/c as 0, 1 and 2.
                    list.emplace_back(displays.back().get(), DISPLAY_IMAGE);
                }
                armature->addSlot(slot, slotData->parent);
                slot->setDisplayList(list, false);
            }
        }
        armature->getAnimation()->setAnimationDataList(data->animationDataList);
    }
    // The displays member is destroyed after this body, so the slots are gone before the displays
    // they point to. Deleting the armature disposes it a second time.
    ~BuiltArmature()
    {
        if (armature)
            armature->dispose();
        delete armature;
    }
    // A copy would delete the same armature twice.
    BuiltArmature(const BuiltArmature&) = delete;
    BuiltArmature& operator=(const BuiltArmature&) = delete;

    Animation& animation() const { return *armature->getAnimation(); }
    // The name must be that of an existing bone, because the lookup is dereferenced unchecked.
    Bone& bone(const char* name) const { return *armature->getBone(name); }

    TestArmature* armature = nullptr;
    LogDispatcher* dispatcher = nullptr; // owned by the armature
    std::vector<std::unique_ptr<TestDisplay>> displays;
};

} // namespace test
} // namespace bones
