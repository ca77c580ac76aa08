#pragma once
// Names to shared containers of class "StringBuffer" (class "MapStringBuffer" of module
// "dAre"), so that one Lua state finds what another made. Names compare as
// exact byte strings. The directory holds each registered container until
// its name is removed.

#include "app/dare/StringBuffer.h"
#include "app/dare/SharedCount.h"
#include "app/dare/SharedNameMap.h"
#include "app/dare/SharedRef.h"

#include <cstdint>
#include <string>

class MapStringBuffer : public SharedCount<MapStringBuffer>
{
public:
    MapStringBuffer() = default;

    // A hold on the process-wide directory, made on first use.
    static SharedRef<MapStringBuffer> getInstance();
    // Forgets the process-wide directory (its names, not the StringBuffers
    // other holders keep); the next getInstance makes a new, empty one.
    static void destroy();

    // A name already present keeps its StringBuffer.
    void insert(std::string name, StringBuffer* value);
    // A hold on the StringBuffer of the name; null, with one line printed, when absent.
    SharedRef<StringBuffer> getValue(std::string name);
    void remove(std::string name);
    void removeAll();
    int32_t length();
    // Makes a buffer of n slots under the name; a name already present
    // keeps its buffer and the new one is dropped.
    void add(std::string name, int32_t n);

private:
    friend class SharedCount<MapStringBuffer>;
    ~MapStringBuffer() = default;

    SharedNameMap<StringBuffer> _entries;
};
