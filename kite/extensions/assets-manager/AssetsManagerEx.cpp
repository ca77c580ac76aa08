/*
 * Brings a storage folder, file by file, to the state a remote manifest lists, steered by
 * _updateState. One Downloader does the transfers and reports to onError, onProgress and
 * onSuccess, where the custom id tells the version file, the manifest, the batch and single assets
 * apart. The full path is downloadVersion, parseVersion, downloadManifest, parseManifest,
 * startUpdate and updateSucceed; the steps up to startUpdate return at once in a state that is not
 * theirs. _waitToUpdate carries a request to update across the transfers. A failed batch saves its
 * download states, from which a later manager can resume.
 */
#include "kite/extensions/assets-manager/AssetsManagerEx.h"

#include <algorithm>

#include <cstdio>
#include <new>

#include "kite/director/Director.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/Log.h"
#include "kite/base/StringUtils.h"
#include "kite/extensions/assets-manager/EventListenerAssetsManagerEx.h"
#include "kite/extensions/assets-manager/PackageInstaller.h"
#include "kite/platform/FileSystem.h"
#include "kite/platform/FileUtils.h"

namespace kite {
namespace extension {

namespace {

const char kVersionFilename[] = "version.manifest";
const char kManifestFilename[] = "project.manifest";
// Holds first the manifest just downloaded and, after a failed batch, the saved download states. A
// successful update renames it to project.manifest.
const char kTempManifestFilename[] = "project.manifest.temp";
// The downloader's own connect limit for this manager's transfers.
const int kConnectTimeout = 8;

// Compares two decimal numbers of any length, without converting them.
int compareNumbers(const std::string& a, const std::string& b)
{
    // Without leading zeros the longer number is the greater: "007" and "12" become "7" and "12",
    // and one digit loses to two. At equal length text order is number order. "000" and "" both
    // become empty and are equal.
    const size_t skipA = a.find_first_not_of('0');
    const size_t skipB = b.find_first_not_of('0');
    const std::string x = skipA == std::string::npos ? "" : a.substr(skipA);
    const std::string y = skipB == std::string::npos ? "" : b.substr(skipB);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
}

// std::string::compare promises the sign of its result but not its size, so it is brought to -1, 0
// or 1 here.
int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// One dotted part against another: its leading digits as a number (none
// count as 0), then the rest as text, then the part as written, so that
// "1" and "01" are still told apart. One total order: "1a" < "9" < "10".
int compareParts(const std::string& p, const std::string& q)
{
    // For a part made of digits alone the search gives npos; min turns that into the length, which
    // leaves an empty rest.
    const size_t pEnd = std::min(p.find_first_not_of("0123456789"), p.size());
    const size_t qEnd = std::min(q.find_first_not_of("0123456789"), q.size());
    int order = compareNumbers(p.substr(0, pEnd), q.substr(0, qEnd));
    // "2" against "2b": the numbers tie, then the empty rest sorts before "b", so the result is
    // -1.
    if (order == 0)
        order = sign(p.compare(pEnd, std::string::npos, q, qEnd, std::string::npos));
    if (order == 0)
        order = sign(p.compare(q));
    return order;
}

// Empty parts are kept: "1..2" gives "1", "" and "2". An empty text gives one empty part, so the
// result holds at least one.
std::vector<std::string> splitDots(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

} // namespace

// The custom ids of transfers that are not single assets. Asset keys come through the same
// callbacks, so a manifest must not use one of these as a key.
const std::string AssetsManagerEx::VERSION_ID = "@version";
const std::string AssetsManagerEx::MANIFEST_ID = "@manifest";
const std::string AssetsManagerEx::BATCH_UPDATE_ID = "@batch_update";

// Goes part by part and stops at the first difference. A missing part counts as "0": "1.2" equals
// "1.2.0", while "1.2" against "1.2.1" meets 0 against 1 and gives -1.
int AssetsManagerEx::compareVersions(const std::string& a, const std::string& b)
{
    const std::vector<std::string> x = splitDots(a);
    const std::vector<std::string> y = splitDots(b);
    for (size_t i = 0; i < x.size() || i < y.size(); ++i) {
        const std::string p = i < x.size() ? x[i] : "0";
        const std::string q = i < y.size() ? y[i] : "0";
        const int order = compareParts(p, q);
        if (order != 0)
            return order;
    }
    return 0;
}

AssetsManagerEx* AssetsManagerEx::create(const std::string& manifestUrl, const std::string& storagePath)
{
    AssetsManagerEx* manager = new (std::nothrow) AssetsManagerEx(manifestUrl, storagePath);
    if (manager)
        manager->autorelease();
    return manager;
}

AssetsManagerEx::AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath)
    : _eventName(EventListenerAssetsManagerEx::listenerIdFor(this))
    , _eventDispatcher(Director::getInstance()->getEventDispatcher())
    , _fileUtils(FileUtils::getInstance())
    , _updateState(State::UNCHECKED)
    , _manifestUrl(manifestUrl)
    , _localManifest(nullptr)
    , _tempManifest(nullptr)
    , _remoteManifest(nullptr)
    , _waitToUpdate(false)
    , _percent(0)
    , _percentByFile(0)
    , _totalEnabled(false)
    , _sizeCollected(0)
    , _totalSize(0)
    , _totalToDownload(0)
    , _totalWaitToDownload(0)
    , _inited(false)
{
    // The order from here on matters: setStoragePath hands the folder to the downloader, the three
    // paths are built from the adjusted folder, and initManifests reads those paths.
    _downloader = std::make_shared<Downloader>();
    _downloader->setConnectionTimeout(kConnectTimeout);
    // A listener may drop the last reference to this manager while a report
    // is handled: the report holds one of its own.
    _downloader->onError = [this](const Downloader::Error& error) {
        retain();
        onError(error);
        release();
    };
    _downloader->onProgress = [this](double total, double downloaded, const std::string& url,
                                     const std::string& customId) {
        retain();
        onProgress(total, downloaded, url, customId);
        release();
    };
    _downloader->onSuccess = [this](const std::string& srcUrl, const std::string& path, const std::string& customId) {
        retain();
        onSuccess(srcUrl, path, customId);
        release();
    };
    setStoragePath(storagePath);
    _cacheVersionPath = _storagePath + kVersionFilename;
    _cacheManifestPath = _storagePath + kManifestFilename;
    _tempManifestPath = _storagePath + kTempManifestFilename;
    initManifests(manifestUrl);
}

AssetsManagerEx::~AssetsManagerEx()
{
    // Reports still on their way are dropped.
    _downloader->onError = nullptr;
    // The three functions capture a bare this, which would dangle if another holder of the shared
    // downloader kept it alive.
    _downloader->onSuccess = nullptr;
    _downloader->onProgress = nullptr;
    releaseManifests();
    _downloader.reset();
}

void AssetsManagerEx::releaseManifests()
{
    // Two fields can name the same manifest under a single reference, as _tempManifest and
    // _remoteManifest do after a fresh startUpdate. Each distinct manifest is released once; a
    // second release would give up a reference this manager does not hold.
    Manifest* manifests[] = {_localManifest, _tempManifest, _remoteManifest};
    for (int i = 0; i < 3; ++i) {
        bool seen = false;
        for (int j = 0; j < i; ++j)
            seen = seen || manifests[j] == manifests[i];
        if (manifests[i] && !seen)
            manifests[i]->release();
    }
    _localManifest = _tempManifest = _remoteManifest = nullptr;
}

std::string AssetsManagerEx::adjustPath(const std::string& path)
{
    // "update" becomes "update/"; an empty path is left alone, so that it does not turn into the
    // root folder.
    if (!path.empty() && path.back() != '/')
        return path + "/";
    return path;
}

std::string AssetsManagerEx::basename(const std::string& path)
{
    // The result is the folder part without its last separator, not the file name: "res/img/a.png"
    // gives "res/img". A text with no slash or backslash comes back whole.
    const size_t found = path.find_last_of("/\\");
    return found == std::string::npos ? path : path.substr(0, found);
}

void AssetsManagerEx::setStoragePath(const std::string& storagePath)
{
    _storagePath = adjustPath(storagePath);
    _downloader->setStorageFolder(_storagePath);
    if (!_storagePath.empty() && !PackageInstaller::makeFolders(_storagePath))
        log("AssetsManagerEx: can not create the storage folder %s", _storagePath.c_str());
}

// The local manifest has to come first: loading it may clear the whole storage folder, the
// temporary manifest included. Read earlier, that manifest could bring back the record of an
// outdated update.
void AssetsManagerEx::initManifests(const std::string& manifestUrl)
{
    _inited = true;
    _localManifest = new (std::nothrow) Manifest();
    if (_localManifest)
        loadLocalManifest(manifestUrl);
    _tempManifest = new (std::nothrow) Manifest();
    if (_tempManifest) {
        _tempManifest->parse(_tempManifestPath);
        // A file that exists but can not be loaded is deleted. The unloaded object stays in
        // _tempManifest, and startUpdate takes it as nothing to resume.
        if (!_tempManifest->isLoaded() && _fileUtils->isFileExist(_tempManifestPath))
            _fileUtils->removeFile(_tempManifestPath);
    }
    _remoteManifest = new (std::nothrow) Manifest();
    if (!_localManifest || !_tempManifest || !_remoteManifest) {
        // One failed allocation gives up all three manifests; checkInited then refuses checks and
        // updates.
        _inited = false;
        releaseManifests();
    }
}

// Decides which manifest describes the installed files, the one at manifestUrl or the one cached
// by an earlier update. The chosen one ends up in _localManifest, and the other is released.
void AssetsManagerEx::loadLocalManifest(const std::string& manifestUrl)
{
    Manifest* cachedManifest = nullptr;
    if (_fileUtils->isFileExist(_cacheManifestPath)) {
        cachedManifest = new (std::nothrow) Manifest();
        if (cachedManifest) {
            cachedManifest->parse(_cacheManifestPath);
            if (!cachedManifest->isLoaded()) {
                _fileUtils->removeFile(_cacheManifestPath);
                cachedManifest->release();
                cachedManifest = nullptr;
            }
        }
    }

    _localManifest->parse(manifestUrl);
    if (_localManifest->isLoaded()) {
        if (cachedManifest) {
            // A game installed over an older update brings newer files than
            // that update: the update's folder goes.
            if (compareVersions(_localManifest->getVersion(), cachedManifest->getVersion()) > 0) {
                // With 1.10.0 at manifestUrl and 1.9.3 cached this branch is taken, as 10 is
                // greater than 9; at equal versions the cached manifest is kept. The folder is
                // made again at once, because later downloads are stored in it.
                PackageInstaller::removeTree(_storagePath);
                PackageInstaller::makeFolders(_storagePath);
                cachedManifest->release();
            } else {
                _localManifest->release();
                _localManifest = cachedManifest;
            }
        }
        _localManifest->prependSearchPaths();
    } else {
        if (cachedManifest)
            cachedManifest->release();
        log("AssetsManagerEx: no local manifest file found at %s", manifestUrl.c_str());
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_NO_LOCAL_MANIFEST);
    }
}

void AssetsManagerEx::dispatchUpdateEvent(EventAssetsManagerEx::EventCode code, const std::string& assetId,
                                          const std::string& message, int curleCode, int curlmCode)
{
    // The event carries _percent and _percentByFile as they are now, so callers update them before
    // dispatching. It is a local object: a listener must not keep the pointer past the call.
    EventAssetsManagerEx event(_eventName, this, code, _percent, _percentByFile, assetId, message, curleCode,
                               curlmCode);
    _eventDispatcher->dispatchEvent(&event);
}

bool AssetsManagerEx::checkInited()
{
    if (_inited && _localManifest && _localManifest->isLoaded())
        return true;
    log("AssetsManagerEx: no local manifest loaded");
    // Sent again for each refused call, since a listener added after construction has missed the
    // event from loadLocalManifest.
    dispatchUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_NO_LOCAL_MANIFEST);
    return false;
}

