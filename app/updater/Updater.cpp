/*
 * Downloads a package on a work thread, unpacks it in mode 1, and reports to a delegate and a Lua
 * handler from the frame scheduler. update stores the paths and start launches run, which calls
 * download and uncompressed. Reports cross the threads as _Message objects in the Helper's locked
 * queue, from which Helper::update delivers one per call. A nonzero _mode refuses a second run.
 * State and progress reports are queued at once, while a run's errors and success wait until the
 * mode is 0 again.
 */
#include "app/updater/Updater.h"

#include <stdio.h>

#include <cstring>
#include <vector>

#include "app/platform/AppSettings.h"
#include "app/platform/LocalFiles.h"
#include "app/updater/UpdateFolder.h"
#include "kite/director/Director.h"
#include "kite/base/Log.h"
#include "kite/base/Scheduler.h"
#include "kite/base/ScriptSupport.h"
#include "kite/base/legacy/ktString.h"
#include "kite/extensions/assets-manager/PackageInstaller.h"
#include "kite/platform/HttpAsynConnection.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaStack.h"

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace extension {

namespace {

// libcurl's own connect limit is minutes; a script that sets none gets this.
const long kDefaultConnectTimeout = 30;

// The code is the index, so the table must keep the order of StateCode: 0 gives "downloadStart", 3
// "uncompressDone". The scripts receive these texts.
const char* stateText(int code)
{
    static const char* const texts[] = {"downloadStart", "downloadDone", "uncompressStart", "uncompressDone"};
    return code >= 0 && code < 4 ? texts[code] : "stateUnknown";
}

// Indexed by ErrorCode in the same way: 2 gives "errorUncompress", and 3 or a negative code
// "errorUnknown".
const char* errorText(int code)
{
    static const char* const texts[] = {"errorCreateFile", "errorNetwork", "errorUncompress"};
    return code >= 0 && code < 3 ? texts[code] : "errorUnknown";
}

// A handler of 0 means that none is registered.
void removeHandler(int handler)
{
    if (handler == 0)
        return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removeScriptHandler(handler);
}

} // namespace

// The same name that UpdateFolder looks for at start-up, so a folder installed here is recognised
// there.
const char* const Updater::kMarkerName = UpdateFolder::kMarkerName;

// ---- Helper -----------------------------------------------------------------

namespace {
// The outcome of the run on this thread, held until the run ends (see run()).
thread_local std::vector<Updater::_Message*>* t_updaterRunOutcome = nullptr;
} // namespace

Updater::Helper::Helper(Updater* updater)
    : _updater(updater)
{
}

// Messages still queued are never delivered, but the queue owns them and they are freed here.
Updater::Helper::~Helper()
{
    log("Updater::Helper::~Helper()");
    for (_Message* message : _messages)
        delete message;
}

// Takes ownership of the message. The work thread and the frame thread both come here, hence the
// lock.
void Updater::Helper::sendMessage(_Message* message)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _messages.push_back(message);
}

// Delivers the oldest message, at most one per call. The lock covers just the removal: a handler
// may cause another sendMessage, which would deadlock on this non-recursive mutex if it were still
// held.
void Updater::Helper::update(float)
{
    _Message* message = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_messages.empty())
            return;
        message = _messages.front();
        _messages.pop_front();
    }
    // A handler may drop the updater (and with it this helper) while the
    // report is out.
    retain();
    switch (message->what) {
    case SUCCESS:
        handleUpdateSucceed(message);
        break;
    case STATE:
        handlerState(message);
        break;
    case PROGRESS:
        handlerProgress(message);
        break;
    case ERROR:
        handlerError(message);
        break;
    default:
        break;
    }
    // Deleted after the handlers, which read its code and zip path.
    delete message;
    // May free this helper, so no member may be touched after it.
    release();
}

namespace {

void sendToLua(Updater* updater, const char* eventName, const std::string& detail)
{
    if (!updater || updater->getScriptHandler() == 0)
        return;
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return;
    // The detail goes as a "KTString" object where the state knows that
    // class, and as a plain string where it does not.
    if (auto* luaEngine = dynamic_cast<LuaEngine*>(engine)) {
        LuaStack* stack = luaEngine->getLuaStack();
        lua_State* L = stack->getLuaState();
        const int top = lua_gettop(L);
        // Pushes the metatable registered under that name, or nil when there is none; the settop
        // below takes either off again.
        luaL_getmetatable(L, "KTString");
        const bool known = lua_istable(L, -1);
        lua_settop(L, top);
        if (!known) {
            stack->pushString(eventName);
            // The length goes along with the text, so it need not be found by a terminating zero.
            stack->pushString(detail.c_str(), static_cast<int>(detail.size()));
            stack->executeFunctionByHandler(updater->getScriptHandler(), 2);
            // Brings the stack back to its height on entry, whatever the call left there.
            lua_settop(L, top);
            return;
        }
    }
    __String* text = __String::create(detail);
    // Holds the text until the script's handler has returned.
    text->retain();
    engine->executeEvent(updater->getScriptHandler(), eventName, text, "KTString");
    text->release();
}

} // namespace

