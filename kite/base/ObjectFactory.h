#pragma once
// Process-wide registry from a class name to a function that makes an object
// of that class. Classes register before main through a static TInfo record.

#include <functional>
#include <string>
#include <unordered_map>

namespace kite {

class Ref;

class ObjectFactory
{
public:
    typedef Ref* (*Instance)();
    typedef std::function<Ref*()> InstanceFunc;

    struct TInfo
    {
        TInfo();
        // Stores the name and the function and registers a copy of the record
        // with the factory at once.
        TInfo(const std::string& type, Instance ins);
        TInfo(const TInfo& other);
        ~TInfo();
        TInfo& operator=(const TInfo& other);

        std::string className;
        Instance creator;
        InstanceFunc creatorFunction;
    };

    // Creates the registry on the first call, so it exists for the first
    // static record whatever the order of static initialisation.
    static ObjectFactory* getInstance();

    // Keeps a copy under the record's name; a name already registered keeps
    // its first record.
    void registerType(const TInfo& t);

    // Runs the creator registered under the name and returns what it makes
    // (autoreleased, as the classes' creators make it). Null for an unknown
    // name or a record without a creator.
    Ref* createObject(const std::string& name);

    virtual ~ObjectFactory();

protected:
    ObjectFactory();
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    std::unordered_map<std::string, TInfo> _typeMap;

    static ObjectFactory* _sharedFactory;
};

} // namespace kite
