/*
 * Looks up an object group's properties and objects by name, walking the objects in their stored
 * order.
 */
#include "kite/2d/tilemap/TMXObjectGroup.h"

namespace kite {

TMXObjectGroup::TMXObjectGroup()
    : _groupName("")
{}

TMXObjectGroup::~TMXObjectGroup() {}

Value TMXObjectGroup::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

ValueMap TMXObjectGroup::getObject(const std::string& objectName) const
{
    for (const Value& object : _objects) {
        // Entries that are not maps are skipped, so asValueMap below is reached only for a map.
        if (object.getType() != Value::Type::MAP)
            continue;
        const ValueMap& map = object.asValueMap();
        auto name = map.find("name");
        if (name != map.end() && name->second.asString() == objectName)
            return map;
    }
    return ValueMap();
}

} // namespace kite
