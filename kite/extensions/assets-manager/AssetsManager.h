#pragma once
// The simple updater: a version file on a server holds one version text;
// when it differs from the version last installed, one zip package is
// downloaded into the storage folder and installed there, and the folder goes
// in front of the search paths. The installed version and that of a package
// downloaded but not yet unpacked are kept in the user defaults. A version
// text is 1 to kMaxVersionLength bytes: an empty or a longer one fails the
// check (NETWORK), and nothing is downloaded or stored.
//
// The version check of `update`, the download and the unpacking run on a
// thread of their own; every delegate call and every user-default write
// happens on the main thread through the scheduler. The package is installed
// through PackageInstaller: entries leaving the folder fail the package, and
// the folder is swapped in only once complete. A node, so that scripts can
// keep it by adding it to the scene.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "kite/2d/Node.h"

namespace kite {
class Scheduler;
}

namespace kite {
namespace extension {

class AssetsManagerDelegateProtocol;

// The user-default key of a package: prefix followed by the standard string
// hash of the URL as a signed decimal.
std::string keyWithHash(const char* prefix, const std::string& url);

class AssetsManager : public Node
{
public:
    enum class ErrorCode
    {
        CREATE_FILE = 0,
        NETWORK = 1,
        NO_NEW_VERSION = 2,
        UNCOMPRESS = 3,
    };

    typedef std::function<void(int)> ErrorCallback;
    typedef std::function<void(int)> ProgressCallback;
    typedef std::function<void()> SuccessCallback;

    // Each text may be null (empty).
    AssetsManager(const char* packageUrl = nullptr, const char* versionFileUrl = nullptr,
                  const char* storagePath = nullptr);
    ~AssetsManager() override;

    // Autoreleased, with a delegate of its own forwarding to the three
    // functions (an empty one is not called); null when it cannot be made.
    static AssetsManager* create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                 ErrorCallback errorCallback, ProgressCallback progressCallback,
                                 SuccessCallback successCallback);

    // Fetches the version file on the calling thread (bounded by the
    // connect and stall time-outs); true when a new version is available.
    virtual bool checkUpdate();
    // Checks, downloads and installs on a thread of its own.
    virtual void update();
    // The scheduler's per-frame update stays the node's.
    using Node::update;

    const char* getPackageUrl() const { return _packageUrl.c_str(); }
    void setPackageUrl(const char* packageUrl) { _packageUrl = packageUrl ? packageUrl : ""; }
    const char* getStoragePath() const { return _storagePath.c_str(); }
    void setStoragePath(const char* storagePath);
    const char* getVersionFileUrl() const { return _versionFileUrl.c_str(); }
    void setVersionFileUrl(const char* versionFileUrl) { _versionFileUrl = versionFileUrl ? versionFileUrl : ""; }

    // The installed version ("" when none).
    std::string getVersion();
    // Forgets the installed version (not flushed).
    void deleteVersion();

    // A delegate given here belongs to its giver; one made by create is
    // deleted by the manager.
    void setDelegate(AssetsManagerDelegateProtocol* delegate);
    AssetsManagerDelegateProtocol* getDelegate() const { return _delegate; }

    void setConnectionTimeout(unsigned int timeout) { _connectionTimeout = timeout; }
    unsigned int getConnectionTimeout() const { return _connectionTimeout; }

    // True while an update runs.
    bool isUpdating() const { return _isDownloading.load(); }

    // The longest version text taken (it is kept in the user defaults).
    static constexpr size_t kMaxVersionLength = 4096;

    static const char* const kTempPackageName; // "kite-update-temp-package.zip"
    static const char* const kCurrentVersionKey; // "current-version-code"
    static const char* const kDownloadedVersionKey; // "downloaded-version-code"

protected:
    // What one update works with, copied on the main thread when it starts:
    // the update's thread reads nothing else of the manager but the atomics.
    struct Job
    {
        std::string packageUrl;
        std::string versionFileUrl;
        std::string storagePath;
        std::string installedVersion;
        std::string downloadedVersion;
        long connectTimeout = 0;
        // The trust anchor of HTTPS servers: the HTTP client's (empty: the
        // system's). Verification is never turned off.
        std::string caFile;
        Scheduler* scheduler = nullptr;
    };

    // The update's thread: check, download, install, report.
    void downloadAndUncompress(const Job& job);
    // False with the reason (CREATE_FILE or NETWORK) in failure.
    bool downLoad(const Job& job, ErrorCode* failure);
    bool uncompress(const Job& job);
    // Makes the folder and its parents with mode 0755.
    bool createDirectory(const char* path);
    // Puts the storage folder in front of the search paths (main thread).
    void setSearchPath(const std::string& storagePath);
    void checkStoragePath();

private:
    enum class VersionCheck
    {
        FAILED,
        SAME,
        NEW,
    };
    // Fetches the version text into version (any thread) and compares it
    // with the installed one.
    static VersionCheck fetchVersion(const Job& job, std::string* version);
    Job makeJob();
    // Runs on the main thread: the delegate's calls.
    void reportError(ErrorCode code);
    void reportProgress();
    void reportSuccess();
    // The update thread's progress: one report per new percent.
    void postProgress(const Job& job, double total, double downloaded);
    long connectTimeout() const;

    std::string _storagePath;
    std::string _version;
    std::string _packageUrl;
    std::string _versionFileUrl;
    std::string _downloadedVersion;
    unsigned int _connectionTimeout;
    AssetsManagerDelegateProtocol* _delegate;
    std::atomic<bool> _isDownloading;
    bool _shouldDeleteDelegateWhenExit;
    std::atomic<int> _lastPercent;
};

// The native receiver of a manager's reports (main thread).
class AssetsManagerDelegateProtocol
{
public:
    virtual ~AssetsManagerDelegateProtocol() {}
    virtual void onError(AssetsManager::ErrorCode) {}
    virtual void onProgress(int) {}
    virtual void onSuccess() {}
};

} // namespace extension
} // namespace kite
