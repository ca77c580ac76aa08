#pragma once
// The in-memory form of an asset manifest: a JSON file naming a version, the
// URLs of a newer version and of its files, and every asset file with its
// md5 digest. The version file has the same format; only its version part is
// read. Main thread only.
//
// Manifests come from the update server, so what they name is checked before
// it is used: a manifest whose asset paths or search paths are empty,
// absolute, hold a ".." component or a NUL byte, whose URLs are not http or
// https, or which exceeds the size and count limits below is refused as a
// whole (it reads as not loaded).

#include "kite/base/Ref.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kite/extensions/assets-manager/Downloader.h"

namespace kite {

class FileUtils;

namespace extension {

class Manifest : public Ref
{
public:
    enum class DownloadState : int32_t
    {
        NOT_STARTED = 0,
        DOWNLOADING = 1,
        SUCCEEDED = 2,
    };

    struct Asset
    {
        // The digest as written in the manifest (hex text).
        std::string md5;
        // Relative to the package URL and to the manifest root.
        std::string path;
        // A zip archive to unpack after download.
        bool compressed = false;
        DownloadState downloadState = DownloadState::NOT_STARTED;
    };

    enum class DiffType : int32_t
    {
        ADDED = 0,
        DELETED = 1,
        MODIFIED = 2,
    };

    struct AssetDiff
    {
        Asset asset;
        DiffType type;
    };

    // Limits of what a manifest may hold; a larger one is refused.
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr size_t kMaxAssets = 200000;
    static constexpr size_t kMaxEntries = 1000; // search paths, groups
    static constexpr size_t kMaxDepth = 64; // nested arrays and objects

    // An empty path makes an empty manifest; otherwise `parse` reads it.
    explicit Manifest(const std::string& manifestUrl = "");
    ~Manifest() override;

    // Reads the whole manifest / only its version part. A missing or empty
    // file reads the earlier document again.
    void parse(const std::string& manifestUrl);
    void parseVersion(const std::string& versionUrl);

    bool isVersionLoaded() const { return _versionLoaded; }
    bool isLoaded() const { return _loaded; }

    // Same version and the same groups, in the same order, with the same versions.
    bool versionEquals(const Manifest* b) const;
    const std::string& getVersion() const { return _version; }

    // The differences from this manifest to `b`, keyed by asset key:
    // DELETED (this manifest's asset), MODIFIED and ADDED (b's asset).
    std::unordered_map<std::string, AssetDiff> genDiff(const Manifest* b) const;

    const std::unordered_map<std::string, Asset>& getAssets() const { return _assets; }

    // Adds one unit per asset not yet SUCCEEDED (an existing unit of the same
    // key is kept): package URL + path to manifest root + path, the asset key
    // as custom id, resumed when DOWNLOADING, with the asset's md5 to check.
    void genResumeAssetsList(Downloader::DownloadUnits* units) const;

    // The manifest root, then root + each search path from the last to the first.
    std::vector<std::string> getSearchPaths() const;
    // Puts root + first entry, ..., root + last entry, root in front of the
    // file utilities' search paths.
    void prependSearchPaths();

    const std::string& getPackageUrl() const { return _packageUrl; }
    const std::string& getManifestFileUrl() const { return _remoteManifestUrl; }
    const std::string& getVersionFileUrl() const { return _remoteVersionUrl; }
    // Directory of the file last parsed, with its trailing separator.
    const std::string& getManifestRoot() const { return _manifestRoot; }
    const std::vector<std::string>& getGroups() const { return _groups; }
    const std::unordered_map<std::string, std::string>& getGroupVersions() const { return _groupVer; }

    // Records the state in the assets map and in the document (added as a
    // "downloadState" member where the asset object has none).
    void setAssetDownloadState(const std::string& key, DownloadState state);

    // Writes the document, pretty-printed with 4 spaces, then a newline.
    // False when the file cannot be written.
    bool saveToFile(const std::string& filepath);

    // A path that stays inside the folder it is appended to: not empty, not
    // absolute (no leading "/" or "\", no drive letter), no ".." component
    // (between "/" or "\"), no NUL byte.
    static bool isSafeRelativePath(const std::string& path);
    // An http:// or https:// URL (case-insensitive scheme); empty is allowed
    // by callers that treat it as "none".
    static bool isHttpUrl(const std::string& url);

protected:
    void loadJson(const std::string& url);
    void loadVersion(const rapidjson::Document& json);
    void loadManifest(const rapidjson::Document& json);
    Asset parseAsset(const std::string& path, const rapidjson::Value& json);
    void clear();

private:
    bool _versionLoaded;
    bool _loaded;
    FileUtils* _fileUtils;
    std::string _manifestRoot;
    std::string _packageUrl;
    std::string _remoteManifestUrl;
    std::string _remoteVersionUrl;
    std::string _version;
    std::vector<std::string> _groups;
    std::unordered_map<std::string, std::string> _groupVer;
    std::unordered_map<std::string, Asset> _assets;
    std::vector<std::string> _searchPaths;
    rapidjson::Document _json;
};

} // namespace extension
} // namespace kite
