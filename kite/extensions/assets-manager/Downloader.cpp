/*
 * Fetches files over HTTP, each into a temporary file beside its target that is renamed into place
 * once the transfer is complete and its md5, if one was given, matches. A single download runs one
 * transfer on its own thread; a batch probes the server for range support, then works through its
 * units in groups whose transfers run in parallel. Both prepare the temporary file, configure a
 * connection, run it, close the file and then finish it, in that order. Worker code refers to the
 * downloader only weakly and hands results to the scheduler, so transfers can outlive the
 * downloader.
 */
#include "kite/extensions/assets-manager/Downloader.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "kite/director/Director.h"
#include "kite/base/Log.h"
#include "kite/base/Scheduler.h"
#include "kite/base/StringUtils.h"
#include "kite/platform/FileSystem.h"
#include "kite/platform/FileMd5.h"
#include "kite/platform/HttpAsynConnection.h"

namespace kite {
namespace extension {

namespace {

using network::HttpAsynConnection;

// Added to the whole target name, so "a/b.zip" is fetched as "a/b.zip.temp" in the same folder and
// finished by a plain rename.
const char kTempExt[] = ".temp";
// A transfer that moves less than a byte per second for this many seconds
// is ended.
const long kLowSpeedTime = 5;

// Only the expected digest is lowercased, so the actual one has to be lowercase hex already:
// "AB12" matches "ab12", but not the other way round. An empty actual digest never matches, not
// even an empty expected one.
bool sameDigest(const std::string& expected, const std::string& actual)
{
    if (expected.size() != actual.size() || actual.empty())
        return false;
    for (size_t i = 0; i < expected.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(expected[i])) != actual[i])
            return false;
    return true;
}

} // namespace

// One file being fetched: its reported progress, the open temporary file and
// the connection that does the transfer. Owned by the thread that runs it.
struct Downloader::Transfer
{
    ProgressData progress;
    std::string srcUrl;
    std::string storagePath;
    std::string tempPath;
    std::string md5;
    // Set back to null after each explicit fclose, because the destructor closes whatever is still
    // set. That covers the early exits, where a prepared transfer is dropped before it runs.
    FILE* file = nullptr;
    // Its hooks hold a raw pointer to this transfer, so the transfer must stay at one address and
    // live as long as the connection can call back.
    std::unique_ptr<HttpAsynConnection> connection;
    Scheduler* scheduler = nullptr;
    // Appending to a partial file after a range request.
    bool resumed = false;
    bool statusChecked = false;
    bool writeFailed = false;
    // Stays -1 when the group stops before this connection has finished, which keeps the transfer
    // from counting as complete.
    int result = -1;

