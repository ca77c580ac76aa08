#include "kite/particle3d/script/materials/FxMaterialCache.h"

#include "kite/base/Log.h"
#include "kite/particle3d/script/materials/FxMaterial.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/script/materials/KTFxMaterialTranslator.h"
#include "kite/platform/FileSystem.h"
#include "kite/platform/FileUtils.h"

#include <algorithm>
#include <cerrno>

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
bool fxMaterialIsInside(const std::string& path, const std::string& root)
{
    if (root.empty() || root.back() == '/')
        return path.compare(0, root.size(), root) == 0; // root ended in a separator
    return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

// The canonical form of path, or empty when it does not exist.
std::string fxMaterialCanonical(const std::string& path)
{
    std::string canonical;
    return FileSystem::canonicalPath(path, &canonical) ? canonical : std::string();
}

std::string fxMaterialJoin(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Walks folder (at depth below top, its entries counted in entries) depth
// first in the file system's listing order, collecting the material scripts
// that stay inside root. A folder that may not be read is skipped; any other
// folder that cannot be read, or too many entries, ends the whole walk
// (false).
bool fxMaterialWalk(const std::string& top, const std::string& folder, const std::string& root, int depth,
                    int& entries, std::vector<std::string>& scripts)
{
    std::vector<std::string> names;
    if (!FileSystem::listFolder(folder, &names))
        return depth > 0 && errno == EACCES;
    for (const std::string& name : names) {
        if (++entries > FxMaterialCache::MAX_FOLDER_ENTRIES) {
            log("material folder %s: more than %d entries, the rest is skipped",
                top.c_str(), FxMaterialCache::MAX_FOLDER_ENTRIES);
            return false;
        }
        const std::string path = fxMaterialJoin(folder, name);
        const FileSystem::EntryType type = FileSystem::typeOf(path);
        if (type == FileSystem::EntryType::FOLDER) {
            // Links to folders are not followed; depth is bounded for plain
            // folders.
            if (depth + 1 < FxMaterialCache::MAX_FOLDER_DEPTH && FileSystem::typeOfEntry(path) == FileSystem::EntryType::FOLDER && !fxMaterialWalk(top, path, root, depth + 1, entries, scripts))
                return false;
            continue;
        }
        if (type != FileSystem::EntryType::REGULAR || !fxMaterialIsScriptPath(path.c_str()))
            continue;
        // A link may point anywhere: only scripts inside the search path.
        const std::string target = fxMaterialCanonical(path);
        if (target.empty() || !fxMaterialIsInside(target, root))
            continue;
        scripts.push_back(path);
    }
    return true;
}

// Collects the material scripts below folder that stay inside root,
// bounded in depth and entries, sorted so the first-definition rule does
// not depend on the file system's listing order.
std::vector<std::string> fxMaterialListScripts(const std::string& folder, const std::string& root)
{
    std::vector<std::string> scripts;
    int entries = 0;
    fxMaterialWalk(folder, folder, root, 0, entries, scripts);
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
        KTFxMaterialTranslator::Instance()->translateMaterials(this, nodes);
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
    std::vector<std::string> walked;
    for (const std::string& searchPath : files->getSearchPaths()) {
        // A relative search path (the empty one too) lies in the bundle, not
        // in the working folder.
        const std::string searchFolder = files->fullPathForFolder(searchPath);
        if (searchFolder.empty())
            continue;
        const std::string root = fxMaterialCanonical(searchFolder);
        if (root.empty())
            continue;
        const std::string start = fxMaterialCanonical(absolute ? folder : fxMaterialJoin(searchFolder, folder));
        if (start.empty() || !fxMaterialIsInside(start, root) || FileSystem::typeOf(start) != FileSystem::EntryType::FOLDER)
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
