#pragma once
// What bones and slots share: a name, the bind pose, the application's
// offset, the armature-space result of the last update and the tree links.

#include "app/bones/data/Geometry.h"
#include "app/bones/data/Transform.h"

#include <string>

namespace bones {

class Armature;
class Bone;

class Object
{
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual bool getVisible() const { return visible; }
    virtual void setVisible(bool value) { visible = value; }
    virtual Armature* getArmature() const { return armature; }
    virtual Bone* getParent() const { return parent; }
    // Leaves the armature it belonged to, then joins the new one (if any).
    virtual void setArmature(Armature* value);
    // Only stores the pointer; the parent's child lists are the parent's.
    virtual void setParent(Bone* value) { parent = value; }
    virtual ~Object();
    // Drops the links and releases userData; safe to run again.
    virtual void dispose();

    bool inheritRotation = true;
    bool inheritScale = true;
    std::string name;
    Transform global;
    Transform origin;
    Transform offset;
    Matrix globalMatrix;
    void* userData = nullptr; // owned
    bool visible = true;
    Armature* armature = nullptr;
    Bone* parent = nullptr;
};

} // namespace bones
