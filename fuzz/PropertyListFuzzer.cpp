// The property-list readers (XML and binary), and the XML writer over what
// they read: its output must read back.

#include "kite/platform/linux/PropertyList.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::Value root;
    std::string error;
    if (!kite::PropertyList::read(data, size, root, &error) || root.getType() != kite::Value::Type::MAP)
        return 0;
    const std::string xml = kite::PropertyList::toXml(root.asValueMap());
    kite::Value again;
    if (!kite::PropertyList::readXml(xml.data(), xml.size(), again, &error))
        abort(); // the writer produced a document its own reader refuses
    return 0;
}
