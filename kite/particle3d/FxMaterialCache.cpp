#include "kite/particle3d/FxMaterialCache.h"

#include "kite/base/Log.h"
#include "kite/particle3d/FxMaterial.h"
#include "kite/particle3d/FxScriptCompiler.h"
#include "kite/particle3d/FxTranslateManager.h"
#include "kite/platform/FileUtils.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kite {

namespace fs = std::filesystem;

namespace {

const char kMaterialSuffix[] = ".material";
constexpr size_t kMaterialSuffixLength = sizeof(kMaterialSuffix) - 1;

bool fxMaterialIsScriptPath(const char* path)
{
    const std::string text(path ? path : "");
    // At least one character before the suffix.
    return text.size() > kMaterialSuffixLength && text.compare(text.size() - kMaterialSuffixLength, kMaterialSuffixLength, kMaterialSuffix) == 0;
}

// True when path lies inside root (both canonical, compared by component).
bool fxMaterialIsInside(const fs::path& path, const fs::path& root)
{
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == root.end())
            return true; // root ended in a separator
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

// The canonical form of path, or empty when it does not exist.
fs::path fxMaterialCanonical(const fs::path& path)
{
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    return error ? fs::path() : canonical;
}

// Collects the material scripts below folder that stay inside root,
// bounded in depth and entries, sorted so the first-definition rule does
// not depend on the file system's listing order.
std::vector<std::string> fxMaterialListScripts(const fs::path& folder,
                                               const fs::path& root)
{
    std::vector<std::string> scripts;
    std::error_code error;
    fs::recursive_directory_iterator it(
        folder, fs::directory_options::skip_permission_denied, error);
    int entries = 0;
    for (const fs::recursive_directory_iterator end; !error && it != end;
         it.increment(error)) {
        if (++entries > FxMaterialCache::MAX_FOLDER_ENTRIES) {
            log("material folder %s: more than %d entries, the rest is skipped",
                folder.c_str(), FxMaterialCache::MAX_FOLDER_ENTRIES);
            break;
        }
        std::error_code statusError;
        const fs::file_status status = it->status(statusError);
        if (statusError)
            continue;
        if (fs::is_directory(status)) {
            // Links to folders are not followed by the iterator; depth is
            // bounded for plain folders.
            if (it.depth() + 1 >= FxMaterialCache::MAX_FOLDER_DEPTH)
                it.disable_recursion_pending();
            continue;
        }
        if (!fs::is_regular_file(status) || !fxMaterialIsScriptPath(it->path().c_str()))
            continue;
        // A link may point anywhere: only scripts inside the search path.
        const fs::path target = fxMaterialCanonical(it->path());
        if (target.empty() || !fxMaterialIsInside(target, root))
            continue;
        scripts.push_back(it->path().string());
    }
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

} // namespace

FxMaterialCache* FxMaterialCache::Instance()
{
    static FxMaterialCache cache;
    return &cache;
}

FxMaterialCache::~FxMaterialCache()
{
    for (FxMaterial* material : _materials)
        material->release();
}

FxMaterial* FxMaterialCache::getMaterial(const std::string& name) const
{
    for (FxMaterial* material : _materials)
        if (material->name == name)
            return material;
    return nullptr;
}

void FxMaterialCache::addMaterial(FxMaterial* material)
{
    if (!material || getMaterial(material->name))
        return;
    material->retain();
    _materials.push_back(material);
}

bool FxMaterialCache::loadMaterials(const std::string& file)
{
    bool isFirstCompile = false;
    const FxAbstractNodeList* nodes = FxScriptCompiler::Instance()->compile(file, isFirstCompile);
    if (!nodes || nodes->empty())
        return false;
    if (isFirstCompile)
        FxTranslateManager::Instance()->translateMaterialSystem(this, nodes);
    return true;
}

bool FxMaterialCache::loadMaterialsFromSearchPaths(
    const std::string& folder, std::vector<std::string>* loaded)
{
    if (folder.empty())
        return false;
    FileUtils* files = FileUtils::getInstance();
    const bool absolute = files->isAbsolutePath(folder);
    bool any = false;
    std::vector<fs::path> walked;
    for (const std::string& searchPath : files->getSearchPaths()) {
        const fs::path root = fxMaterialCanonical(searchPath);
        if (root.empty())
            continue;
        const fs::path start = fxMaterialCanonical(
            absolute ? fs::path(folder) : fs::path(searchPath) / folder);
        if (start.empty() || !fxMaterialIsInside(start, root) || !fs::is_directory(start))
            continue;
        // Search paths may repeat or nest: each folder is walked once.
        if (std::find(walked.begin(), walked.end(), start) != walked.end())
            continue;
        walked.push_back(start);
        for (const std::string& script : fxMaterialListScripts(start, root)) {
            if (!loadMaterials(script))
                continue;
            any = true;
            if (loaded)
                loaded->push_back(script);
        }
        // An absolute folder is walked once, under the first path holding it.
        if (absolute)
            break;
    }
    return any;
}

int iterPath(const char* path, const struct stat* /*info*/, int typeflag)
{
    if (typeflag == 0 && fxMaterialIsScriptPath(path))
        FxMaterialCache::Instance()->loadMaterials(path);
    return 0;
}

} // namespace kite