void AssetsManagerEx::checkUpdate()
{
    if (!checkInited())
        return;
    // _waitToUpdate is not set here, so a plain check stops at NEED_UPDATE. An answer already
    // known is repeated without asking the server, and the states of a running transfer or update
    // fall to the default case, which does nothing.
    switch (_updateState) {
    case State::UNCHECKED:
    case State::VERSION_REQUESTED:
        downloadVersion();
        break;
    case State::NEED_UPDATE:
    case State::FAILED_TO_UPDATE:
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::NEW_VERSION_FOUND);
        break;
    case State::UP_TO_DATE:
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::ALREADY_UP_TO_DATE);
        break;
    default:
        break;
    }
}

void AssetsManagerEx::update()
{
    if (!checkInited())
        return;
    // Set before the switch: while the version file or the manifest is on its way, the default
    // case is taken and this flag is all that the call leaves behind. parseVersion and
    // parseManifest act on it once the transfer ends.
    _waitToUpdate = true;
    switch (_updateState) {
    case State::UNCHECKED:
        _updateState = State::VERSION_REQUESTED;
        downloadVersion();
        break;
    case State::VERSION_REQUESTED:
        downloadVersion();
        break;
    case State::VERSION_LOADED:
        parseVersion();
        break;
    case State::MANIFEST_REQUESTED:
        downloadManifest();
        break;
    case State::MANIFEST_LOADED:
        parseManifest();
        break;
    case State::NEED_UPDATE:
    case State::FAILED_TO_UPDATE:
        if (_remoteManifest && _remoteManifest->isLoaded()) {
            startUpdate();
        } else {
            // After a check that read just the version file, the list of assets is still missing
            // and has to be fetched first.
            _updateState = State::MANIFEST_REQUESTED;
            downloadManifest();
        }
        break;
    case State::UPDATING:
    case State::UP_TO_DATE:
        _waitToUpdate = false;
        break;
    default:
        break;
    }
}

