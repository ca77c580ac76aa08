/*
 * Compares a version text fetched from a server with the one recorded as installed and, when they
 * differ, downloads one zip package and installs it into the storage folder. The main thread
 * copies the settings into a Job, and a detached thread works from that copy: fetchVersion, then
 * downLoad unless that version is already on disk, then uncompress. Results travel back as
 * functions posted to the scheduler, which write the user defaults, change the search paths and
 * call the delegate. _isDownloading turns away a second update, and an extra reference keeps the
 * manager alive until the closing function has run.
 */
#include "kite/extensions/assets-manager/AssetsManager.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <thread>

#include "kite/director/Director.h"
#include "kite/network/HttpClient.h"
#include "kite/base/Log.h"
#include "kite/base/Scheduler.h"
#include "kite/base/StringUtils.h"
#include "kite/extensions/assets-manager/PackageInstaller.h"
#include "kite/platform/FileSystem.h"
#include "kite/platform/HttpAsynConnection.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/UserDefault.h"

namespace kite {
namespace extension {

namespace {

// libcurl's own connect limit is minutes; a manager given none gets this.
const long kDefaultConnectTimeout = 30;
// A transfer that moves no byte for this many seconds fails.
const long kStallSeconds = 5;

// Takes 200 to 299. A 304 or a 404 fails, since its body is neither a version text nor a package.
bool isSuccessStatus(long status)
{
    return status >= 200 && status < 300;
}

// The forwarding delegate of a manager made by create.
class DelegateProtocolImpl : public AssetsManagerDelegateProtocol
{
public:
    DelegateProtocolImpl(AssetsManager::ErrorCallback errorCallback, AssetsManager::ProgressCallback progressCallback,
                         AssetsManager::SuccessCallback successCallback)
        : _errorCallback(std::move(errorCallback))
        , _progressCallback(std::move(progressCallback))
        , _successCallback(std::move(successCallback))
    {
    }

