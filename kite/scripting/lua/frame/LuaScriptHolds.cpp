/*
 * Keeps one process-wide table from an object's address to its id and a count, and holds the
 * table's mutex for each access. add raises a count and take lowers it, while forget and clear
 * drop entries whatever their count. An entry whose id differs from the object's is left over from
 * an earlier object and counts as no hold.
 */
#include "kite/scripting/lua/frame/LuaScriptHolds.h"

#include <mutex>
#include <unordered_map>

#include "kite/base/Ref.h"

namespace kite {
namespace lua {

namespace {

struct Hold
{
    uint32_t objectId;
    uint32_t count;
};

struct HoldTable
{
    std::mutex mutex;
    std::unordered_map<const Ref*, Hold> holds;
};

// Never destroyed: objects die during the process's exit too.
HoldTable& holdTable()
{
    static HoldTable* table = new HoldTable();
    return *table;
}

} // namespace

void LuaScriptHolds::add(const Ref* object)
{
    if (!object)
        return;
    HoldTable& table = holdTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    Hold& hold = table.holds[object];
    // A leftover entry {7, 2} met by an object with id 9 becomes {9, 0} here and {9, 1} below, so
    // the old object's holds are not inherited.
    if (hold.objectId != object->_objectId)
        hold = {object->_objectId, 0};
    ++hold.count;
}

bool LuaScriptHolds::take(const Ref* object)
{
    if (!object)
        return false;
    HoldTable& table = holdTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.holds.find(object);
    if (found == table.holds.end())
        return false;
    if (found->second.objectId != object->_objectId) {
        table.holds.erase(found);
        return false;
    }
    // Entries go at zero, so the table lists only objects still held.
    if (--found->second.count == 0)
        table.holds.erase(found);
    return true;
}

uint32_t LuaScriptHolds::count(const Ref* object)
{
    if (!object)
        return 0;
    HoldTable& table = holdTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.holds.find(object);
    return found != table.holds.end() && found->second.objectId == object->_objectId ? found->second.count : 0;
}

void LuaScriptHolds::forget(const Ref* object)
{
    HoldTable& table = holdTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (!table.holds.empty())
        table.holds.erase(object);
}

void LuaScriptHolds::clear()
{
    HoldTable& table = holdTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.holds.clear();
}

} // namespace lua
} // namespace kite