void AssetsManagerEx::downloadVersion()
{
    if (_updateState != State::UNCHECKED && _updateState != State::VERSION_REQUESTED)
        return;
    const std::string& versionUrl = _localManifest->getVersionFileUrl();
    if (!versionUrl.empty()) {
        // Set before the transfer starts, so that its reports meet the right state and a second
        // call in the meantime is turned away by the test above.
        _updateState = State::DOWNLOADING_VERSION;
        _downloader->downloadAsync(versionUrl, _cacheVersionPath, VERSION_ID);
    } else {
        log("AssetsManagerEx: no version file url; the manifest is fetched directly");
        _updateState = State::MANIFEST_REQUESTED;
        downloadManifest();
    }
}

void AssetsManagerEx::parseVersion()
{
    if (_updateState != State::VERSION_LOADED)
        return;
    if (!_remoteManifest)
        return;
    _remoteManifest->parseVersion(_cacheVersionPath);
    if (!_remoteManifest->isVersionLoaded()) {
        log("AssetsManagerEx: the version file %s can not be read", _cacheVersionPath.c_str());
        // The version file is a shortcut. When it can not be read, the full manifest is fetched
        // and its version decides.
        _updateState = State::MANIFEST_REQUESTED;
        downloadManifest();
    } else if (_localManifest->versionEquals(_remoteManifest)) {
        _updateState = State::UP_TO_DATE;
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::ALREADY_UP_TO_DATE);
    } else {
        // Being different is enough: no order is asked for here, unlike the compareVersions test
        // between the local and the cached manifest.
        _updateState = State::NEED_UPDATE;
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::NEW_VERSION_FOUND);
        if (_waitToUpdate) {
            _updateState = State::MANIFEST_REQUESTED;
            downloadManifest();
        }
    }
}

