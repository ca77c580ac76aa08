#pragma once
// The release step every owning record shares, and its first-match lookup.

#include <string>
#include <vector>

namespace bones {

// Disposes and deletes every entry, then empties the list.
template <typename T>
void disposeList(std::vector<T*>& list)
{
    for (T* item : list) {
        item->dispose();
        delete item;
    }
    list.clear();
}

// The first entry whose name is name, or null.
template <typename T>
T* findByName(const std::vector<T*>& list, const std::string& name)
{
    for (T* item : list)
        if (item->name == name)
            return item;
    return nullptr;
}

} // namespace bones
