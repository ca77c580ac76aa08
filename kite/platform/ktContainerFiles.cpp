// The legacy containers' creators that read a file: they are declared with
// their classes in kite/base and defined here, beside the file utilities
// they read with, so that the base layer never calls the platform.
#include "kite/base/legacy/ktArray.h"
#include "kite/base/legacy/ktString.h"
#include "kite/platform/FileUtils.h"

#include <new>

namespace kite {

__Array* __Array::createWithContentsOfFile(const std::string& filename)
{
    __Array* array = createWithContentsOfFileThreadSafe(filename);
    if (array)
        array->autorelease();
    return array;
}

__Array* __Array::createWithContentsOfFileThreadSafe(const std::string& filename)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    const ValueVector values = fileUtils ? fileUtils->getValueVectorFromFile(filename) : ValueVector();

    __Array* array = newWithCapacity(static_cast<long>(values.size()));
    if (!array)
        return nullptr;
    for (const Value& value : values) {
        // Made without the autorelease pool: the array's reference is the
        // only one, and no thread but the main one touches the pool.
        __String* text = nullptr;
        try {
            text = new __String(value.asString());
        } catch (const std::bad_alloc&) {
            array->release();
            return nullptr;
        }
        array->addObject(text);
        text->release();
    }
    return array;
}

__String* __String::createWithContentsOfFile(const std::string& filename)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    return create(fileUtils ? fileUtils->getStringFromFile(filename) : std::string());
}

} // namespace kite
