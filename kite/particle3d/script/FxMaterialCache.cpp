#include "kite/particle3d/script/FxMaterialCache.h"

#include "kite/base/Log.h"
#include "kite/particle3d/script/FxMaterial.h"
#include "kite/particle3d/script/FxScriptCompiler.h"
#include "kite/particle3d/script/FxTranslateManager.h"
#include "kite/platform/FileUtils.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kite {

namespace {

const char kFxMaterialSuffix[] = ".material";
constexpr size_t kFxMaterialSuffixLength = sizeof(kFxMaterialSuffix) - 1;

bool fxMaterialIsScriptPath(const char* path)
{
    const std::string text(path ? path : "");
    // At least one character before the suffix.
    return text.size() > kFxMaterialSuffixLength && text.compare(text.size() - kFxMaterialSuffixLength, kFxMaterialSuffixLength, kFxMaterialSuffix) == 0;
}

// True when path lies inside root (both canonical, compared by component).
bool fxMaterialIsInside(const std::filesystem::path& path, const std::filesystem::path& root)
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
std::filesystem::path fxMaterialCanonical(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return error ? std::filesystem::path() : canonical;
}

// Collects the material scripts below folder that stay inside root,
// bounded in depth and entries, sorted so the first-definition rule does
// not depend on the file system's listing order.
std::vector<std::string> fxMaterialListScripts(const std::filesystem::path& folder,
                                               const std::filesystem::path& root)
{
    std::vector<std::string> scripts;
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    int entries = 0;
    for (const std::filesystem::recursive_directory_iterator end; !error && it != end;
         it.increment(error)) {
        if (++entries > FxMaterialCache::MAX_FOLDER_ENTRIES) {
            log("material folder %s: more than %d entries, the rest is skipped",
                folder.c_str(), FxMaterialCache::MAX_FOLDER_ENTRIES);
            break;
        }
        std::error_code statusError;
        const std::filesystem::file_status status = it->status(statusError);
        if (statusError)
            continue;
        if (std::filesystem::is_directory(status)) {
            // Links to folders are not followed by the iterator; depth is
            // bounded for plain folders.
            if (it.depth() + 1 >= FxMaterialCache::MAX_FOLDER_DEPTH)
                it.disable_recursion_pending();
            continue;
        }
        if (!std::filesystem::is_regular_file(status) || !fxMaterialIsScriptPath(it->path().c_str()))
            continue;
        // A link may point anywhere: only scripts inside the search path.
        const std::filesystem::path target = fxMaterialCanonical(it->path());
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
    std::vector<std::filesystem::path> walked;
    for (const std::string& searchPath : files->getSearchPaths()) {
        // A relative search path (the empty one too) lies in the bundle, not
        // in the working folder.
        const std::string searchFolder = files->fullPathForFolder(searchPath);
        if (searchFolder.empty())
            continue;
        const std::filesystem::path root = fxMaterialCanonical(searchFolder);
        if (root.empty())
            continue;
        const std::filesystem::path start = fxMaterialCanonical(
            absolute ? std::filesystem::path(folder) : std::filesystem::path(searchFolder) / folder);
        if (start.empty() || !fxMaterialIsInside(start, root) || !std::filesystem::is_directory(start))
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
