#pragma once
// The scripts' hot-update tool ("kt.Updater"): fetches a version text, then
// downloads one zip package and unpacks it into a folder. The download and
// the unpacking run on a work thread of the updater's own; every report is
// queued and delivered on the main thread, one per frame, to the native
// delegate and the Lua handler.
//
// The package carries the game's start scripts, so the unpacking is an
// install (PackageInstaller): entries leaving the folder fail the package, it
// is unpacked into a staging folder swapped in only when complete, and the
// completion marker start-up checks (UpdateFolder) is written last, once the
// update's start archive (when it has one) opens; a package that carries its
// own marker, or unpacks past PackageInstaller's size limit, fails.

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "kite/base/Ref.h"

namespace kite {

class __Array;

namespace extension {

class UpdaterDelegateProtocol;

class Updater
{
public:
    enum ErrorCode
    {
        CREATE_FILE = 0,
        NETWORK = 1,
        UNCOMPRESS = 2,
    };

    enum StateCode
    {
        DOWNLOAD_START = 0,
        DOWNLOAD_DONE = 1,
        UNCOMPRESS_START = 2,
        UNCOMPRESS_DONE = 3,
    };

    enum MessageKind
    {
        SUCCESS = 0,
        STATE = 1,
        PROGRESS = 2,
        ERROR = 3,
    };

    struct _Message
    {
        int what = SUCCESS;
        int code = 0;
        // For a success report: the zip file to delete (empty after a
        // download-only update, whose file stays).
        std::string zipToClear;
    };

    class Helper : public Ref
    {
    public:
        explicit Helper(Updater* updater);
        ~Helper() override;

        // Any thread.
        void sendMessage(_Message* message);
        // Main thread, every frame: delivers the oldest report.
        virtual void update(float dt);

    private:
        friend class Updater;
        void handleUpdateSucceed(_Message* message);
        void handlerState(_Message* message);
        void handlerProgress(_Message* message);
        void handlerError(_Message* message);

        Updater* _updater; // null once the updater is gone
        std::mutex _mutex;
        std::list<_Message*> _messages;
    };

    Updater();
    virtual ~Updater();

    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Fetches url on the calling thread, bounded by the connect and stall
    // time-outs; the text, or "" on failure (error NETWORK queued).
    std::string getUpdateInfo(const char* url);

    // Downloads the package to zipPath and installs it into unpackDir.
    void update(const char* packageUrl, const char* zipPath, const char* unpackDir, bool reset);
    // Downloads the package to zipPath only.
    void update(const char* packageUrl, const char* zipPath);
    // Accepted and ignored.
    void update(__Array* list);
    void update(const char* text);

    // The work thread's two steps.
    bool download(const char* url, const char* zipPath);
    bool uncompressed(const char* zipPath, const char* unpackDir, bool reset);

    // True when the folder existed and is gone; links are removed, never
    // followed.
    bool removeDirectory(const char* path);
    // True when the folder exists afterwards; made with mode 0755.
    bool createDirectory(const char* path);

    void checkUnZIPTmpDir();
    void clearOnSuccess(const std::string& zipPath);

    void setDelegate(UpdaterDelegateProtocol* delegate) { _delegate = delegate; }
    UpdaterDelegateProtocol* getDelegate() const { return _delegate; }
    void registerScriptHandler(int handler);
    void unregisterScriptHandler();
    int getScriptHandler() const { return _scriptHandler; }

    void setConnectionTimeout(unsigned int seconds) { _connectionTimeout = seconds; }
    unsigned int getConnectionTimeout() const { return _connectionTimeout; }
    // Seconds without a received byte after which a transfer fails (default
    // 30); the download has no other limit, so a stalled server cannot keep
    // an update running for ever.
    void setStallTimeout(unsigned int seconds) { _stallTimeout = seconds; }

    // 0 idle, 1 update with unpacking running, 3 download-only update running.
    int getMode() const { return _mode.load(std::memory_order_acquire); }

    void sendErrorMessage(ErrorCode code);
    void sendStateMessage(StateCode code);

    // The name of the completion marker written last into an unpack folder.
    static const char* const kMarkerName;

private:
    void start(int mode);
    void run();
    void sendProgressMessage(int percent);
    long connectTimeout() const;

    std::string _unpackDir;
    std::string _versionInfo;
    bool _reset;
    std::string _packageUrl;
    std::string _zipPath;
    std::atomic<int> _mode;
    unsigned int _connectionTimeout;
    unsigned int _stallTimeout;
    UpdaterDelegateProtocol* _delegate;
    Helper* _helper;
    int _scriptHandler;
    std::thread _worker;
    std::atomic<bool> _cancel;
    int _lastPercent;
};

// The native receiver of an updater's reports (main thread).
class UpdaterDelegateProtocol
{
public:
    virtual ~UpdaterDelegateProtocol() {}
    virtual void onError(Updater::ErrorCode code) = 0;
    virtual void onProgress(int percent) = 0;
    virtual void onSuccess() = 0;
    virtual void onState(Updater::StateCode code) = 0;
};

} // namespace extension

// The generated bindings take object parameters by their class name in kite::.
using extension::UpdaterDelegateProtocol;

} // namespace kite
