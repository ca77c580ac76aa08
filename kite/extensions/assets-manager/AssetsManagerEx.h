#pragma once
// Updates the game's resources from a server file by file. The manifest
// shipped with the game (or the one the last update left in the storage
// folder) is compared with a remote version file and a remote manifest; every
// added or changed file is fetched by a Downloader batch into the storage
// folder, archives marked compressed are unpacked, removed files are deleted,
// and the storage folder goes in front of the search paths. An interrupted
// update resumes from the saved "project.manifest.temp".
//
// Every step is reported as an EventAssetsManagerEx dispatched synchronously
// under this manager's event name. Everything here runs on the main thread;
// the transfers run on the downloader's threads and report back through the
// scheduler.
//
// What arrives from the server is checked: manifests that name unsafe paths
// or URLs are refused whole (Manifest), each file's md5 is checked before it
// counts as downloaded (Downloader), and archives are unpacked through
// PackageInstaller (entries leaving their folder fail the archive; the folder
// is swapped in only once complete). "project.manifest", which says what is
// installed, is written only after the update's files are all in place.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kite/base/Ref.h"
#include "kite/extensions/assets-manager/Downloader.h"
#include "kite/extensions/assets-manager/EventAssetsManagerEx.h"
#include "kite/extensions/assets-manager/Manifest.h"

namespace kite {

class EventDispatcher;
class FileUtils;

namespace extension {

class AssetsManagerEx : public Ref
{
public:
    enum class State : int32_t
    {
        UNCHECKED = 0,
        VERSION_REQUESTED = 1,
        DOWNLOADING_VERSION = 2,
        VERSION_LOADED = 3,
        MANIFEST_REQUESTED = 4,
        DOWNLOADING_MANIFEST = 5,
        MANIFEST_LOADED = 6,
        NEED_UPDATE = 7,
        UPDATING = 8,
        UP_TO_DATE = 9,
        FAILED_TO_UPDATE = 10,
    };

    // Custom ids of the version download, the manifest download and the batch.
    static const std::string VERSION_ID;
    static const std::string MANIFEST_ID;
    static const std::string BATCH_UPDATE_ID;

    // manifestUrl: the game's own manifest; storagePath: the folder updates
    // go to. Autoreleased, or null.
    static AssetsManagerEx* create(const std::string& manifestUrl, const std::string& storagePath);

    AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath);
    ~AssetsManagerEx() override;

    // Looks for a newer version without updating.
    void checkUpdate();
    // Looks for a newer version and installs it.
    void update();
    // Fetches again the files whose download failed.
    void downloadFailedAssets();

    State getState() const { return _updateState; }
    const std::string& getStoragePath() const { return _storagePath; }
    const Manifest* getLocalManifest() const { return _localManifest; }
    const Manifest* getRemoteManifest() const { return _remoteManifest; }
    // The name its events are dispatched under.
    const std::string& getEventName() const { return _eventName; }

    // Version texts compared per dotted part, a missing part counting as
    // "0": a part's leading digits as a number ("1.10" is newer than "1.9"),
    // then the rest of it as text ("1.0.0b" after "1.0.0a"), then the part as
    // written ("01" before "1"). A total order; -1, 0 or 1.
    static int compareVersions(const std::string& a, const std::string& b);

protected:
    // The downloader's callbacks (main thread).
    virtual void onError(const Downloader::Error& error);
    virtual void onProgress(double total, double downloaded, const std::string& url, const std::string& customId);
    virtual void onSuccess(const std::string& srcUrl, const std::string& storagePath, const std::string& customId);

    void initManifests(const std::string& manifestUrl);
    void loadLocalManifest(const std::string& manifestUrl);
    void downloadVersion();
    void parseVersion();
    void downloadManifest();
    void parseManifest();
    void startUpdate();
    void updateSucceed();
    void updateAssets(const Downloader::DownloadUnits& assets);
    // Unpacks an archive into its own folder; false when it is unreadable or
    // an entry is refused (nothing is then changed there).
    bool decompress(const std::string& zip);
    void decompressDownloadedZip();
    void dispatchUpdateEvent(EventAssetsManagerEx::EventCode code, const std::string& assetId = "",
                             const std::string& message = "", int curleCode = 0, int curlmCode = 0);

    static std::string adjustPath(const std::string& path);
    // The path before its last separator; the whole path without one.
    static std::string basename(const std::string& path);

private:
    void setStoragePath(const std::string& storagePath);
    // Drops the three manifests, each once.
    void releaseManifests();
    // True when the guards pass; otherwise ERROR_NO_LOCAL_MANIFEST is sent.
    bool checkInited();

    std::string _eventName;
    EventDispatcher* _eventDispatcher;
    FileUtils* _fileUtils;
    State _updateState;
    std::shared_ptr<Downloader> _downloader;
    std::string _storagePath;
    std::string _cacheVersionPath;
    std::string _cacheManifestPath;
    std::string _tempManifestPath;
    std::string _manifestUrl;
    Manifest* _localManifest;
    // May be the same object as the remote manifest.
    Manifest* _tempManifest;
    Manifest* _remoteManifest;
    bool _waitToUpdate;
    Downloader::DownloadUnits _downloadUnits;
    Downloader::DownloadUnits _failedUnits;
    std::vector<std::string> _compressedFiles;
    float _percent;
    float _percentByFile;
    bool _totalEnabled;
    int _sizeCollected;
    double _totalSize;
    std::unordered_map<std::string, double> _downloadedSize;
    int _totalToDownload;
    int _totalWaitToDownload;
    bool _inited;
};

} // namespace extension
} // namespace kite