void AssetsManagerEx::downloadManifest()
{
    if (_updateState != State::MANIFEST_REQUESTED)
        return;
    const std::string& manifestUrl = _localManifest->getManifestFileUrl();
    if (!manifestUrl.empty()) {
        _updateState = State::DOWNLOADING_MANIFEST;
        // This overwrites the temporary manifest file. The resume record that initManifests read
        // from it is already in memory in _tempManifest, so startUpdate can still use it.
        _downloader->downloadAsync(manifestUrl, _tempManifestPath, MANIFEST_ID);
    } else {
        log("AssetsManagerEx: no remote manifest url");
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_DOWNLOAD_MANIFEST);
        _updateState = State::UNCHECKED;
    }
}

void AssetsManagerEx::parseManifest()
{
    if (_updateState != State::MANIFEST_LOADED)
        return;
    if (!_remoteManifest)
        return;
    _remoteManifest->parse(_tempManifestPath);
    if (!_remoteManifest->isLoaded()) {
        log("AssetsManagerEx: the remote manifest %s can not be read", _tempManifestPath.c_str());
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_PARSE_MANIFEST);
        _updateState = State::UNCHECKED;
    } else if (_localManifest->versionEquals(_remoteManifest)) {
        _updateState = State::UP_TO_DATE;
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::ALREADY_UP_TO_DATE);
    } else {
        _updateState = State::NEED_UPDATE;
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::NEW_VERSION_FOUND);
        // startUpdate clears _waitToUpdate. When a listener of the event above has already called
        // update, the flag is down again and the update is not started twice.
        if (_waitToUpdate)
            startUpdate();
    }
}