void Updater::Helper::handleUpdateSucceed(_Message* message)
{
    if (!_updater)
        return;
    // The package is removed before anyone hears of the success, so a handler that starts a new
    // download to the same path does not lose its file.
    _updater->clearOnSuccess(message->zipToClear);
    if (UpdaterDelegateProtocol* delegate = _updater->getDelegate())
        delegate->onSuccess();
    // Reads _updater afresh: if the delegate destroyed the updater, its destructor has set the
    // pointer to null and nothing more is sent.
    sendToLua(_updater, "success", "success");
}

void Updater::Helper::handlerState(_Message* message)
{
    if (_updater && _updater->getDelegate())
        _updater->getDelegate()->onState(static_cast<StateCode>(message->code));
    sendToLua(_updater, "state", stateText(message->code));
}

void Updater::Helper::handlerProgress(_Message* message)
{
    if (_updater && _updater->getDelegate())
        _updater->getDelegate()->onProgress(message->code);
    // The percentage goes as decimal text, 42 as "42".
    sendToLua(_updater, "progress", std::to_string(message->code));
}

void Updater::Helper::handlerError(_Message* message)
{
    if (_updater && _updater->getDelegate())
        _updater->getDelegate()->onError(static_cast<ErrorCode>(message->code));
    sendToLua(_updater, "error", errorText(message->code));
}

// ---- Updater ----------------------------------------------------------------

Updater::Updater()
    : _reset(true)
    , _mode(0)
    , _connectionTimeout(0)
    , _stallTimeout(30)
    , _delegate(nullptr)
    , _helper(new Helper(this))
    , _scriptHandler(0)
    , _cancel(false)
    , _lastPercent(-1)
{
    // The callback captures the helper and not the updater, since the helper may outlive it. The
    // helper is also the target under which the destructor unschedules the callback.
    Helper* helper = _helper;
    Director::getInstance()->getScheduler()->schedulePerFrame([helper](float dt) { helper->update(dt); }, helper, 0,
                                                              false);
}

Updater::~Updater()
{
    // The work thread reads this object: stop it and wait (a cancelled
    // transfer ends at its next progress call, an unpacking at its next block).
    _cancel.store(true);
    if (_worker.joinable())
        _worker.join();
    // Comes after the join, because the work thread sends its messages through the helper.
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(_helper);
    // Helper::update may be further up the call stack and hold its own reference; the null pointer
    // tells it that the updater is gone.
    _helper->_updater = nullptr;
    _helper->release();
    _helper = nullptr;
    removeHandler(_scriptHandler);
    _scriptHandler = 0;
}

// A timeout of 0 means that none was set and gives 30; a value of 5 gives 5.
long Updater::connectTimeout() const
{
    return _connectionTimeout ? static_cast<long>(_connectionTimeout) : kDefaultConnectTimeout;
}

// Runs on the caller's thread and returns when the request has ended. A failure gives "" and an
// error report, which the handlers get through the queue in a later frame; an empty answer gives
// "" without a report.
std::string Updater::getUpdateInfo(const char* url)
{
    const std::string target = url ? url : "";
    const std::string shown = network::HttpAsynConnection::loggableURL(target);
    log("Updater::getUpdateInfo(%s)", shown.c_str());
    network::HttpAsynConnection connection;
    if (!connection.isReady()) {
        sendErrorMessage(NETWORK);
        log("Updater::getUpdateInfo(%s) Can not init curl", shown.c_str());
        return "";
    }
    // The body arrives in pieces that onData appends, so the text of an earlier call has to go
    // first.
    _versionInfo.clear();
    connection.setSrcURL(target);
    connection.setTimeouts(connectTimeout(), 0);
    connection.setStallTimeout(static_cast<long>(_stallTimeout));
    connection.onData = [this](const char* bytes, size_t length) {
        _versionInfo.append(bytes, length);
        log("getUpdateInfoWriteFunc %s", _versionInfo.c_str());
    };
    if (!connection.startRequest()) {
        sendErrorMessage(NETWORK);
        log("Can not get update info content %s, error code is %d", shown.c_str(), connection.getResultCode());
        // Drops what arrived before the failure, so a partial answer is not kept.
        _versionInfo.clear();
        return "";
    }
    return _versionInfo;
}

