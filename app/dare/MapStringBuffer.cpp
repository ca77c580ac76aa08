/*
 * Forwards to SharedNameMap for names, locks and holds, and can also make the buffer it registers.
 */
#include "app/dare/MapStringBuffer.h"

#include "app/dare/SharedSingleton.h"

#include <cstdio>

namespace {

SharedSingleton<MapStringBuffer>& stringBufferSlot()
{
    static auto* slot = new SharedSingleton<MapStringBuffer>();
    return *slot;
}

} // namespace

SharedRef<MapStringBuffer> MapStringBuffer::getInstance()
{
    return stringBufferSlot().get();
}

void MapStringBuffer::destroy()
{
    stringBufferSlot().destroy();
}

void MapStringBuffer::insert(std::string name, StringBuffer* value)
{
    _entries.insert(name, value);
}

SharedRef<StringBuffer> MapStringBuffer::getValue(std::string name)
{
    SharedRef<StringBuffer> value = _entries.find(name);
    if (!value)
        std::printf("err: MapStringBuffer::getValue() 没有此键值\n");
    return value;
}

void MapStringBuffer::remove(std::string name)
{
    // The result is ignored, so removing an absent name prints nothing.
    _entries.remove(name);
}

void MapStringBuffer::removeAll()
{
    _entries.removeAll();
}

int32_t MapStringBuffer::length()
{
    return _entries.length();
}

void MapStringBuffer::add(std::string name, int32_t n)
{
    // Starts with one hold, owned here. If insert registers it the count goes to 2 and the release
    // leaves 1; if the name was taken it stays 1 and the release deletes the buffer.
    StringBuffer* buffer = new StringBuffer(n);
    _entries.insert(name, buffer);
    // The directory holds it now, or it was not registered and goes away.
    buffer->releaseShared();
}