void AssetsManagerEx::startUpdate()
{
    if (_updateState != State::NEED_UPDATE)
        return;
    _updateState = State::UPDATING;
    // Lists and counters describe one batch. Leftovers from an earlier one would distort the
    // percentages and the test for completion in onSuccess.
    _failedUnits.clear();
    _downloadUnits.clear();
    _compressedFiles.clear();
    _totalWaitToDownload = _totalToDownload = 0;
    _percent = _percentByFile = 0;
    _sizeCollected = 0;
    _totalSize = 0;
    _downloadedSize.clear();
    _totalEnabled = false;

    // An interrupted update is resumed if its record has the version the server offers now;
    // otherwise the record is dropped and the differences are worked out afresh. When resuming,
    // the two manifests stay separate objects: download states go into _tempManifest, and assets
    // are looked up in _remoteManifest.
    if (_tempManifest && _tempManifest->isLoaded() && _tempManifest->versionEquals(_remoteManifest)) {
        _tempManifest->genResumeAssetsList(&_downloadUnits);
        // The folders may have gone since the interrupted run.
        for (const auto& entry : _downloadUnits)
            PackageInstaller::makeFolders(basename(entry.second.storagePath));
        _totalWaitToDownload = _totalToDownload = static_cast<int>(_downloadUnits.size());
        _downloader->batchDownloadAsync(_downloadUnits, BATCH_UPDATE_ID);
        dispatchUpdateEvent(
            EventAssetsManagerEx::EventCode::UPDATE_PROGRESS, "",
            StringUtils::format("Resuming from previous unfinished update, %d files remains to be finished.",
                                _totalToDownload));
    } else {
        // From now on the remote manifest records the download states.
        if (_tempManifest && _tempManifest != _remoteManifest && _tempManifest != _localManifest)
            _tempManifest->release();
        // Both fields now name one manifest under one reference, which releaseManifests and
        // updateSucceed allow for.
        _tempManifest = _remoteManifest;

        const std::unordered_map<std::string, Manifest::AssetDiff> diffMap = _localManifest->genDiff(_remoteManifest);
        if (diffMap.empty()) {
            // The versions differ but no asset does, so the new manifest takes over without a
            // download.
            updateSucceed();
        } else {
            const std::string& packageUrl = _remoteManifest->getPackageUrl();
            for (const auto& entry : diffMap) {
                const Manifest::Asset& asset = entry.second.asset;
                // Manifests refuse unsafe paths when read; this guards the
                // deletions and writes below once more.
                if (!Manifest::isSafeRelativePath(asset.path)) {
                    log("AssetsManagerEx: unsafe asset path refused: %s", asset.path.c_str());
                    continue;
                }
                if (entry.second.type == Manifest::DiffType::DELETED) {
                    // A link on the way would lead the removal out of the storage.
                    if (FileSystem::hasLinkBelow(_storagePath, _storagePath + asset.path))
                        log("AssetsManagerEx: %s not removed: a symbolic link is in its path", asset.path.c_str());
                    else
                        _fileUtils->removeFile(_storagePath + asset.path);
                } else {
                    const std::string path = _storagePath + asset.path;
                    PackageInstaller::makeFolders(basename(path));
                    Downloader::DownloadUnit unit;
                    unit.srcUrl = packageUrl + asset.path;
                    unit.storagePath = path;
                    // The asset's key travels with the transfer and comes back in the callbacks,
                    // which find the unit and the asset by it.
                    unit.customId = entry.first;
                    unit.resumeDownload = false;
                    unit.md5 = asset.md5;
                    _downloadUnits.emplace(entry.first, unit);
                }
            }
            // Assets that did not change are marked as done, so that a record saved after a
            // failure does not list them as still to be fetched.
            for (const auto& entry : _remoteManifest->getAssets())
                if (diffMap.find(entry.first) == diffMap.end())
                    _tempManifest->setAssetDownloadState(entry.first, Manifest::DownloadState::SUCCEEDED);
            // Counts files to fetch; deletions and refused paths have no unit. Both numbers are
            // set before the batch starts, because onSuccess counts one of them down.
            _totalWaitToDownload = _totalToDownload = static_cast<int>(_downloadUnits.size());
            _downloader->batchDownloadAsync(_downloadUnits, BATCH_UPDATE_ID);
            dispatchUpdateEvent(
                EventAssetsManagerEx::EventCode::UPDATE_PROGRESS, "",
                StringUtils::format("Start to update %d files from remote package.", _totalToDownload));
        }
    }
    _waitToUpdate = false;
}

