#pragma once
// Fetches files over HTTP or HTTPS into given paths: single files on a thread
// each, or a batch on one thread that runs its files in groups of 20 in
// parallel, continuing partial files when the server honours range requests.
// Transfers go through the platform's HTTP transport
// (network::HttpAsynConnection): servers verified, http and https only.
//
// A transfer writes to the storage path + ".temp" and renames it to the
// storage path once complete. A unit that names an md5 is checked before the
// rename; a file that does not match is removed and reported, never kept.
//
// Every report runs on the main thread (the scheduler's hand-off), through
// the callbacks below, which the owner sets and reads there only. Each report
// holds a weak reference: once the owner has released the downloader, later
// reports are dropped, even while its threads still run.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kite {

class Scheduler;

namespace network {
class HttpAsynConnection;
}

namespace extension {

class Downloader : public std::enable_shared_from_this<Downloader>
{
public:
    enum class ErrorCode : int32_t
    {
        CREATE_FILE = 0,
        NETWORK = 1,
        CURL_MULTI_ERROR = 5,
        CURL_EASY_ERROR = 6,
        INVALID_URL = 7,
        // The file arrived but its md5 is not the expected one.
        MD5_MISMATCH = 8,
    };

    struct Error
    {
        ErrorCode code;
        int curlmCode;
        int curleCode;
        std::string message;
        std::string customId;
    };

    struct DownloadUnit
    {
        std::string srcUrl;
        // Full path of the file to produce.
        std::string storagePath;
        // The id under which results are reported.
        std::string customId;
        bool resumeDownload = false;
        // Expected digest (hex, any case); empty: not checked.
        std::string md5;
    };
    typedef std::unordered_map<std::string, DownloadUnit> DownloadUnits;

    // A copy of the progress of one transfer, as reported.
    struct ProgressData
    {
        std::weak_ptr<Downloader> downloader;
        std::string customId;
        std::string url;
        // Directory of the storage path, with its separator, and file name.
        std::string path;
        std::string name;
        double downloaded = 0;
        // First non-zero total reported; 0 while none.
        double totalToDownload = 0;
    };

    // Callbacks, main thread only; each may be empty.
    typedef std::function<void(const Error&)> ErrorCallback;
    typedef std::function<void(double total, double downloaded, const std::string& url, const std::string& customId)>
        ProgressCallback;
    typedef std::function<void(const std::string& srcUrl, const std::string& storagePath, const std::string& customId)>
        SuccessCallback;

    Downloader();
    ~Downloader();

    // Seconds to connect (0: the transport's default); a negative value is ignored.
    // Read when a download starts.
    void setConnectionTimeout(int timeout);
    int getConnectionTimeout() const { return _connectionTimeout; }

    // The folder the files go into (empty: none named). A storage path below
    // it that passes a symbolic link, its own name included, is refused with
    // CREATE_FILE: nothing is written through a link. Read when a download
    // starts.
    void setStorageFolder(const std::string& folder) { _storageFolder = folder; }

    // One file on a thread of its own, no resume, no redirects. Preparation
    // errors reach the error callback before this returns.
    void downloadAsync(const std::string& srcUrl, const std::string& storagePath, const std::string& customId);

    // A batch on a thread of its own: success (url, path, id) for each file
    // once it is complete, checked and renamed into place (at the end of its
    // group of 20), errors for the others, then success ("", "", batchId)
    // once, also for an empty batch. Every unit is attempted; nothing is
    // retried. A unit asking to resume continues its ".temp" file when the
    // server answers a range probe with 206; a failed file's ".temp" stays
    // for that, except after an md5 mismatch.
    void batchDownloadAsync(const DownloadUnits& units, const std::string& batchId);
    // The same on the calling thread (reports still go to the main thread).
    void batchDownloadSync(const DownloadUnits& units, const std::string& batchId);

    ErrorCallback onError;
    ProgressCallback onProgress;
    SuccessCallback onSuccess;

    // Files run at once in a batch.
    static constexpr int kGroupSize = 20;

private:
    struct Transfer;
    struct Batch;

    // The transfer steps hold only a weak reference to the downloader, so
    // that its owner may release it while they run.
    static void fileWriteFunc(Transfer* transfer, const char* data, size_t length);
    static void runBatch(const std::weak_ptr<Downloader>& owner, const DownloadUnits& units,
                         const std::string& batchId, int connectTimeout, const std::string& storageFolder,
                         Scheduler* scheduler);
    // Fills the transfer's record and opens its temporary file, never through
    // a link. A failure is reported to `syncOwner` at once when given, else
    // through the scheduler.
    static bool prepareDownload(const std::weak_ptr<Downloader>& owner, const DownloadUnit& unit, bool resumeSupported,
                                const std::string& storageFolder, Transfer* transfer, Downloader* syncOwner);
    static bool prepareHeader(network::HttpAsynConnection* probe, const std::string& url, int connectTimeout);
    static void download(Transfer* transfer);
    static void groupBatchDownload(Batch* batch, const std::vector<const DownloadUnit*>& group);
    static bool configure(Transfer* transfer, int connectTimeout, bool followRedirects);
    // Checks the md5 of a complete temporary file and moves it into place.
    static bool finishFile(Transfer* transfer);
    static void notifyError(const std::weak_ptr<Downloader>& owner, Scheduler* scheduler, Downloader* syncOwner,
                            ErrorCode code, const std::string& message, const std::string& customId, int curle = 0,
                            int curlm = 0);
    static void notifySuccess(const std::weak_ptr<Downloader>& owner, Scheduler* scheduler, const std::string& srcUrl,
                              const std::string& storagePath, const std::string& customId);

    int _connectionTimeout;
    std::string _storageFolder;
    Scheduler* _scheduler;
};

} // namespace extension
} // namespace kite