    void onError(AssetsManager::ErrorCode errorCode) override
    {
        // Calling an empty std::function throws std::bad_function_call, so each forwarder tests
        // its own first. The code is passed as its enum number: NO_NEW_VERSION arrives as 2.
        if (_errorCallback)
            _errorCallback(static_cast<int>(errorCode));
    }
    void onProgress(int percent) override
    {
        if (_progressCallback)
            _progressCallback(percent);
    }
    void onSuccess() override
    {
        if (_successCallback)
            _successCallback();
    }

private:
    AssetsManager::ErrorCallback _errorCallback;
    AssetsManager::ProgressCallback _progressCallback;
    AssetsManager::SuccessCallback _successCallback;
};

} // namespace

const char* const AssetsManager::kTempPackageName = "kite-update-temp-package.zip";
const char* const AssetsManager::kCurrentVersionKey = "current-version-code";
const char* const AssetsManager::kDownloadedVersionKey = "downloaded-version-code";

// The cast to ssize_t matches %zd, so a hash with its top bit set comes out negative and a minus
// sign follows the prefix. Reading and writing both build their keys here; a change of format
// would lose touch with the versions already recorded.
std::string keyWithHash(const char* prefix, const std::string& url)
{
    return StringUtils::format("%s%zd", prefix, static_cast<ssize_t>(std::hash<std::string>()(url)));
}

AssetsManager::AssetsManager(const char* packageUrl, const char* versionFileUrl, const char* storagePath)
    : _storagePath(storagePath ? storagePath : "")
    , _packageUrl(packageUrl ? packageUrl : "")
    , _versionFileUrl(versionFileUrl ? versionFileUrl : "")
    , _connectionTimeout(0)
    , _delegate(nullptr)
    , _isDownloading(false)
    , _shouldDeleteDelegateWhenExit(false)
    , _lastPercent(0)
{
    checkStoragePath();
}

AssetsManager::~AssetsManager()
{
    if (_shouldDeleteDelegateWhenExit)
        delete _delegate;
}

AssetsManager* AssetsManager::create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                     ErrorCallback errorCallback, ProgressCallback progressCallback,
                                     SuccessCallback successCallback)
{
    AssetsManager* manager = new (std::nothrow) AssetsManager(packageUrl, versionFileUrl, storagePath);
    if (!manager)
        return nullptr;
    auto* delegate = new (std::nothrow)
        DelegateProtocolImpl(std::move(errorCallback), std::move(progressCallback), std::move(successCallback));
    // The manager is not autoreleased before its delegate exists, so this path may delete it
    // directly. After autorelease the pool would release it a second time.
    if (!delegate) {
        delete manager;
        return nullptr;
    }
    // Set directly: setDelegate would mark the delegate as the caller's, and the destructor would
    // then leave it alone.
    manager->_delegate = delegate;
    manager->_shouldDeleteDelegateWhenExit = true;
    manager->autorelease();
    return manager;
}

void AssetsManager::setDelegate(AssetsManagerDelegateProtocol* delegate)
{
    // Handing back the manager's own delegate does not delete it, but ownership still passes to
    // the caller, because the flag is cleared below in either case.
    if (_shouldDeleteDelegateWhenExit && _delegate != delegate)
        delete _delegate;
    _shouldDeleteDelegateWhenExit = false;
    _delegate = delegate;
}

// Keeps the rule that a non-empty path ends in a slash, so that file names can be appended
// directly: "pkg" becomes "pkg/" and then "pkg/kite-update-temp-package.zip". An empty path stays
// empty, as a lone slash would name the root folder.
void AssetsManager::checkStoragePath()
{
    if (!_storagePath.empty() && _storagePath.back() != '/')
        _storagePath += '/';
}

void AssetsManager::setStoragePath(const char* storagePath)
{
    _storagePath = storagePath ? storagePath : "";
    checkStoragePath();
}

std::string AssetsManager::getVersion()
{
    // The key is built from the package URL of the moment, so after setPackageUrl a different
    // record is read.
    return UserDefault::getInstance()->getStringForKey(keyWithHash(kCurrentVersionKey, _packageUrl).c_str());
}

void AssetsManager::deleteVersion()
{
    UserDefault::getInstance()->setStringForKey(keyWithHash(kCurrentVersionKey, _packageUrl).c_str(), "");
}

long AssetsManager::connectTimeout() const
{
    // Zero means not set: 0 gives 30, while 12 stays 12.
    return _connectionTimeout ? static_cast<long>(_connectionTimeout) : kDefaultConnectTimeout;
}

// Reads plain members and the user defaults without a lock, so it has to run on the main thread
// before the worker starts. A setter called during an update affects the next one, not the running
// one.
AssetsManager::Job AssetsManager::makeJob()
{
    Job job;
    job.packageUrl = _packageUrl;
    job.versionFileUrl = _versionFileUrl;
    job.storagePath = _storagePath;
    job.installedVersion = getVersion();
    job.downloadedVersion = UserDefault::getInstance()->getStringForKey(keyWithHash(kDownloadedVersionKey, _packageUrl).c_str());
    job.connectTimeout = connectTimeout();
    job.scheduler = Director::getInstance()->getScheduler();
    job.caFile = network::HttpClient::getSslCaFilename();
    return job;
}

AssetsManager::VersionCheck AssetsManager::fetchVersion(const Job& job, std::string* version)
{
    const std::string shown = network::HttpAsynConnection::loggableURL(job.versionFileUrl);
    version->clear();
    network::HttpAsynConnection connection;
    if (!connection.isReady()) {
        log("AssetsManager: can not init curl for %s", shown.c_str());
        return VersionCheck::FAILED;
    }
    connection.setSrcURL(job.versionFileUrl);
    connection.setSslFile(job.caFile);
    connection.setTimeouts(job.connectTimeout, 0);
    connection.setStallTimeout(kStallSeconds);
    bool tooLong = false;
    connection.onData = [version, &tooLong](const char* bytes, size_t length) {
        // The text held stays within the limit, so the subtraction can not wrap round. With 4000
        // bytes held, a block of 96 just fits, while one of 97 sets tooLong, and the blocks after
        // it are ignored.
        if (tooLong || length > kMaxVersionLength - version->size())
            tooLong = true;
        else
            version->append(bytes, length);
    };
    // A longer text, announced or arriving, ends the transfer at once.
    connection.onProgress = [&tooLong](double total, double, double, double) {
        tooLong = tooLong || total > static_cast<double>(kMaxVersionLength);
        return !tooLong;
    };
    const bool received = connection.startRequest();
    // Tested before the result of the transfer, so that a text cut off for its length is logged as
    // too long and not as a network failure.
    if (tooLong) {
        log("AssetsManager: the version file %s is longer than %zu bytes", shown.c_str(), kMaxVersionLength);
        version->clear();
        return VersionCheck::FAILED;
    }
    // An error page is no version text.
    if (!received || !isSuccessStatus(connection.getResponseCode())) {
        log("AssetsManager: can not get the version file %s (status %ld, curl %d)", shown.c_str(),
            connection.getResponseCode(), connection.getResultCode());
        version->clear();
        return VersionCheck::FAILED;
    }
    // Empty would read as "nothing downloaded" and install a package never
    // fetched.
    if (version->empty()) {
        log("AssetsManager: the version file %s is empty", shown.c_str());
        return VersionCheck::FAILED;
    }
    // Equality is the whole test: with 1.2 installed, a server text of 1.1 counts as NEW too. The
    // bytes are compared as they came, so even a trailing line break makes a difference.
    if (*version == job.installedVersion) {
        log("AssetsManager: there is no new version");
        return VersionCheck::SAME;
    }
    return VersionCheck::NEW;
}

// A new version is told by the return value alone; the delegate hears of the other two results.
// Without a version file URL the answer is false and no report follows.
bool AssetsManager::checkUpdate()
{
    if (_versionFileUrl.empty())
        return false;
    const Job job = makeJob();
    const VersionCheck check = fetchVersion(job, &_version);
    if (check == VersionCheck::NEW)
        return true;
    // Delegate calls arrive at the next frame, also from the main thread.
    const ErrorCode code = check == VersionCheck::SAME ? ErrorCode::NO_NEW_VERSION : ErrorCode::NETWORK;
    // The posted function runs after this method has returned, when the caller may have let go of
    // the manager. The extra reference keeps this valid until the release.
    retain();
    job.scheduler->performFunctionInKiteThread([this, code] {
        reportError(code);
        release();
    });
    if (check == VersionCheck::SAME)
        setSearchPath(job.storagePath);
    return false;
}

void AssetsManager::update()
{
    // exchange sets the flag and reads its old value in one step, so two calls can not both pass.
    // From here on an early return has to clear the flag again, or later updates would be refused.
    if (_isDownloading.exchange(true)) {
        log("AssetsManager: an update is running");
        return;
    }
    if (_versionFileUrl.empty() || _packageUrl.empty() || _packageUrl.find(".zip") == std::string::npos) {
        log("AssetsManager: no version file url, or no package url, or the package is not a zip file");
        _isDownloading.store(false);
        return;
    }
    const Job job = makeJob();
    // Since the last percent starts at 0, a transfer's first 0 % is no change and is not reported.
    _lastPercent.store(0);
    // The thread and every report it posts use this manager: it stays alive
    // until the last of them has run (the release is posted last).
    retain();
    // The job is captured by value, because the detached thread runs on after this call and its
    // local job are gone.
    std::thread([this, job] { downloadAndUncompress(job); }).detach();
}

// Picks one outcome and puts its main-thread part into finish, which is posted at the very end.
// The finish functions capture copies of the strings they need instead of job, which belongs to
// the thread and may be gone when they run.
void AssetsManager::downloadAndUncompress(const Job& job)
{
    const std::string currentKey = keyWithHash(kCurrentVersionKey, job.packageUrl);
    const std::string downloadedKey = keyWithHash(kDownloadedVersionKey, job.packageUrl);
    const std::string storagePath = job.storagePath;
    // The last report, run on the main thread: the update ends there (a
    // delegate may start the next one), then the manager is let go.
    std::function<void()> finish;
    ErrorCode failure = ErrorCode::NETWORK;
    std::string version;
    const VersionCheck check = fetchVersion(job, &version);
    if (check == VersionCheck::FAILED) {
        finish = [this] { reportError(ErrorCode::NETWORK); };
    } else if (check == VersionCheck::SAME) {
        finish = [this, storagePath] {
            setSearchPath(storagePath);
            reportError(ErrorCode::NO_NEW_VERSION);
        };
    } else if (job.downloadedVersion != version && !downLoad(job, &failure)) {
        finish = [this, failure] { reportError(failure); };
    } else {
        // When the versions are equal, an earlier run has already downloaded this package: the
        // transfer was skipped above and there is nothing new to record.
        if (job.downloadedVersion != version) {
            // Posted before unpacking starts. If the program ends during that step, the next
            // update can find the package recorded and go straight to unpacking.
            job.scheduler->performFunctionInKiteThread([downloadedKey, version] {
                UserDefault::getInstance()->setStringForKey(downloadedKey.c_str(), version);
                UserDefault::getInstance()->flush();
            });
        }
        if (!uncompress(job)) {
            finish = [this, downloadedKey] {
                // The next update downloads the package again.
                UserDefault::getInstance()->setStringForKey(downloadedKey.c_str(), "");
                UserDefault::getInstance()->flush();
                reportError(ErrorCode::UNCOMPRESS);
            };
        } else {
            finish = [this, currentKey, downloadedKey, version, storagePath] {
                UserDefault::getInstance()->setStringForKey(currentKey.c_str(), version);
                // The package is deleted below, so its record has to go too. Otherwise an update
                // after deleteVersion would take the package as downloaded and try to unpack a
                // file that is gone.
                UserDefault::getInstance()->setStringForKey(downloadedKey.c_str(), "");
                UserDefault::getInstance()->flush();
                setSearchPath(storagePath);
                const std::string package = storagePath + kTempPackageName;
                if (::remove(package.c_str()) != 0)
                    log("AssetsManager: can not remove the downloaded package %s", package.c_str());
                reportSuccess();
            };
        }
    }
    job.scheduler->performFunctionInKiteThread([this, finish] {
        _isDownloading.store(false);
        if (finish)
            finish();
        release();
    });
}

bool AssetsManager::downLoad(const Job& job, ErrorCode* failure)
{
    const std::string outFileName = job.storagePath + kTempPackageName;
    PackageInstaller::makeFolders(job.storagePath);
    // Opening with "wb" empties a package left by an earlier run before the connection is set up.
    FILE* file = fopen(outFileName.c_str(), "wb");
    if (!file) {
        log("AssetsManager: can not create file %s", outFileName.c_str());
        *failure = ErrorCode::CREATE_FILE;
        return false;
    }
    network::HttpAsynConnection connection;
    // One flag for the whole file: it turns false when the connection is not ready, on a short
    // write, or when flushing, syncing or closing fails.
    bool written = connection.isReady();
    if (written) {
        connection.setSrcURL(job.packageUrl);
        connection.setSslFile(job.caFile);
        connection.setTimeouts(job.connectTimeout, 0);
        connection.setStallTimeout(kStallSeconds);
        connection.onData = [file, &written](const char* bytes, size_t length) {
            if (written && fwrite(bytes, 1, length, file) != length)
                written = false;
        };
        connection.onProgress = [this, &job](double total, double now, double, double) {
            postProgress(job, total, now);
            return true;
        };
    }
    const bool received = written && connection.startRequest() && isSuccessStatus(connection.getResponseCode());
    // Buffered data may reach a full disk only now, so these results count as well. written stands
    // last so that the flush is tried after an earlier failure too; in the fclose line the same
    // order makes sure that the file is closed.
    written = fflush(file) == 0 && FileSystem::syncStream(file) && written;
    written = fclose(file) == 0 && written;
    if (!received || !written) {
        log("AssetsManager: error when downloading the package %s (status %ld, curl %d)",
            network::HttpAsynConnection::loggableURL(job.packageUrl).c_str(), connection.getResponseCode(),
            connection.getResultCode());
        *failure = ErrorCode::NETWORK;
        return false;
    }
    return true;
}

void AssetsManager::postProgress(const Job& job, double total, double downloaded)
{
    // An unknown total (0) reports 0 %.
    int percent = 0;
    // isfinite keeps NaN and infinity away from the cast to int, which would be undefined for
    // them. The fraction is cut off: 1999 of 100000 bytes is 1.999 and gives 1. More bytes than
    // announced stay at 100.
    if (total > 0 && std::isfinite(total) && std::isfinite(downloaded)) {
        const double value = downloaded / total * 100;
        percent = value <= 0 ? 0 : (value >= 100 ? 100 : static_cast<int>(value));
    }
    // Posts when the whole percent changes: 50.2 followed by 50.9 gives a single report.
    if (_lastPercent.exchange(percent) == percent)
        return;
    job.scheduler->performFunctionInKiteThread([this] { reportProgress(); });
}

bool AssetsManager::uncompress(const Job& job)
{
    const std::string package = job.storagePath + kTempPackageName;
    PackageInstaller::UnzipOptions options;
    // Entries may come without their folders' own entries.
    options.createParents = true;
    // The folder keeps what the package does not carry; the package's files
    // replace theirs, all at once.
    return PackageInstaller::install(job.storagePath, true, "", [&package, &options](const std::string& staging) {
        return PackageInstaller::unzip(package, staging, options);
    });
}

bool AssetsManager::createDirectory(const char* path)
{
    return path && *path && PackageInstaller::makeFolders(path);
}

void AssetsManager::setSearchPath(const std::string& storagePath)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    std::vector<std::string> searchPaths = fileUtils->getSearchPaths();
    // The paths already in the list keep their order behind the storage folder.
    searchPaths.insert(searchPaths.begin(), storagePath);
    fileUtils->setSearchPaths(searchPaths);
}

void AssetsManager::reportError(ErrorCode code)
{
    // A manager made by the constructor has no delegate until setDelegate is called; its reports
    // are dropped.
    if (_delegate)
        _delegate->onError(code);
}

void AssetsManager::reportProgress()
{
    // The percent is read when the report runs, not when it was posted, so a report that had to
    // wait passes on the newest value.
    if (_delegate)
        _delegate->onProgress(_lastPercent.load());
}

void AssetsManager::reportSuccess()
{
    if (_delegate)
        _delegate->onSuccess();
}

} // namespace extension
} // namespace kite