void AssetsManagerEx::updateSucceed()
{
    // The archives are unpacked first: "project.manifest" names the new
    // version only once everything it lists is in place.
    decompressDownloadedZip();
    // From the next start on, loadLocalManifest finds the new manifest as the cached one.
    _fileUtils->renameFile(_storagePath, kTempManifestFilename, kManifestFilename);
    Manifest* oldLocal = _localManifest;
    // The remote manifest's reference moves to _localManifest. After a fresh update _tempManifest
    // names the same object and stays as a second pointer to it; after a resumed one it is an
    // object of its own and is released below.
    _localManifest = _remoteManifest;
    _remoteManifest = nullptr;
    if (oldLocal && oldLocal != _localManifest && oldLocal != _tempManifest)
        oldLocal->release();
    if (_tempManifest == oldLocal)
        _tempManifest = nullptr;
    if (_tempManifest && _tempManifest != _localManifest) {
        // A resumed update: its record of download states is done with.
        _tempManifest->release();
        _tempManifest = nullptr;
    }
    if (_localManifest)
        _localManifest->prependSearchPaths();
    _updateState = State::UP_TO_DATE;
    dispatchUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_FINISHED);
}

void AssetsManagerEx::downloadFailedAssets()
{
    // With 2 of 10 files failed, _totalWaitToDownload still stands at 2. updateAssets does not
    // reset it, so a retry counts on from 80 % to 90 % and 100 %, and the end of its batch can
    // lead to updateSucceed.
    log("AssetsManagerEx: start to update %zu failed assets", _failedUnits.size());
    updateAssets(_failedUnits);
}