    ~Transfer()
    {
        if (file)
            fclose(file);
    }
};

// The state of one running batch, kept on its thread.
struct Downloader::Batch
{
    // Weak, so a running batch does not keep the downloader alive.
    std::weak_ptr<Downloader> owner;
    Scheduler* scheduler = nullptr;
    int connectTimeout = 0;
    std::string storageFolder;
    bool resumeSupported = false;
    // Holds the current group only; it is emptied before the next group starts.
    std::vector<std::unique_ptr<Transfer>> transfers;
};

// The connection's body hook: appends the data to the temporary file. Bytes
// it cannot write end the transfer with a write error.
void Downloader::fileWriteFunc(Transfer* transfer, const char* data, size_t length)
{
    // The status is looked at once, on the first piece of body. By then the response headers have
    // arrived, and nothing has been written yet, so the old part can still be thrown away.
    if (!transfer->statusChecked) {
        transfer->statusChecked = true;
        // The server sent the whole file instead of the rest: start afresh
        // rather than append it to the part already there.
        if (transfer->resumed && transfer->connection->receivedStatus() == 200) {
            transfer->resumed = false;
            if (!FileSystem::emptyStream(transfer->file)) {
                transfer->writeFailed = true;
                transfer->connection->abortTransfer(HttpAsynConnection::kWriteError);
                return;
            }
        }
    }
    if (fwrite(data, 1, length, transfer->file) != length) {
        transfer->writeFailed = true;
        transfer->connection->abortTransfer(HttpAsynConnection::kWriteError);
    }
}

Downloader::Downloader()
    : _connectionTimeout(5)
    , _scheduler(Director::getInstance()->getScheduler())
{
}

// Does not stop running threads. They finish their transfers and still put files in place, but
// their callbacks find the weak pointer expired and are dropped.
Downloader::~Downloader() {}

void Downloader::setConnectionTimeout(int timeout)
{
    // Negative values are ignored and the previous timeout stays. Zero is accepted and makes
    // configure leave the connection's own timeouts alone.
    if (timeout >= 0)
        _connectionTimeout = timeout;
}

// With syncOwner set, onError runs at once on the calling thread; downloadAsync uses this for
// failures found before its thread starts. Worker threads must pass null, so that the callback
// goes through the scheduler instead.
void Downloader::notifyError(const std::weak_ptr<Downloader>& owner, Scheduler* scheduler, Downloader* syncOwner,
                             ErrorCode code, const std::string& message, const std::string& customId, int curle,
                             int curlm)
{
    Error error {code, curlm, curle, message, customId};
    log("Downloader: %s (%s)", message.c_str(), customId.c_str());
    if (syncOwner) {
        if (syncOwner->onError)
            syncOwner->onError(error);
        return;
    }
    scheduler->performFunctionInKiteThread([owner, error] {
        // Locked here and not on the worker: the shared pointer keeps the downloader alive during
        // the callback, and a worker never ends up releasing the last reference.
        std::shared_ptr<Downloader> self = owner.lock();
        if (self && self->onError)
            self->onError(error);
    });
}

void Downloader::notifySuccess(const std::weak_ptr<Downloader>& owner, Scheduler* scheduler,
                               const std::string& srcUrl, const std::string& storagePath, const std::string& customId)
{
    scheduler->performFunctionInKiteThread([owner, srcUrl, storagePath, customId] {
        std::shared_ptr<Downloader> self = owner.lock();
        if (self && self->onSuccess)
            self->onSuccess(srcUrl, storagePath, customId);
    });
}

// Fills in the transfer and opens its temporary file. On false the error has already been
// reported, so callers just drop the transfer.
bool Downloader::prepareDownload(const std::weak_ptr<Downloader>& owner, const DownloadUnit& unit,
                                 bool resumeSupported, const std::string& storageFolder, Transfer* transfer,
                                 Downloader* syncOwner)
{
    ProgressData& data = transfer->progress;
    data.downloader = owner;
    data.customId = unit.customId;
    data.url = unit.srcUrl;
    data.downloaded = 0;
    data.totalToDownload = 0;
    transfer->srcUrl = unit.srcUrl;
    transfer->storagePath = unit.storagePath;
    transfer->md5 = unit.md5;

    // The target needs a folder part: "res/a.png" splits into path "res/" and name "a.png", while
    // a bare "a.png" is refused with INVALID_URL.
    const size_t found = unit.storagePath.find_last_of("/\\");
    if (found == std::string::npos) {
        notifyError(owner, transfer->scheduler, syncOwner, ErrorCode::INVALID_URL,
                    "Invalid url or filename not exist error: " + unit.srcUrl, unit.customId);
        return false;
    }
    data.name = unit.storagePath.substr(found + 1);
    data.path = unit.storagePath.substr(0, found + 1);
    transfer->tempPath = unit.storagePath + kTempExt;
    // Checked before anything is opened, for both the temporary and the final name, since a link
    // on the way would make the write land somewhere other than the path says.
    if (FileSystem::hasLinkBelow(storageFolder, unit.storagePath)
        || FileSystem::hasLinkBelow(storageFolder, transfer->tempPath)) {
        notifyError(owner, transfer->scheduler, syncOwner, ErrorCode::CREATE_FILE,
                    "Can not create file " + transfer->tempPath + ": a symbolic link is in its path", unit.customId);
        return false;
    }

    // Continuing takes three things: a server that answered the probe with a range, a unit that
    // allows it, and a non-empty part on disk. Otherwise "wb" cuts off any leftover, so old bytes
    // never mix with a fresh download.
    transfer->resumed = resumeSupported && unit.resumeDownload && FileSystem::regularFileSize(transfer->tempPath) > 0;
    transfer->file = FileSystem::openOwnFile(transfer->tempPath, transfer->resumed ? "ab" : "wb");
    if (!transfer->file) {
        notifyError(owner, transfer->scheduler, syncOwner, ErrorCode::CREATE_FILE,
                    StringUtils::format("Can not create file %s: errno %d", transfer->tempPath.c_str(), errno),
                    unit.customId);
        return false;
    }
    return true;
}

// Needs a transfer that prepareDownload accepted, since resumed and tempPath are read here. False
// means the connection could not be set up; reporting that is left to the caller.
bool Downloader::configure(Transfer* transfer, int connectTimeout, bool followRedirects)
{
    transfer->connection.reset(new HttpAsynConnection());
    HttpAsynConnection* connection = transfer->connection.get();
    if (!connection->isReady())
        return false;
    connection->setSrcURL(transfer->srcUrl);
    connection->onData = [transfer](const char* data, size_t length) { fileWriteFunc(transfer, data, length); };
    // Without this the body of an error page, such as a 404, would be written to the temporary
    // file as if it were the asset.
    connection->setFailOnHttpError(true);
    if (connectTimeout)
        connection->setTimeouts(connectTimeout, 0);
    connection->setStallTimeout(kLowSpeedTime);
    connection->setRedirects(followRedirects, 2);
    // A file's own bytes: a range asked to continue one then counts in them,
    // not in those of an encoding the server might pick.
    connection->setAcceptEncoding("identity");
    // The size on disk is the offset of the first missing byte: with 300 bytes there, the request
    // starts at byte 300 and the "ab" stream appends from that point.
    if (transfer->resumed)
        connection->setResumeFrom(FileSystem::regularFileSize(transfer->tempPath));

    // Reports only changes of the downloaded count; never aborts.
    connection->onProgress = [transfer](double total, double downloaded, double, double) {
        ProgressData& data = transfer->progress;
        // Keeps the first non-zero total. Early reports can carry 0 while the length is still
        // unknown, and the batch later compares the downloaded count with this value.
        if (data.totalToDownload == 0)
            data.totalToDownload = total;
        if (downloaded != data.downloaded) {
            data.downloaded = downloaded;
            // Copied because the transfer may already be destroyed when the scheduler runs the
            // function.
            const ProgressData copy = data;
            transfer->scheduler->performFunctionInKiteThread([copy, total, downloaded] {
                std::shared_ptr<Downloader> self = copy.downloader.lock();
                if (self && self->onProgress)
                    self->onProgress(total, downloaded, copy.url, copy.customId);
            });
        }
        return true;
    };
    return true;
}

// The file must be closed before this is called, or buffered bytes would be missing from the
// digest. An empty md5 skips the check. The rename comes last, so the target name never shows a
// file that failed it.
bool Downloader::finishFile(Transfer* transfer)
{
    const ProgressData& data = transfer->progress;
    if (!transfer->md5.empty()) {
        const std::string actual = fileMd5Hex(transfer->tempPath);
        if (!sameDigest(transfer->md5, actual)) {
            // A wrong file is never kept, nor continued later.
            std::remove(transfer->tempPath.c_str());
            notifyError(data.downloader, transfer->scheduler, nullptr, ErrorCode::MD5_MISMATCH,
                        "File md5 mismatch: expected " + transfer->md5 + ", got " + (actual.empty() ? "nothing" : actual),
                        data.customId);
            return false;
        }
    }
    if (rename(transfer->tempPath.c_str(), transfer->storagePath.c_str()) != 0) {
        notifyError(data.downloader, transfer->scheduler, nullptr, ErrorCode::CREATE_FILE,
                    StringUtils::format("Can not rename file %s: errno %d", transfer->tempPath.c_str(), errno),
                    data.customId);
        return false;
    }
    return true;
}

void Downloader::downloadAsync(const std::string& srcUrl, const std::string& storagePath, const std::string& customId)
{
    std::unique_ptr<Transfer> transfer(new Transfer());
    transfer->scheduler = Director::getInstance()->getScheduler();
    DownloadUnit unit;
    unit.srcUrl = srcUrl;
    unit.storagePath = storagePath;
    unit.customId = customId;
    // Single downloads never resume, so the temporary file always starts empty. Errors up to the
    // thread start reach onError before this method returns.
    if (!prepareDownload(weak_from_this(), unit, false, _storageFolder, transfer.get(), this))
        return;
    if (!configure(transfer.get(), _connectionTimeout, false)) {
        notifyError(weak_from_this(), transfer->scheduler, this, ErrorCode::CURL_EASY_ERROR,
                    "Can not init curl with curl_easy_init", customId);
        return;
    }
    // From here the new thread owns the transfer; it is wrapped again first thing there, so it is
    // freed however download ends.
    Transfer* raw = transfer.release();
    std::thread([raw] {
        std::unique_ptr<Transfer> owned(raw);
        download(owned.get());
    }).detach();
}

void Downloader::download(Transfer* transfer)
{
    const ProgressData& data = transfer->progress;
    const bool ok = transfer->connection->startRequest();
    const int result = transfer->connection->getResultCode();
    // Closed first, so that finishFile reads everything that was written.
    fclose(transfer->file);
    transfer->file = nullptr;
    transfer->connection.reset();
    if (!ok || result != HttpAsynConnection::kOk) {
        // Unlike in a batch, the part is thrown away on failure, as no later single download would
        // continue it.
        std::remove(transfer->tempPath.c_str());
        notifyError(data.downloader, transfer->scheduler, nullptr, ErrorCode::CURL_EASY_ERROR,
                    std::string("Unable to download file: [curl error]") + HttpAsynConnection::errorText(result),
                    data.customId, result, 0);
        return;
    }
    if (finishFile(transfer))
        notifySuccess(data.downloader, transfer->scheduler, transfer->srcUrl, transfer->storagePath, data.customId);
}

void Downloader::batchDownloadAsync(const DownloadUnits& units, const std::string& batchId)
{
    // Everything the batch needs is copied here, so the thread never touches this object, and a
    // later change of timeout or folder does not affect a batch already started.
    std::weak_ptr<Downloader> owner = weak_from_this();
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    const int timeout = _connectionTimeout;
    const std::string folder = _storageFolder;
    std::thread([owner, units, batchId, timeout, folder, scheduler] {
        runBatch(owner, units, batchId, timeout, folder, scheduler);
    }).detach();
}

// Blocks the caller until the whole batch is done, yet still reports through the scheduler and not
// by direct calls.
void Downloader::batchDownloadSync(const DownloadUnits& units, const std::string& batchId)
{
    runBatch(weak_from_this(), units, batchId, _connectionTimeout, _storageFolder, _scheduler);
}

// Asks for headers only. True just means that the request went through; the caller reads the
// response code to learn whether ranges work.
bool Downloader::prepareHeader(HttpAsynConnection* probe, const std::string& url, int connectTimeout)
{
    if (!probe->isReady())
        return false;
    probe->setSrcURL(url);
    probe->setNoBody();
    // Asks for a range: a server that honours ranges answers 206.
    probe->setRange("0-");
    if (connectTimeout)
        probe->setTimeouts(connectTimeout, 0);
    probe->setStallTimeout(kLowSpeedTime);
    return probe->startRequest() && probe->getResultCode() == HttpAsynConnection::kOk;
}

void Downloader::runBatch(const std::weak_ptr<Downloader>& owner, const DownloadUnits& units,
                          const std::string& batchId, int connectTimeout, const std::string& storageFolder,
                          Scheduler* scheduler)
{
    Batch batch;
    batch.owner = owner;
    batch.scheduler = scheduler;
    batch.connectTimeout = connectTimeout;
    batch.storageFolder = storageFolder;
    if (!units.empty()) {
        HttpAsynConnection probe;
        // Only the first unit's server is asked, and the answer stands for the whole batch. Should
        // another file come back whole with status 200, fileWriteFunc starts it afresh.
        if (prepareHeader(&probe, units.begin()->second.srcUrl, connectTimeout) && probe.getResponseCode() == 206)
            batch.resumeSupported = true;
        // Points into units, which stays alive and unchanged for the whole run.
        std::vector<const DownloadUnit*> group;
        for (const auto& entry : units) {
            group.push_back(&entry.second);
            if (group.size() == static_cast<size_t>(kGroupSize)) {
                groupBatchDownload(&batch, group);
                group.clear();
            }
        }
        if (!group.empty())
            groupBatchDownload(&batch, group);
    }
    // Sent last, with empty url and path, even when units is empty or some files failed. It marks
    // the end of the batch, not its success; failures are reported per unit.
    notifySuccess(owner, scheduler, "", "", batchId);
}

// Runs one group to its end and reports one outcome per unit, success or error. A unit that cannot
// be set up is reported and skipped without holding back the others.
void Downloader::groupBatchDownload(Batch* batch, const std::vector<const DownloadUnit*>& group)
{
    {
        HttpAsynConnection::Group parallel;
        if (!parallel.isReady()) {
            for (const DownloadUnit* unit : group)
                notifyError(batch->owner, batch->scheduler, nullptr, ErrorCode::CURL_MULTI_ERROR,
                            "Can not init curl with curl_multi_init", unit->customId);
            return;
        }
        for (const DownloadUnit* unit : group) {
            std::unique_ptr<Transfer> transfer(new Transfer());
            transfer->scheduler = batch->scheduler;
            if (!prepareDownload(batch->owner, *unit, batch->resumeSupported, batch->storageFolder, transfer.get(),
                                 nullptr))
                continue;
            if (!configure(transfer.get(), batch->connectTimeout, true)) {
                notifyError(batch->owner, batch->scheduler, nullptr, ErrorCode::CURL_EASY_ERROR,
                            "Can not init curl with curl_easy_init", unit->customId);
                continue;
            }
            const int added = parallel.add(transfer->connection.get());
            if (added != HttpAsynConnection::Group::kGroupOk) {
                notifyError(batch->owner, batch->scheduler, nullptr, ErrorCode::CURL_MULTI_ERROR,
                            StringUtils::format("Unable to add curl handler for %s: [curl error]%s",
                                                unit->customId.c_str(), HttpAsynConnection::Group::errorText(added)),
                            unit->customId, 0, added);
                continue;
            }
            batch->transfers.push_back(std::move(transfer));
        }

        const int code = parallel.run();
        // Belongs to no single unit, hence the empty id. The transfers are still gone through
        // below, and those left unfinished get their own error.
        if (code != HttpAsynConnection::Group::kGroupOk)
            notifyError(batch->owner, batch->scheduler, nullptr, ErrorCode::CURL_MULTI_ERROR,
                        std::string("Unable to continue the download process: [curl error]")
                            + HttpAsynConnection::Group::errorText(code),
                        "", 0, code);
        for (const std::unique_ptr<Transfer>& transfer : batch->transfers) {
            if (transfer->connection->isFinished())
                transfer->result = transfer->connection->getResultCode();
            fclose(transfer->file);
            transfer->file = nullptr;
        }
    } // the group lets go of the connections here, before they go

    for (const std::unique_ptr<Transfer>& transfer : batch->transfers) {
        Transfer* t = transfer.get();
        const ProgressData& data = t->progress;
        // Read before the connection is released, because the 416 check below still needs it.
        const long status = t->connection->receivedStatus();
        t->connection.reset();
        // A good result code is not enough: the total must be known and reached. With a total of
        // 100, a count of 100 passes and 60 fails.
        const bool complete = t->result == HttpAsynConnection::kOk && !t->writeFailed && data.totalToDownload > 0
            && data.downloaded >= data.totalToDownload;
        if (!complete) {
            // The part already there stays for a later resume, unless the
            // server says there is nothing left to fetch from it.
            if (t->resumed && status == 416)
                std::remove(t->tempPath.c_str());
            notifyError(batch->owner, batch->scheduler, nullptr, ErrorCode::NETWORK, "Unable to download file",
                        data.customId);
            continue;
        }
        if (finishFile(t))
            notifySuccess(batch->owner, batch->scheduler, t->srcUrl, t->storagePath, data.customId);
    }
    batch->transfers.clear();
}

} // namespace extension
} // namespace kite
