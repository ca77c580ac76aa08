/*
 * Moves an object from one armature's registry to another's and drops its links on disposal.
 */
#include "app/bones/runtime/Object.h"

#include "app/bones/runtime/Armature.h"

namespace bones {

Object::Object() = default;

Object::~Object()
{
    Object::dispose();
}

void Object::setArmature(Armature* value)
{
    if (armature)
        armature->removeObject(this);
    armature = value;
    if (armature)
        armature->addObject(this);
}

void Object::dispose()
{
    armature = nullptr;
    parent = nullptr;
    // Frees raw memory without running a destructor, so userData must come from operator new and
    // need no cleanup of its own.
    operator delete(userData);
    userData = nullptr;
}

} // namespace bones