void AssetsManagerEx::updateAssets(const Downloader::DownloadUnits& assets)
{
    if (!checkInited())
        return;
    // Also returns after a finished update, when _remoteManifest is null.
    if (_updateState == State::UPDATING || !_localManifest->isLoaded() || !_remoteManifest || !_remoteManifest->isLoaded())
        return;
    if (!assets.empty()) {
        _updateState = State::UPDATING;
        // A copy is needed: assets may be _failedUnits itself, from which onSuccess erases entries
        // while the batch runs.
        _downloadUnits = assets;
        _downloader->batchDownloadAsync(_downloadUnits, BATCH_UPDATE_ID);
    } else if (_totalWaitToDownload == 0) {
        // Nothing to fetch and nothing outstanding, so what remains is to complete the update.
        updateSucceed();
    }
}

bool AssetsManagerEx::decompress(const std::string& zip)
{
    const size_t found = zip.find_last_of("/\\");
    if (found == std::string::npos) {
        log("AssetsManagerEx: no root path in %s", zip.c_str());
        return false;
    }
    // The separator is kept: "up/pack/a.zip" is unpacked into "up/pack/".
    const std::string root = zip.substr(0, found + 1);
    PackageInstaller::UnzipOptions options;
    // An archive lists each folder before the entries inside it.
    options.createParents = false;
    // The folder's other files stay; the archive's replace theirs, all at once.
    return PackageInstaller::install(root, true, "", [&zip, &options](const std::string& staging) {
        return PackageInstaller::unzip(zip, staging, options);
    });
}

void AssetsManagerEx::decompressDownloadedZip()
{
    // The list is moved out first, so that a listener of ERROR_DECOMPRESS whose call leads back
    // here finds no archives to unpack twice. A moved-from vector has unspecified contents, hence
    // the clear.
    const std::vector<std::string> files = std::move(_compressedFiles);
    _compressedFiles.clear();
    for (const std::string& zip : files) {
        if (!decompress(zip))
            dispatchUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_DECOMPRESS, "",
                                "Unable to decompress file " + zip);
        _fileUtils->removeFile(zip);
    }
}

void AssetsManagerEx::onError(const Downloader::Error& error)
{
    if (error.customId == VERSION_ID) {
        log("AssetsManagerEx: the version file can not be downloaded (%s); the manifest is fetched directly",
            error.message.c_str());
        _updateState = State::MANIFEST_REQUESTED;
        downloadManifest();
        return;
    }
    if (error.customId == MANIFEST_ID) {
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_DOWNLOAD_MANIFEST, error.customId, error.message,
                            error.curleCode, error.curlmCode);
        // Back to the start, so that a later check or update tries again.
        if (_updateState == State::DOWNLOADING_MANIFEST)
            _updateState = State::UNCHECKED;
        return;
    }
    const auto unit = _downloadUnits.find(error.customId);
    // The whole unit is kept for downloadFailedAssets. _totalWaitToDownload is not lowered, so the
    // end of the batch still sees a file outstanding.
    if (unit != _downloadUnits.end())
        _failedUnits[error.customId] = unit->second;
    dispatchUpdateEvent(EventAssetsManagerEx::EventCode::ERROR_UPDATING, error.customId, error.message,
                        error.curleCode, error.curlmCode);
}