// Expects mode 0, which both callers test. A finished thread stays joinable until joined, and
// assigning over a joinable std::thread would end the program.
void Updater::start(int mode)
{
    if (_worker.joinable())
        _worker.join(); // the last run has ended: its mode is back to 0
    // Set before the thread exists: run reads the mode to decide whether to unpack, and an update
    // call made from now on is refused.
    _mode.store(mode, std::memory_order_release);
    _cancel.store(false);
    // No percentage equals -1, so the first report of a run, even 0, gets through.
    _lastPercent = -1;
    _worker = std::thread([this] { run(); });
}

void Updater::update(const char* packageUrl, const char* zipPath, const char* unpackDir, bool reset)
{
    // Tested before the fields below are written, because the work thread reads them without a
    // lock.
    if (getMode() != 0) {
        log("Update is running!");
        return;
    }
    _packageUrl = packageUrl ? packageUrl : "";
    _zipPath = zipPath ? zipPath : "";
    _unpackDir = unpackDir ? unpackDir : "";
    _reset = reset;
    checkUnZIPTmpDir();
    // ".zip" may stand anywhere in the URL, so "a.zip?v=2" passes. A refusal here is just logged:
    // no error report is sent and the mode stays 0.
    if (_packageUrl.empty() || _zipPath.empty() || _unpackDir.empty() || _packageUrl.find(".zip") == std::string::npos) {
        log("No version file url, or no package url, or the package is not a zip file");
        return;
    }
    start(1);
}

void Updater::update(const char* packageUrl, const char* zipPath)
{
    if (getMode() != 0) {
        log("Update is running!");
        return;
    }
    _packageUrl = packageUrl ? packageUrl : "";
    _zipPath = zipPath ? zipPath : "";
    // Mode 3 downloads without unpacking, and run then leaves the file in place.
    start(3);
}

void Updater::update(__Array*)
{
}

void Updater::update(const char*)
{
}

void Updater::run()
{
    // The run's outcome (its errors, then success) reaches the scripts after
    // the mode is back to 0, so a handler that starts the next update at once
    // is not refused as still running.
    std::vector<_Message*> outcome;
    // From here on sendErrorMessage collects this thread's errors in outcome instead of queueing
    // them.
    t_updaterRunOutcome = &outcome;
    const bool unpack = getMode() == 1;
    bool ok = download(_packageUrl.c_str(), _zipPath.c_str());
    if (ok && unpack) {
        ok = uncompressed(_zipPath.c_str(), _unpackDir.c_str(), _reset);
        // download reports its own errors, while a failed unpacking is reported here.
        if (!ok)
            sendErrorMessage(UNCOMPRESS);
    }
    if (ok) {
        auto* message = new _Message;
        message->what = SUCCESS;
        // Left empty in mode 3, which tells clearOnSuccess to keep the file.
        if (unpack)
            message->zipToClear = _zipPath;
        outcome.push_back(message);
    }
    // outcome is a local of this function, so the pointer to it must not outlast the run.
    t_updaterRunOutcome = nullptr;
    // A new update may be accepted from here on. Its start joins this thread first, so the loop
    // below still ends before the next run begins.
    _mode.store(0, std::memory_order_release);
    for (_Message* message : outcome)
        _helper->sendMessage(message);
}

bool Updater::download(const char* url, const char* zipPath)
{
    // Opening with "wb" empties an existing file, so a failed download does not leave the old
    // package behind.
    FILE* file = fopen(zipPath, "wb");
    if (!file) {
        sendErrorMessage(CREATE_FILE);
        log("can not create file %s", zipPath);
        return false;
    }
    network::HttpAsynConnection connection;
    if (!connection.isReady()) {
        sendErrorMessage(NETWORK);
        log("Updater::download(%s, %s) Can not init curl!", network::HttpAsynConnection::loggableURL(url).c_str(),
            zipPath);
        fclose(file);
        return false;
    }
    sendStateMessage(DOWNLOAD_START);
    connection.setSrcURL(url);
    connection.setTimeouts(connectTimeout(), 0);
    connection.setStallTimeout(static_cast<long>(_stallTimeout));
    bool written = true;
    connection.onData = [file, &written](const char* bytes, size_t length) {
        // After one short write the later blocks are skipped. The transfer itself goes on, and the
        // failure is reported as NETWORK at the end.
        if (written && fwrite(bytes, 1, length, file) != length)
            written = false;
    };
    connection.onProgress = [this](double total, double now, double, double) {
        // 512 of 2048 bytes give 25. A total of 0, when the size is not known, reports 0 instead
        // of dividing by it.
        sendProgressMessage(total > 0 ? static_cast<int>(now / total * 100) : 0);
        return !_cancel.load(std::memory_order_relaxed);
    };
    const bool received = connection.startRequest();
    // The call stands before the && so that it runs even after a failed write; the same holds for
    // fclose below, which must close the file in either case.
    written = LocalFiles::flushToDisk(file) && written;
    written = fclose(file) == 0 && written;
    if (!received || !written) {
        sendErrorMessage(NETWORK);
        log("Error when download package");
        return false;
    }
    sendStateMessage(DOWNLOAD_DONE);
    return true;
}

