/*
 * Maps class names to creator functions. Constructing a TInfo from a name and a function stores a
 * copy of it through getInstance and registerType, and createObject later finds that copy by name
 * and runs its creator.
 */
#include "kite/base/ObjectFactory.h"

namespace kite {

// Constant-initialised, so it is null before any static record registers.
ObjectFactory* ObjectFactory::_sharedFactory = nullptr;

// Registers nothing, unlike the constructor that takes a name and a function.
ObjectFactory::TInfo::TInfo()
    : creator(nullptr)
{
}

ObjectFactory::TInfo::TInfo(const std::string& type, Instance ins)
    : className(type)
    , creator(ins)
{
    // The map holds its own copy, so lookups do not depend on this record's lifetime.
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TInfo::TInfo(const TInfo& other)
    : className(other.className)
    , creator(other.creator)
    , creatorFunction(other.creatorFunction)
{
}

ObjectFactory::TInfo::~TInfo()
{
    className.clear();
    creator = nullptr;
    creatorFunction = nullptr;
}

ObjectFactory::TInfo& ObjectFactory::TInfo::operator=(const TInfo& other)
{
    className = other.className;
    creator = other.creator;
    creatorFunction = other.creatorFunction;
    return *this;
}

ObjectFactory* ObjectFactory::getInstance()
{
    if (!_sharedFactory)
        _sharedFactory = new ObjectFactory();
    return _sharedFactory;
}

ObjectFactory::ObjectFactory()
{
    _typeMap.max_load_factor(1.0f);
}

ObjectFactory::~ObjectFactory()
{
    _typeMap.clear();
}

void ObjectFactory::registerType(const TInfo& t)
{
    _typeMap.emplace(t.className, t);
}

Ref* ObjectFactory::createObject(const std::string& name)
{
    auto it = _typeMap.find(name);
    if (it == _typeMap.end())
        return nullptr;
    const TInfo& info = it->second;
    // The plain function pointer wins when both are set. Each is tested before its call, since
    // calling an empty std::function throws.
    if (info.creator)
        return info.creator();
    if (info.creatorFunction)
        return info.creatorFunction();
    return nullptr;
}

} // namespace kite