void AssetsManagerEx::onProgress(double total, double downloaded, const std::string&, const std::string& customId)
{
    if (customId == VERSION_ID || customId == MANIFEST_ID) {
        // An unknown total (0) gives 0 %.
        _percent = total > 0 ? static_cast<float>(100.0 * downloaded / total) : 0.0f;
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_PROGRESS, customId);
        return;
    }
    double totalDownloaded = 0;
    bool found = false;
    // A report carries the file's own running count, not an increase, so it replaces the file's
    // last figure before all figures are added up.
    for (auto& entry : _downloadedSize) {
        if (entry.first == customId) {
            entry.second = downloaded;
            found = true;
        }
        totalDownloaded += entry.second;
    }
    if (!found) {
        if (_tempManifest)
            _tempManifest->setAssetDownloadState(customId, Manifest::DownloadState::DOWNLOADING);
        // Counted at once: a file whose first report is also its last
        // would otherwise keep the batch below 100 %.
        _downloadedSize.emplace(customId, downloaded);
        totalDownloaded += downloaded;
        // Each file's size is added once, at its first report. Until all files have reported, the
        // sum is incomplete and a percentage would drop whenever another file appeared, so
        // _totalEnabled holds it back.
        _totalSize += total;
        ++_sizeCollected;
        if (_sizeCollected >= _totalToDownload)
            _totalEnabled = true;
    }
    if (_totalEnabled && _updateState == State::UPDATING && _totalSize > 0) {
        // Files of 100, 300 and 600 bytes with 100, 50 and 100 received give 250 of 1000, which is
        // 25 %. An event goes out when the whole number changes: 25.9 after 25 is silent, 26.1 is
        // not.
        const float currentPercent = static_cast<float>(100.0 * totalDownloaded / _totalSize);
        if (static_cast<int>(currentPercent) != static_cast<int>(_percent)) {
            _percent = currentPercent;
            dispatchUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_PROGRESS, customId);
        }
    }
}

void AssetsManagerEx::onSuccess(const std::string&, const std::string& storagePath, const std::string& customId)
{
    if (customId == VERSION_ID) {
        _updateState = State::VERSION_LOADED;
        parseVersion();
        return;
    }
    if (customId == MANIFEST_ID) {
        _updateState = State::MANIFEST_LOADED;
        parseManifest();
        return;
    }
    if (customId == BATCH_UPDATE_ID) {
        // This id marks the end of the batch, not its success. Failures show as entries in
        // _failedUnits or as files still outstanding.
        if (!_failedUnits.empty() || _totalWaitToDownload > 0) {
            // The download states replace the downloaded manifest on disk, where initManifests of
            // a later manager reads them.
            if (_tempManifest)
                _tempManifest->saveToFile(_tempManifestPath);
            // _compressedFiles exists in memory alone, so the archives that did arrive are
            // unpacked now; a run resumed later would not know of them.
            decompressDownloadedZip();
            // Set before the event, because updateAssets refuses to work in UPDATING and a
            // listener may call downloadFailedAssets straight from UPDATE_FAILED.
            _updateState = State::FAILED_TO_UPDATE;
            dispatchUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_FAILED);
        } else {
            updateSucceed();
        }
        return;
    }
    if (_remoteManifest) {
        const auto& assets = _remoteManifest->getAssets();
        const auto asset = assets.find(customId);
        if (asset != assets.end()) {
            if (_tempManifest)
                _tempManifest->setAssetDownloadState(customId, Manifest::DownloadState::SUCCEEDED);
            // Archives are just queued here; they are unpacked together at the end of the batch.
            if (asset->second.compressed)
                _compressedFiles.push_back(storagePath);
        }
    }
    if (_downloadUnits.find(customId) != _downloadUnits.end()) {
        --_totalWaitToDownload;
        // With 4 files and 1 outstanding this is 100 * 3 / 4 = 75 %. Starting with 100.0 keeps the
        // division out of integer arithmetic.
        _percentByFile = _totalToDownload > 0
            ? static_cast<float>(100.0 * (_totalToDownload - _totalWaitToDownload) / _totalToDownload)
            : 0.0f;
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_PROGRESS);
    }
    dispatchUpdateEvent(EventAssetsManagerEx::EventCode::ASSET_UPDATED, customId);
    // A file that succeeds on a retry leaves the failed list, which has to be empty for the batch
    // to count as complete.
    _failedUnits.erase(customId);
}

} // namespace extension
} // namespace kite
