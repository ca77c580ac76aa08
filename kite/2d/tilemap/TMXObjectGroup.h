#pragma once
// kite::TMXObjectGroup: one object group of a TMX map: its name, its offset
// in pixels, its properties and its objects, each a map of values ("name",
// "type", "gid", "x", "y", "width", "height", optional "points" or
// "polylinePoints", and one entry per object property).

#include "kite/base/Ref.h"
#include "kite/base/Value.h"
#include "kite/math/Vec2.h"

#include <string>

namespace kite {

class TMXObjectGroup : public Ref
{
public:
    TMXObjectGroup();
    ~TMXObjectGroup() override;

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& groupName) { _groupName = groupName; }

    // A copy of the property, or a null Value.
    Value getProperty(const std::string& propertyName) const;
    // A copy of the first object whose "name" reads as objectName, or an
    // empty map.
    ValueMap getObject(const std::string& objectName) const;

    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueVector& getObjects() { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

protected:
    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;
};

} // namespace kite