bool Updater::uncompressed(const char* zipPath, const char* unpackDir, bool reset)
{
    const std::string target = unpackDir;
    PackageInstaller::UnzipOptions options;
    options.createParents = false;
    // Lets the destructor's _cancel reach the unpacking while it runs.
    options.cancel = &_cancel;
    options.onOpened = [this] {
        log("Start uncompressing");
        sendStateMessage(UNCOMPRESS_START);
    };
    const std::string key = AppSettings::scriptKey();
    // reset: the new folder holds the package alone; otherwise it starts
    // from the old one and the package's files replace theirs.
    const bool ok = PackageInstaller::install(target, !reset, kMarkerName, [&](const std::string& staging) {
        if (!PackageInstaller::unzip(zipPath, staging, options))
            return false;
        // The marker makes start-up run this folder's start archive: one the
        // update carries must open. Without one start-up keeps the bundle's.
        const std::string start = staging + UpdateFolder::startArchiveName();
        if (!LocalFiles::exists(start) || UpdateFolder::startArchiveOpens(start, key, AppSettings::kScriptSign))
            return true;
        log("Refused package %s: its %s does not open as a start archive", zipPath,
            UpdateFolder::startArchiveName().c_str());
        return false;
    });
    if (!ok)
        return false;
    log("End uncompressing");
    // Sent after install has returned true, so a refused package gets no such report.
    sendStateMessage(UNCOMPRESS_DONE);
    return true;
}

bool Updater::removeDirectory(const char* path)
{
    // A null or empty path removes nothing and gives false.
    return path && *path && PackageInstaller::removeTree(path);
}

bool Updater::createDirectory(const char* path)
{
    if (!path || !*path)
        return false;
    return LocalFiles::makeFolder(path);
}

void Updater::checkUnZIPTmpDir()
{
    // "res" becomes "res/". An empty path stays empty, so that update can still refuse it; a slash
    // added there would name the root folder.
    if (!_unpackDir.empty() && _unpackDir.back() != '/')
        _unpackDir += '/';
}

void Updater::clearOnSuccess(const std::string& zipPath)
{
    if (zipPath.empty())
        return;
    // A file that cannot be removed is logged, and the update still counts as a success.
    if (::remove(zipPath.c_str()) != 0)
        log("Updater::clearOnSuccess Can not remove downloaded zip file %s", zipPath.c_str());
}

void Updater::registerScriptHandler(int handler)
{
    // The updater owns the registered handler: it is released when replaced, when unregistered and
    // in the destructor.
    removeHandler(_scriptHandler);
    _scriptHandler = handler;
}

void Updater::unregisterScriptHandler()
{
    removeHandler(_scriptHandler);
    _scriptHandler = 0;
}

void Updater::sendErrorMessage(ErrorCode code)
{
    auto* message = new _Message;
    message->what = ERROR;
    message->code = code;
    // The pointer is thread-local, so a getUpdateInfo that fails on another thread during a run
    // goes straight to the queue and does not touch the run's list.
    if (t_updaterRunOutcome)
        t_updaterRunOutcome->push_back(message);
    else
        _helper->sendMessage(message);
}

void Updater::sendStateMessage(StateCode code)
{
    auto* message = new _Message;
    message->what = STATE;
    message->code = code;
    // Goes past the held-back outcome, so a run's state reports reach the queue before its error
    // or success.
    _helper->sendMessage(message);
}

void Updater::sendProgressMessage(int percent)
{
    // libcurl calls back many times a second; one report per new percent
    // keeps the one-per-frame delivery from falling behind the download.
    if (percent == _lastPercent)
        return;
    // start resets this before the thread begins, and then the run's progress callback alone
    // changes it, so it needs no lock.
    _lastPercent = percent;
    auto* message = new _Message;
    message->what = PROGRESS;
    message->code = percent;
    _helper->sendMessage(message);
}

} // namespace extension
} // namespace kite
