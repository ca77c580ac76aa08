/*
 * Loads an asset manifest, or just its version part, from JSON, checks it, compares it with
 * another and writes it back. parseVersion and parse both start in loadJson, which fills _json;
 * loadVersion then takes the version fields, and loadManifest adds assets and search paths on top
 * of them. A manifest refused on the way is logged and leaves the loaded flags unset. _json stays
 * in memory as the copy that gets saved: setAssetDownloadState changes it along with _assets, and
 * saveToFile writes it alone, so download states survive into the next parse and steer
 * genResumeAssetsList.
 */
#include "kite/extensions/assets-manager/Manifest.h"
#include "kite/platform/ktPathParts.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cctype>
#include <cstring>

#include "kite/base/Log.h"
#include "kite/platform/AtomicFile.h"
#include "kite/platform/FileUtils.h"

namespace kite {
namespace extension {

namespace {

const char kVersionKey[] = "version";
const char kPackageUrlKey[] = "packageUrl";
const char kManifestUrlKey[] = "remoteManifestUrl";
const char kVersionUrlKey[] = "remoteVersionUrl";
const char kGroupVersionsKey[] = "groupVersions";
const char kAssetsKey[] = "assets";
const char kSearchPathsKey[] = "searchPaths";
const char kMd5Key[] = "md5";
const char kPathKey[] = "path";
const char kCompressedKey[] = "compressed";
const char kDownloadStateKey[] = "downloadState";

// Gives an empty string both for a missing member and for one of another type; where that differs
// from a member set to "", hasStringMember is asked first.
std::string stringMember(const rapidjson::Value& object, const char* key)
{
    const auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsString())
        return "";
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

bool hasStringMember(const rapidjson::Value& object, const char* key)
{
    const auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsString();
}

// An empty path stays empty instead of becoming "/", so that root + withSlash("") is still the
// root.
std::string withSlash(const std::string& path)
{
    if (!path.empty() && path.back() != '/')
        return path + "/";
    return path;
}

// The value must be a string. Copying by length keeps embedded NUL characters, which
// isSafeRelativePath can then find and refuse.
std::string jsonString(const rapidjson::Value& value)
{
    return std::string(value.GetString(), value.GetStringLength());
}

// Whether no array or object lies deeper than `limit` levels, walked without
// recursion (writing the document back recurses once per level).
bool nestedWithin(const rapidjson::Value& root, size_t limit)
{
    // Holds the containers still to visit, each with its level. The root counts as level 1, so
    // {"a":[1]} reaches level 2: it passes a limit of 2 and fails a limit of 1. Nested scalars are
    // not queued, as they add no level.
    std::vector<std::pair<const rapidjson::Value*, size_t>> pending = {{&root, 1}};
    while (!pending.empty()) {
        const rapidjson::Value* value = pending.back().first;
        const size_t depth = pending.back().second;
        pending.pop_back();
        if (depth > limit)
            return false;
        if (value->IsArray()) {
            for (const rapidjson::Value& element : value->GetArray())
                if (element.IsArray() || element.IsObject())
                    pending.emplace_back(&element, depth + 1);
        } else if (value->IsObject()) {
            for (auto it = value->MemberBegin(); it != value->MemberEnd(); ++it)
                if (it->value.IsArray() || it->value.IsObject())
                    pending.emplace_back(&it->value, depth + 1);
        }
    }
    return true;
}

} // namespace

bool Manifest::isSafeRelativePath(const std::string& path)
{
    // A NUL is refused because C file functions would stop reading the path there, and so open a
    // different name from the one checked.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    if (path[0] == '/' || path[0] == '\\')
        return false;
    // Catches drive prefixes such as "C:/x" and also "c:x", which has no slash but still leaves
    // the manifest's folder on Windows.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        return false;
    return !ktPathHasParentPart(path, "/\\");
}

bool Manifest::isHttpUrl(const std::string& url)
{
    std::string scheme = url.substr(0, url.find("://"));
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return url.find("://") != std::string::npos && (scheme == "http" || scheme == "https");
}

// A file that cannot be loaded raises no error here: the object is simply left with its loaded
// flags false. _fileUtils is set in the initialiser list because parse already needs it.
Manifest::Manifest(const std::string& manifestUrl)
    : _versionLoaded(false)
    , _loaded(false)
    , _fileUtils(FileUtils::getInstance())
{
    if (!manifestUrl.empty())
        parse(manifestUrl);
}

Manifest::~Manifest() {}

void Manifest::loadJson(const std::string& url)
{
    // Earlier results go first, so that a load that fails later does not leave the old version or
    // assets marked as loaded.
    clear();
    if (!_fileUtils || !_fileUtils->isFileExist(url))
        return;
    const std::string fullPath = _fileUtils->fullPathForFilename(url);
    const long size = _fileUtils->getFileSize(fullPath);
    // The size is checked before the content is read, so an oversized file is not brought into
    // memory. The negative test comes first because a size of -1 cast to unsigned would become a
    // huge number.
    if (size < 0 || static_cast<unsigned long>(size) > kMaxFileBytes) {
        log("Manifest: %s is larger than %zu bytes or unreadable; refused", url.c_str(), kMaxFileBytes);
        _json.SetNull();
        return;
    }
    const std::string content = _fileUtils->getStringFromFile(fullPath);
    if (content.empty())
        return;
    // The iterative parser: a deeply nested hostile file cannot exhaust the stack.
    _json.Parse<rapidjson::kParseIterativeFlag>(content.c_str(), content.size());
    if (_json.HasParseError()) {
        log("Manifest: %s is not valid JSON (error %d at offset %zu)", url.c_str(),
            static_cast<int>(_json.GetParseError()), _json.GetErrorOffset());
        // A null document fails the IsObject test in parse and parseVersion, which is how a
        // refusal here stops the rest of the load.
        _json.SetNull();
    } else if (!nestedWithin(_json, kMaxDepth)) {
        log("Manifest: %s nests deeper than %zu levels; refused", url.c_str(), kMaxDepth);
        _json.SetNull();
    }
}

void Manifest::parseVersion(const std::string& versionUrl)
{
    loadJson(versionUrl);
    if (_json.IsObject())
        loadVersion(_json);
}

void Manifest::parse(const std::string& manifestUrl)
{
    loadJson(manifestUrl);
    if (!_json.IsObject())
        return;
    // The separator is kept: "/data/project.manifest" gives the root "/data/", to which asset
    // paths are appended directly. A name without a separator leaves _manifestRoot as it was.
    const size_t found = manifestUrl.find_last_of("/\\");
    if (found != std::string::npos)
        _manifestRoot = manifestUrl.substr(0, found + 1);
    loadManifest(_json);
}

void Manifest::clear()
{
    // With neither flag set this does nothing, so a load that fails before setting _versionLoaded
    // has to undo its own fields. _manifestRoot and _packageUrl are not reset here.
    if (!_versionLoaded && !_loaded)
        return;
    _groups.clear();
    _groupVer.clear();
    _remoteManifestUrl.clear();
    _remoteVersionUrl.clear();
    _version.clear();
    _versionLoaded = false;
    if (_loaded) {
        _assets.clear();
        _searchPaths.clear();
        _loaded = false;
    }
}

void Manifest::loadVersion(const rapidjson::Document& json)
{
    // Both URLs are read into locals and checked before a field is assigned, so a refusal at this
    // point changes nothing. An empty or missing URL is accepted.
    const std::string manifestUrl = stringMember(json, kManifestUrlKey);
    const std::string versionUrl = stringMember(json, kVersionUrlKey);
    // The URLs are fetched by the updater: only the web's own schemes.
    if ((!manifestUrl.empty() && !isHttpUrl(manifestUrl)) || (!versionUrl.empty() && !isHttpUrl(versionUrl))) {
        log("Manifest: a remote URL is not http or https; the manifest is refused");
        return;
    }
    _remoteManifestUrl = manifestUrl;
    _remoteVersionUrl = versionUrl;
    _version = stringMember(json, kVersionKey);

    const auto groups = json.FindMember(kGroupVersionsKey);
    if (groups != json.MemberEnd() && groups->value.IsObject()) {
        if (groups->value.MemberCount() > kMaxEntries) {
            log("Manifest: more than %zu groups; the manifest is refused", kMaxEntries);
            // Undone by hand, since _versionLoaded is still false and clear() would return at
            // once.
            _remoteManifestUrl.clear();
            _remoteVersionUrl.clear();
            _version.clear();
            return;
        }
        for (auto it = groups->value.MemberBegin(); it != groups->value.MemberEnd(); ++it) {
            const std::string group = jsonString(it->name);
            // _groups keeps the order of the file, which the map cannot, and versionEquals relies
            // on it. A version that is not a string is stored as "0", so each listed group has an
            // entry. For a repeated name emplace keeps the first version.
            _groups.push_back(group);
            _groupVer.emplace(group, it->value.IsString() ? jsonString(it->value) : std::string("0"));
        }
    }
    _versionLoaded = true;
}

Manifest::Asset Manifest::parseAsset(const std::string& path, const rapidjson::Value& json)
{
    Asset asset;
    // The manifest key doubles as the path unless a "path" string replaces it. An entry that is
    // not an object keeps the key as its path and defaults for the rest.
    asset.path = path;
    if (!json.IsObject())
        return asset;
    asset.md5 = stringMember(json, kMd5Key);
    // An explicit "path": "" does replace the key; loadManifest then refuses the manifest, because
    // an empty path fails isSafeRelativePath.
    if (hasStringMember(json, kPathKey))
        asset.path = stringMember(json, kPathKey);
    const auto compressed = json.FindMember(kCompressedKey);
    if (compressed != json.MemberEnd() && compressed->value.IsBool())
        asset.compressed = compressed->value.GetBool();
    const auto state = json.FindMember(kDownloadStateKey);
    if (state != json.MemberEnd() && state->value.IsInt()) {
        const int value = state->value.GetInt();
        // Any other number is treated as not started.
        if (value >= 0 && value <= static_cast<int>(DownloadState::SUCCEEDED))
            asset.downloadState = static_cast<DownloadState>(value);
    }
    return asset;
}

void Manifest::loadManifest(const rapidjson::Document& json)
{
    loadVersion(json);
    // loadVersion reports a refusal only by leaving this flag false.
    if (!_versionLoaded)
        return;

    // Everything is checked first; a hostile manifest leaves nothing behind.
    std::unordered_map<std::string, Asset> assets;
    std::vector<std::string> searchPaths;
    bool safe = true;
    const auto assetsMember = json.FindMember(kAssetsKey);
    if (assetsMember != json.MemberEnd() && assetsMember->value.IsObject()) {
        if (assetsMember->value.MemberCount() > kMaxAssets) {
            log("Manifest: more than %zu assets; the manifest is refused", kMaxAssets);
            safe = false;
        }
        for (auto it = assetsMember->value.MemberBegin(); safe && it != assetsMember->value.MemberEnd(); ++it) {
            const std::string key = jsonString(it->name);
            Asset asset = parseAsset(key, it->value);
            if (!isSafeRelativePath(asset.path)) {
                log("Manifest: asset \"%s\" has an unsafe path; the manifest is refused", key.c_str());
                safe = false;
                break;
            }
            // A repeated key keeps its first entry, since emplace does not overwrite.
            assets.emplace(key, std::move(asset));
        }
    }
    const auto paths = json.FindMember(kSearchPathsKey);
    if (safe && paths != json.MemberEnd() && paths->value.IsArray()) {
        if (paths->value.Size() > kMaxEntries) {
            log("Manifest: more than %zu search paths; the manifest is refused", kMaxEntries);
            safe = false;
        }
        for (rapidjson::SizeType i = 0; safe && i < paths->value.Size(); ++i) {
            if (!paths->value[i].IsString())
                continue;
            const std::string path = jsonString(paths->value[i]);
            // An empty entry is the manifest root itself.
            if (!path.empty() && !isSafeRelativePath(path)) {
                log("Manifest: search path \"%s\" is unsafe; the manifest is refused", path.c_str());
                safe = false;
                break;
            }
            searchPaths.push_back(path);
        }
    }
    // Starts from the present value, so a manifest without a packageUrl string leaves it
    // unchanged.
    std::string packageUrl = _packageUrl;
    if (safe && hasStringMember(json, kPackageUrlKey)) {
        // The slash is added here once, which lets genResumeAssetsList join URL and asset path
        // without a separator.
        packageUrl = withSlash(stringMember(json, kPackageUrlKey));
        if (!packageUrl.empty() && !isHttpUrl(packageUrl)) {
            log("Manifest: the package URL is not http or https; the manifest is refused");
            safe = false;
        }
    }
    if (!safe) {
        // By now loadVersion has set _versionLoaded, so clear() does run and takes back the
        // version fields and groups as well.
        clear();
        return;
    }
    _packageUrl = packageUrl;
    _assets = std::move(assets);
    _searchPaths = std::move(searchPaths);
    _loaded = true;
}

// Compares for equality only and does not tell which side is newer. Group order counts: groups 1,
// 2 differ from groups 2, 1 even when their versions match. b must not be null.
bool Manifest::versionEquals(const Manifest* b) const
{
    if (_version != b->getVersion())
        return false;
    const std::vector<std::string>& bGroups = b->getGroups();
    const std::unordered_map<std::string, std::string>& bGroupVer = b->getGroupVersions();
    if (bGroups.size() != _groups.size())
        return false;
    for (size_t i = 0; i < _groups.size(); ++i) {
        const std::string& group = _groups[i];
        if (group != bGroups[i])
            return false;
        const auto mine = _groupVer.find(group);
        const auto theirs = bGroupVer.find(group);
        if (mine == _groupVer.end() || theirs == bGroupVer.end() || mine->second != theirs->second)
            return false;
    }
    return true;
}

// Reads as the steps from this manifest to b: ADDED and MODIFIED entries carry b's asset, the one
// to fetch, while DELETED carries this manifest's own, as b has none. Assets are matched by key
// and compared by md5 alone, so a changed path or compressed flag with the same md5 gives no
// entry.
std::unordered_map<std::string, Manifest::AssetDiff> Manifest::genDiff(const Manifest* b) const
{
    std::unordered_map<std::string, AssetDiff> diff;
    const std::unordered_map<std::string, Asset>& bAssets = b->getAssets();
    for (const auto& entry : _assets) {
        const auto other = bAssets.find(entry.first);
        if (other == bAssets.end())
            diff.emplace(entry.first, AssetDiff {entry.second, DiffType::DELETED});
        else if (entry.second.md5 != other->second.md5)
            diff.emplace(entry.first, AssetDiff {other->second, DiffType::MODIFIED});
    }
    for (const auto& entry : bAssets)
        if (_assets.find(entry.first) == _assets.end())
            diff.emplace(entry.first, AssetDiff {entry.second, DiffType::ADDED});
    return diff;
}

void Manifest::genResumeAssetsList(Downloader::DownloadUnits* units) const
{
    // Units are added to what the map already holds, and an existing unit with the same key is
    // kept.
    for (const auto& entry : _assets) {
        const Asset& asset = entry.second;
        if (asset.downloadState == DownloadState::SUCCEEDED)
            continue;
        Downloader::DownloadUnit unit;
        unit.srcUrl = _packageUrl + asset.path;
        unit.storagePath = _manifestRoot + asset.path;
        // The id is the asset's key, not its path, and is the same key that setAssetDownloadState
        // expects.
        unit.customId = entry.first;
        // Only an asset already marked DOWNLOADING asks to continue a partial file; the other
        // unfinished states start afresh.
        unit.resumeDownload = asset.downloadState == DownloadState::DOWNLOADING;
        unit.md5 = asset.md5;
        units->emplace(entry.first, std::move(unit));
    }
}

std::vector<std::string> Manifest::getSearchPaths() const
{
    std::vector<std::string> paths;
    paths.push_back(_manifestRoot);
    // With root "/m/" and search paths "a", "b" the result is "/m/", "/m/b/", "/m/a/": the reverse
    // of the order prependSearchPaths puts in front.
    for (auto it = _searchPaths.rbegin(); it != _searchPaths.rend(); ++it)
        paths.push_back(_manifestRoot + withSlash(*it));
    return paths;
}

void Manifest::prependSearchPaths()
{
    if (!_fileUtils)
        return;
    std::vector<std::string> paths = _fileUtils->getSearchPaths();
    paths.insert(paths.begin(), _manifestRoot);
    // Each insert goes to the very front, so walking backwards restores the file's order: "a", "b"
    // under "/m/" end up as "/m/a/", "/m/b/", "/m/", followed by the paths that were there before.
    // A second call adds them again.
    for (auto it = _searchPaths.rbegin(); it != _searchPaths.rend(); ++it)
        paths.insert(paths.begin(), _manifestRoot + withSlash(*it));
    _fileUtils->setSearchPaths(paths);
}

void Manifest::setAssetDownloadState(const std::string& key, DownloadState state)
{
    // An unknown key is ignored. The state is set in _assets for this run and below in _json,
    // because saveToFile writes only the latter.
    const auto found = _assets.find(key);
    if (found == _assets.end())
        return;
    found->second.downloadState = state;
    if (!_json.IsObject())
        return;
    const auto assets = _json.FindMember(kAssetsKey);
    if (assets == _json.MemberEnd() || !assets->value.IsObject())
        return;
    // The loop goes on after a match, so repeated entries under the same key all receive the
    // state.
    for (auto it = assets->value.MemberBegin(); it != assets->value.MemberEnd(); ++it) {
        if (jsonString(it->name) != key || !it->value.IsObject())
            continue;
        // A member of another type is replaced: a second member of the same
        // name would be shadowed by the first when read back.
        const auto member = it->value.FindMember(kDownloadStateKey);
        // A new member's name is stored by reference, not copied, which works because the key
        // array lives as long as the program.
        if (member != it->value.MemberEnd())
            member->value.SetInt(static_cast<int>(state));
        else
            it->value.AddMember(kDownloadStateKey, rapidjson::Value(static_cast<int>(state)), _json.GetAllocator());
    }
}

bool Manifest::saveToFile(const std::string& filepath)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    // Accept recurses once per level; the depth check in loadJson bounds that, and
    // setAssetDownloadState adds only numbers, which do not deepen the document.
    _json.Accept(writer);
    std::string text(buffer.GetString(), buffer.GetSize());
    text += '\n';
    // Written beside and renamed over: a crash never leaves half a manifest.
    AtomicWriteError error;
    if (!writeFileAtomically(filepath, text.data(), text.size(), &error)) {
        log("Manifest: %s", describeAtomicWriteError(filepath, error).c_str());
        return false;
    }
    return true;
}

} // namespace extension
} // namespace kite
