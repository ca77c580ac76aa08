#pragma once
// The process-wide list of materials read from material scripts, in the
// order they were added; the first material of a name wins. Techniques look
// their material up by name while a particle script is translated, so a
// system's material folder is loaded before its script. Main thread only.

#include <string>
#include <vector>

// The walk step's entry information, as the platform's file-tree walk hands it.
struct stat;

namespace kite {

class FxMaterial;

class FxMaterialCache
{
public:
    // The walk of a material folder stops descending below this depth and
    // stops altogether after this many entries, so that a huge or looping
    // tree cannot stall loading.
    static constexpr int MAX_FOLDER_DEPTH = 8;
    static constexpr int MAX_FOLDER_ENTRIES = 4096;

    static FxMaterialCache* Instance();

    FxMaterialCache() = default;
    ~FxMaterialCache();
    FxMaterialCache(const FxMaterialCache&) = delete;
    FxMaterialCache& operator=(const FxMaterialCache&) = delete;

    // The first material of that exact name, or null.
    FxMaterial* getMaterial(const std::string& name) const;
    // Retains and appends the material unless its name is taken already.
    void addMaterial(FxMaterial* material);
    size_t getMaterialCount() const { return _materials.size(); }

    // Compiles the script and, the first time, translates its materials
    // into this cache. False when the script is missing, unreadable or
    // holds nothing.
    bool loadMaterials(const std::string& file);
    // Loads every ".material" file below folder. A relative folder is looked
    // for under each search path, in order; an absolute one must lie inside
    // a search path. Neither the folder nor a file found in it may lead
    // outside that search path (through ".." or a link). True when at least
    // one script gave materials (now or before); loaded, when given, gets
    // the path of each such script.
    bool loadMaterialsFromSearchPaths(const std::string& folder,
                                      std::vector<std::string>* loaded = nullptr);

private:
    std::vector<FxMaterial*> _materials;
};

// The walk's step for one entry: a plain file (typeflag 0) whose path ends
// in ".material" (case-sensitive) is loaded into the cache. Answers 0 so the
// walk goes on.
int iterPath(const char* path, const struct stat* info, int typeflag);

} // namespace kite
