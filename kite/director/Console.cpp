/*
 * Serves a line-based command console over TCP. One network thread accepts clients, reads their
 * command lines and runs the matching handlers. Handlers that need engine state queue work with
 * runOnMainThread; drainMainThreadQueue runs it later on its caller's thread and sends any reply
 * to the client that asked, found by descriptor and serial. Log lines take another path: the sink
 * puts them in _DebugStrings, and the network loop forwards them to the connected clients.
 * Listening starts the thread, and stop ends it, after which the loop itself closes the sockets.
 */
#include "kite/director/Console.h"

#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <unordered_map>

#include "kite/2d/Node.h"
#include "kite/2d/Scene.h"
#include "kite/base/Base64.h"
#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/base/Log.h"
#include "kite/base/ktUtils.h"
#include "kite/platform/ConsoleSockets.h"
#include "kite/platform/FileSystem.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/GLView.h"
#include "kite/renderer/TextureCache.h"

namespace kite {

const char* Console::DEFAULT_BIND_ADDRESS = "127.0.0.1";
// Counted in decoded bytes, so the Base64 text of the largest accepted upload is about a third
// longer than this.
const size_t Console::DEFAULT_MAX_UPLOAD_SIZE = 16 * 1024 * 1024;

namespace {

const char kPrompt[] = "> ";
// Holds a command line with its terminating NUL, so parseCommand takes at most 511 bytes at once:
// the 6 it reads first and up to 505 more.
const int kLineBufferSize = 512;
// Longest swipe, in points along its main axis: each point is one queued
// touch move, so the distance bounds the work a single line can ask for.
const float kMaxSwipeDistance = 16384.0f;
// A client that stops reading or stalls mid-line must not hold the network
// thread: sends and receives give up after these.
const int kSendTimeoutMs = 1000;
const int kReceiveTimeoutMs = 2000;

// Bytes that may not appear in an upload's file name.
const char invalid_filename_char[] = {':', '/', '\\', '?', '%', '*', '<', '>', '"', '|', '\r', '\n', '\t'};

// The console that receives kite::log lines while it forwards them.
std::mutex s_sinkMutex;
Console* s_sinkConsole = nullptr;

// The mutex stays held during the call. Once setForwarding or the destructor has cleared
// s_sinkConsole under the same mutex, no log call can still be running inside that console.
void consoleLogSink(const char* text)
{
    std::lock_guard<std::mutex> lock(s_sinkMutex);
    if (s_sinkConsole)
        s_sinkConsole->log(text);
}

void sendAll(int fd, const char* data, size_t length)
{
    ConsoleSockets::sendAll(fd, data, length);
}

void sendText(int fd, const std::string& text)
{
    sendAll(fd, text.data(), text.size());
}

// Sends a literal together with its terminating zero byte.
template <size_t N>
void sendWithZero(int fd, const char (&text)[N])
{
    sendAll(fd, text, N);
}

// printf into a 16,386-byte buffer (at most 16,385 characters).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    char buffer[16386];
    va_list args;
    va_start(args, fmt);
    int written = vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    // vsnprintf returns the length the full text would have needed, which may exceed the buffer.
    // The buffer is terminated even then, so the cut text is taken by its NUL and not by this
    // count.
    if (written < 0)
        return std::string();
    return std::string(buffer);
}

void mydprintf(int fd, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void mydprintf(int fd, const char* fmt, ...)
{
    char buffer[16386];
    va_list args;
    va_start(args, fmt);
    int written = vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    // Uses strlen and not written, which would run past the buffer for a text that was cut. Unlike
    // sendWithZero, this sends no terminating zero byte.
    if (written > 0)
        sendAll(fd, buffer, strlen(buffer));
}

// Splits at every single delimiter: consecutive delimiters give empty tokens,
// a trailing one adds none.
std::vector<std::string> split(const std::string& text, char delimiter)
{
    std::vector<std::string> tokens;
    std::stringstream stream(text);
    std::string item;
    // The text "a  b" gives "a", "" and "b". An empty text gives no tokens at all, so callers must
    // test for that before they read tokens[0].
    while (std::getline(stream, item, delimiter))
        tokens.push_back(item);
    return tokens;
}

// The whole text reads as a float: no white space before, nothing after.
bool isFloat(const std::string& text)
{
    std::istringstream stream(text);
    float value;
    stream >> std::noskipws >> value;
    // Reaching the end is what proves that nothing follows: "1.5" runs into it, while "1.5x" stops
    // at the x with eof still unset. An empty text fails the read itself.
    return !stream.fail() && stream.eof();
}

// Also strips the carriage return left by clients that end their lines with CR LF. The casts
// matter because isspace is undefined for negative char values.
std::string trimConsoleWord(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Receives one byte: 1, 0 at the end of the connection, -1 on an error.
int recvByte(int fd, char* c)
{
    return ConsoleSockets::receiveByte(fd, c);
}

// Reads up to maxlen bytes. After a newline: the count before it, more =
// false. After maxlen bytes: maxlen, more = true. End of connection: 0;
// error: -1.
ssize_t readBytes(int fd, char* buffer, size_t maxlen, bool* more)
{
    *more = false;
    size_t n = 0;
    while (n < maxlen) {
        char c;
        int rc = recvByte(fd, &c);
        if (rc == 0)
            return 0;
        if (rc < 0)
            return -1;
        buffer[n++] = c;
        // The newline is consumed but not counted. It is noticed even as the last byte allowed:
        // "hello\n" with a maxlen of 6 returns 5 and leaves more false.
        if (c == '\n')
            return static_cast<ssize_t>(n - 1);
    }
    *more = true;
    return static_cast<ssize_t>(n);
}

// Reads up to maxlen - 1 bytes, stopping after a newline (kept), and
// terminates the text. The count read, or -1 on an error.
ssize_t readline(int fd, char* buffer, size_t maxlen)
{
    size_t n = 0;
    // One place is kept free for the NUL, so a maxlen of 506 reads at most 505 bytes.
    while (n + 1 < maxlen) {
        char c;
        int rc = recvByte(fd, &c);
        if (rc < 0) {
            buffer[n] = '\0';
            return -1;
        }
        if (rc == 0)
            break;
        buffer[n++] = c;
        if (c == '\n')
            break;
    }
    buffer[n] = '\0';
    return static_cast<ssize_t>(n);
}

// Walks depth first, writing a node before its children with one dash per level. The result counts
// the node itself and its whole subtree: a root with two children, one of which has a child of its
// own, gives 4.
int printSceneGraph(std::string& out, Node* node, int level)
{
    out += std::string(static_cast<size_t>(level), '-');
    out += format(" %s\n", node->getDescription().c_str());
    int total = 1;
    for (Node* child : node->getChildren())
        total += printSceneGraph(out, child, level + 1);
    return total;
}

// Must run on the main thread, as it walks the live scene. The text ends with its own prompt
// because it reaches the client after parseCommand has already sent one. Without a running scene
// the total is 0.
std::string printSceneGraphBoot()
{
    std::string out = "\n";
    int total = 0;
    if (Scene* scene = Director::getInstance()->getRunningScene())
        total = printSceneGraph(out, scene, 0);
    out += format("Total Nodes: %d\n", total);
    out += kPrompt;
    return out;
}

// Copies the file utilities' lookup cache, which they keep protected, under
// their lock: worker threads add to it.
struct FileUtilsCacheReader : FileUtils
{
    // Naming the protected members through the derived class is what makes them accessible, and
    // the resulting member pointers still apply to a plain FileUtils. A copy is returned so that
    // the caller can format the entries without holding the lock.
    static std::unordered_map<std::string, std::string> cacheOf(const FileUtils* fileUtils)
    {
        // A member reached through a member pointer is const here, mutable or not.
        std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(fileUtils->*(&FileUtilsCacheReader::_mutex)));
        return fileUtils->*(&FileUtilsCacheReader::_fullPathCache);
    }
};

std::string printFileUtils()
{
    FileUtils* fileUtils = FileUtils::getInstance();
    std::string out = "\nSearch Paths:\n";
    for (const auto& path : fileUtils->getSearchPaths())
        out += format("%s\n", path.c_str());
    out += "\nResolution Order:\n";
    for (const auto& directory : fileUtils->getSearchResolutionsOrder())
        out += format("%s\n", directory.c_str());
    out += "\nWriteble Path:\n";
    out += format("%s\n", fileUtils->getWritablePath().c_str());
    out += "\nFull Path Cache:\n";
    for (const auto& entry : FileUtilsCacheReader::cacheOf(fileUtils))
        out += format("%s -> %s\n", entry.first.c_str(), entry.second.c_str());
    out += kPrompt;
    return out;
}

const char* projectionName(Director::Projection projection)
{
    switch (projection) {
    case Director::Projection::_2D:
        return "2d";
    case Director::Projection::_3D:
        return "3d";
    case Director::Projection::CUSTOM:
        return "custom";
    }
    return "unknown";
}

enum class TouchPhase
{
    BEGIN,
    MOVE,
    END
};

// The view's handlers take arrays of ids and coordinates, so a single touch is passed as a count
// of 1 with the addresses of the parameters. Without a view the touch is dropped.
void injectTouch(TouchPhase phase, intptr_t id, float x, float y)
{
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view)
        return;
    switch (phase) {
    case TouchPhase::BEGIN:
        view->handleTouchesBegin(1, &id, &x, &y);
        break;
    case TouchPhase::MOVE:
        view->handleTouchesMove(1, &id, &x, &y);
        break;
    case TouchPhase::END:
        view->handleTouchesEnd(1, &id, &x, &y);
        break;
    }
}

} // namespace

// ---- construction --------------------------------------------------------------

Console::Console()
    : _listenfd(-1)
    , _running(false)
    , _endThread(false)
    , _sendDebugStrings(false)
    , _touchId(0)
    , _nextSerial(1)
    , _maxUploadSize(DEFAULT_MAX_UPLOAD_SIZE)
{
    // Read once here, so that commandUpload can use it on the network thread without asking the
    // file utilities. A writable path changed later is not picked up by this console.
    _writablePath = FileUtils::getInstance()->getWritablePath();

    // Fills the table without _commandsMutex, which is possible only because the network thread
    // does not exist yet. Later additions go through addCommand, which locks.
    auto add = [this](const char* name, const char* help, std::function<void(int, const std::string&)> callback) {
        _commands[name] = Command {name, help, std::move(callback)};
    };
    using namespace std::placeholders;

    add("allocator", "Display allocator diagnostics for all allocators",
        std::bind(&Console::commandAllocator, this, _1, _2));
    add("config", "Print the Configuration object", std::bind(&Console::commandConfig, this, _1, _2));
    add("debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
        [this](int fd, const std::string& args) {
            // Runs directly on the network thread, since forwarding depends only on an atomic flag
            // and the mutex-guarded sink. Anything other than "on" or "off" reports the current
            // state.
            if (args == "on" || args == "off")
                setForwarding(args == "on");
            else
                mydprintf(fd, "Debug message is: %s\n", _sendDebugStrings.load() ? "on" : "off");
        });
    add("director", "director commands, type -h or [director help] to list supported directives",
        std::bind(&Console::commandDirector, this, _1, _2));
    add("exit", "Close connection to the console", std::bind(&Console::commandExit, this, _1, _2));
    add("fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
        std::bind(&Console::commandFileUtils, this, _1, _2));
    add("fps", "Turn on / off the FPS. Args: [on | off] ", [this](int fd, const std::string& args) {
        // Setting the display returns an empty string, which runOnMainThread does not send; the
        // query returns text and a prompt of its own.
        if (args == "on" || args == "off") {
            bool on = args == "on";
            runOnMainThread(fd, [on]() {
                Director::getInstance()->setDisplayStats(on);
                return std::string();
            });
        } else {
            runOnMainThread(fd, []() {
                return format("FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off") + kPrompt;
            });
        }
    });
    add("help", "Print this message", std::bind(&Console::commandHelp, this, _1, _2));
    add("projection", "Change or print the current projection. Args: [2d | 3d]",
        std::bind(&Console::commandProjection, this, _1, _2));
    add("resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
        std::bind(&Console::commandResolution, this, _1, _2));
    add("scenegraph", "Print the scene graph", std::bind(&Console::commandSceneGraph, this, _1, _2));
    add("texture", "Flush or print the TextureCache info. Args: [flush | ] ",
        std::bind(&Console::commandTextures, this, _1, _2));
    add("touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
        std::bind(&Console::commandTouch, this, _1, _2));
    // Lines that begin with "upload" are taken by parseCommand before it searches the table; this
    // entry is what makes the command appear in the help list.
    add("upload", "upload file. Args: [filename base64_encoded_data]",
        [this](int fd, const std::string&) { commandUpload(fd); });
    add("version", "print version string ", [](int fd, const std::string&) { mydprintf(fd, "%s\n", kiteVersion()); });
}

Console::~Console()
{
    // The thread is stopped before the sink is cleared; otherwise a "debugmsg on" still being
    // handled could register this console again during its destruction.
    stop();
    std::lock_guard<std::mutex> lock(s_sinkMutex);
    if (s_sinkConsole == this) {
        s_sinkConsole = nullptr;
        // A sink that other code has installed in the meantime is left in place.
        if (getLogConsoleSink() == &consoleLogSink)
            setLogConsoleSink(nullptr);
    }
}

// ---- listening -----------------------------------------------------------------------

void Console::setBindAddress(const std::string& address)
{
    // Read when listenOnTCP is called, so it has no effect on a socket that is already listening.
    _bindAddress = address;
}

bool Console::listenOnTCP(int port)
{
    if (port < 0 || port > 65535) {
        kite::log("Console: invalid port %d", port);
        return false;
    }

    // With no login, the console stays on the loopback address unless an
    // address was asked for; an address that does not parse is refused
    // rather than widened to every interface.
    const std::string address = _bindAddress.empty() ? DEFAULT_BIND_ADDRESS : _bindAddress;
    const int listenfd = ConsoleSockets::listen(address, port);
    if (listenfd < 0)
        return false;
    // Until this call succeeds the descriptor belongs to this method, which must close it on
    // failure. Afterwards it belongs to the network loop, which closes it on the way out.
    if (!listenOnFileDescriptor(listenfd)) {
        ConsoleSockets::close(listenfd);
        return false;
    }
    return true;
}

bool Console::listenOnFileDescriptor(int fd)
{
    bool expected = false;
    // Claims the console in one atomic step, so two callers cannot both start a thread. The loop
    // gives the claim back when it finishes.
    if (!_running.compare_exchange_strong(expected, true)) {
        kite::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    // Only a listening socket can be served: any other descriptor (a file, a
    // pipe, the standard streams) would spin the network thread on failed
    // accepts and be closed by stop().
    if (!ConsoleSockets::isListening(fd)) {
        // Releases the claim, so that a later call with a proper socket can still start the
        // console. The refused descriptor stays open and remains the caller's.
        _running = false;
        return false;
    }
    // Must be set before the thread starts, because the loop reads it at once.
    _listenfd = fd;
    _thread = std::thread(&Console::loop, this);
    return true;
}

void Console::stop()
{
    if (!_thread.joinable())
        return;
    // The loop looks at this flag only between passes, so a command being handled is finished
    // first, and the join below waits for it.
    _endThread = true;
    // A handler on the network thread can only ask; the owner joins later.
    if (_thread.get_id() == std::this_thread::get_id())
        return;
    _thread.join();
}

void Console::addCommand(const Command& cmd)
{
    // A command with the same name is replaced. A handler already running is not disturbed, since
    // parseCommand works on its own copy.
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands[cmd.name] = cmd;
}

void Console::log(const char* text)
{
    // Lines are dropped here while forwarding is off, including the loop's own error messages.
    // Otherwise the text is only copied into the queue; the sending is left to the network thread,
    // so a slow client does not hold up the code that logs.
    if (!_sendDebugStrings.load() || text == nullptr)
        return;
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    _DebugStrings.push_back(text);
}

void Console::setForwarding(bool on)
{
    _sendDebugStrings = on;
    std::lock_guard<std::mutex> lock(s_sinkMutex);
    // There is one sink for the whole process, so the last console to turn forwarding on takes it
    // over. Turning it off changes the sink only if this console still holds it.
    if (on) {
        s_sinkConsole = this;
        setLogConsoleSink(&consoleLogSink);
    } else if (s_sinkConsole == this) {
        s_sinkConsole = nullptr;
        if (getLogConsoleSink() == &consoleLogSink)
            setLogConsoleSink(nullptr);
    }
}

// ---- main-thread hand-off -----------------------------------------------------------

uint64_t Console::serialOf(int fd)
{
    std::lock_guard<std::mutex> lock(_clientsMutex);
    for (const Client& client : _clients)
        if (client.fd == fd)
            return client.serial;
    // Serials start at 1, so 0 can stand for "no such client"; runOnMainThread relies on this to
    // suppress the reply.
    return 0;
}

void Console::sendToClient(int fd, uint64_t serial, const std::string& text)
{
    // The descriptor number may belong to another file once its client has
    // left, so only a client still connected under the same serial is sent to.
    std::lock_guard<std::mutex> lock(_clientsMutex);
    for (const Client& client : _clients) {
        if (client.fd == fd && client.serial == serial) {
            sendText(fd, text);
            return;
        }
    }
}

bool Console::sendToClient(int fd, const std::string& text)
{
    // Matches on the descriptor alone, so the text goes to whichever client holds that number now.
    // The lock is kept while sending because removeClient closes the descriptor under the same
    // lock.
    std::lock_guard<std::mutex> lock(_clientsMutex);
    for (const Client& client : _clients) {
        if (client.fd == fd) {
            sendText(fd, text);
            return true;
        }
    }
    return false;
}

void Console::runOnMainThread(int fd, std::function<std::string()> work)
{
    // Taken now, while the asking client is still connected. Looking it up when the work runs
    // could find a newer client that was given the same descriptor number.
    const uint64_t serial = serialOf(fd);
    std::lock_guard<std::mutex> lock(_mainThreadMutex);
    _mainThreadQueue.push_back([this, fd, serial, work = std::move(work)]() {
        std::string reply = work();
        // An empty reply sends nothing at all, not even a prompt. The work itself has run by now,
        // whether or not the client is still there.
        if (!reply.empty() && serial != 0)
            sendToClient(fd, serial, reply);
    });
}

void Console::drainMainThreadQueue()
{
    std::vector<std::function<void()>> queue;
    {
        std::lock_guard<std::mutex> lock(_mainThreadMutex);
        // Takes the whole batch and releases the lock before running it. Work may therefore queue
        // more work without deadlocking; the new pieces wait for the next drain. Within a batch
        // the order of queuing is kept.
        queue.swap(_mainThreadQueue);
    }
    for (auto& function : queue)
        function();
}

// ---- network thread -----------------------------------------------------------------

void Console::addClient()
{
    int fd = ConsoleSockets::accept(_listenfd, kSendTimeoutMs, kReceiveTimeoutMs);
    if (fd < 0)
        return;
    {
        std::lock_guard<std::mutex> lock(_clientsMutex);
        // The serial is never reused when a descriptor number is, which is how a late reply tells
        // its own client from a newcomer.
        _clients.push_back(Client {fd, _nextSerial++});
    }
    sendAll(fd, kPrompt, 2);
}

void Console::removeClient(int fd)
{
    std::lock_guard<std::mutex> lock(_clientsMutex);
    for (auto it = _clients.begin(); it != _clients.end(); ++it) {
        if (it->fd == fd) {
            // Closed and erased under one lock, so sendToClient can never find an entry whose
            // descriptor is already closed and perhaps in use elsewhere.
            ConsoleSockets::close(fd);
            _clients.erase(it);
            return;
        }
    }
}

void Console::loop()
{
    std::vector<int> watched;
    std::vector<int> ready;
    auto isReady = [&ready](int fd) { return std::find(ready.begin(), ready.end(), fd) != ready.end(); };

    // Each pass waits for readable sockets, accepts at most one client, handles one command per
    // ready client, closes those that are leaving and then forwards queued log lines. The client
    // list is rebuilt into watched every time, so additions and removals take effect on the next
    // pass.
    while (!_endThread.load()) {
        // The listening socket and every client.
        watched.assign(1, _listenfd);
        // Read without _clientsMutex: this thread is the one that adds and removes clients, and
        // the other users only read the list under the lock.
        for (const Client& client : _clients)
            watched.push_back(client.fd);

        int nready = ConsoleSockets::waitReadable(watched, 16000, &ready);
        if (nready == -1) {
            // EINTR only means that a signal interrupted the wait, so the pass is simply repeated.
            if (errno != EINTR) {
                log("Abnormal error in select()\n");
                // Do not spin when the error persists.
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
            continue;
        }

        if (nready > 0 && isReady(_listenfd)) {
            addClient();
            // nready counts the ready descriptors still to be served, which lets the walk below
            // stop early. The client just accepted is not in ready and gets its turn in a later
            // pass.
            --nready;
        }

        std::vector<int> toRemove;
        if (nready > 0) {
            // Copy: new clients are only added above, but keep the walk simple.
            std::vector<Client> clients = _clients;
            for (const Client& client : clients) {
                if (nready <= 0)
                    break;
                if (!isReady(client.fd))
                    continue;
                --nready;
                if (ConsoleSockets::bytesWaiting(client.fd) <= 0) {
                    // Readable with nothing to read: the peer closed it.
                    toRemove.push_back(client.fd);
                    continue;
                }
                // Handles a single command, so one busy client cannot keep the others waiting.
                // Input is read byte by byte, and what follows the command stays in the socket for
                // the next pass.
                if (!parseCommand(client.fd))
                    toRemove.push_back(client.fd);
            }
        }

        // Clients that sent "exit" are closed only now, after parseCommand has finished with their
        // descriptors. A descriptor listed twice does no harm, as removeClient ignores one it no
        // longer finds.
        for (int fd : _exitingClients)
            toRemove.push_back(fd);
        _exitingClients.clear();
        for (int fd : toRemove)
            removeClient(fd);

        std::lock_guard<std::mutex> lock(_DebugStringsMutex);
        if (!_DebugStrings.empty()) {
            // Messages go out in the order they were logged. They are dropped afterwards even if
            // nobody is connected, so a client does not receive lines from before it joined.
            for (const std::string& message : _DebugStrings)
                for (const Client& client : _clients)
                    sendText(client.fd, message);
            _DebugStrings.clear();
        }
    }

    {
        // Taken because main-thread work may still be sending a reply; once the list is empty,
        // such replies find no client and are discarded.
        std::lock_guard<std::mutex> lock(_clientsMutex);
        for (const Client& client : _clients)
            ConsoleSockets::close(client.fd);
        _clients.clear();
    }
    ConsoleSockets::close(_listenfd);
    _listenfd = -1;
    _endThread = false;
    // Cleared last: as soon as it is false, another listen call may claim the console, and by then
    // the old socket must be closed and _listenfd reset.
    _running = false;
}

bool Console::parseCommand(int fd)
{
    char buffer[kLineBufferSize];
    bool more = false;
    // Six bytes are enough to recognise "upload", whose data may be far longer than the line
    // buffer and so must not be read as a line. A short command such as "help" ends within them,
    // with h at 4 and more false.
    ssize_t h = readBytes(fd, buffer, 6, &more);
    if (h < 0)
        return false;

    std::string line;
    if (more) {
        if (strncmp(buffer, "upload", 6) == 0) {
            char c = '\0';
            // The space must be consumed here, because commandUpload starts reading at the first
            // byte of the file name.
            if (recvByte(fd, &c) == 1 && c == ' ')
                commandUpload(fd);
            else
                sendWithZero(fd, "upload: invalid args! Type 'help' for options\n");
            sendAll(fd, kPrompt, 2);
            return true;
        }
        ssize_t rest = readline(fd, buffer + 6, kLineBufferSize - 6);
        if (rest < 0) {
            sendAll(fd, kPrompt, 2);
            sendWithZero(fd, "Unknown error!\n");
            return false;
        }
        // For "texture flush" the first read gives "textur" and the second "e flush" with its
        // newline, 8 bytes. The line is 14 bytes long and 13 once the newline is removed.
        line.assign(buffer, 6 + static_cast<size_t>(rest));
        // The newline is missing when the line filled the buffer or the connection ended, so it
        // has to be checked for.
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
    } else {
        line.assign(buffer, static_cast<size_t>(h));
    }

    std::vector<std::string> tokens = split(line, ' ');
    // An empty line gives no tokens and is answered like an unknown command.
    if (tokens.empty()) {
        sendWithZero(fd, "Unknown command. Type 'help' for options\n");
        sendAll(fd, kPrompt, 2);
        return true;
    }

    Command command;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(_commandsMutex);
        auto it = _commands.find(trimConsoleWord(tokens[0]));
        if (it != _commands.end()) {
            // Copied so that the callback runs without _commandsMutex. commandHelp locks that
            // mutex itself, and a handler may call addCommand; with the lock still held, either
            // would deadlock.
            command = it->second;
            found = true;
        }
    }

    if (!found) {
        sendWithZero(fd, "Unknown command. Type 'help' for options\n");
    } else {
        std::string args;
        for (size_t i = 1; i < tokens.size(); ++i) {
            if (i > 1)
                args += ' ';
            // Trimming each word lets "fps on" followed by a carriage return arrive as "on", which
            // the handlers compare exactly.
            args += trimConsoleWord(tokens[i]);
        }
        // A command may be registered without a callback, and calling an empty std::function would
        // throw.
        if (command.callback)
            command.callback(fd, args);
    }

    // A client that asked to leave gets no further prompt; the loop closes it at the end of this
    // pass.
    for (int exiting : _exitingClients)
        if (exiting == fd)
            return true;
    sendAll(fd, kPrompt, 2);
    return true;
}

// ---- commands -----------------------------------------------------------------------

void Console::commandHelp(int fd, const std::string&)
{
    sendWithZero(fd, "\nAvailable commands:\n");
    std::string out;
    {
        std::lock_guard<std::mutex> lock(_commandsMutex);
        for (const auto& entry : _commands) {
            const Command& command = entry.second;
            out += "\t" + command.name;
            // Pads the names so that the help texts line up at tab stops of 8: "fps" gets 3 tabs,
            // "scenegraph" with its 10 characters gets 2, and names of 24 characters or more get
            // none.
            int tabs = 3 - static_cast<int>(command.name.size() / 8);
            if (tabs > 0)
                out.append(static_cast<size_t>(tabs), '\t');
            out += command.help + "\n";
        }
    }
    // Sent after the lock is released, so a slow client does not block addCommand.
    sendText(fd, out);
}

void Console::commandExit(int fd, const std::string&)
{
    // Only noted here. parseCommand still uses the descriptor after this handler returns, so
    // closing it is left to the loop.
    _exitingClients.push_back(fd);
}

void Console::commandSceneGraph(int fd, const std::string&)
{
    runOnMainThread(fd, []() { return printSceneGraphBoot(); });
}

void Console::commandFileUtils(int fd, const std::string& args)
{
    if (args.empty()) {
        runOnMainThread(fd, []() { return printFileUtils(); });
    } else if (args == "flush") {
        runOnMainThread(fd, []() {
            FileUtils::getInstance()->purgeCachedEntries();
            return std::string();
        });
    } else {
        mydprintf(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::commandConfig(int fd, const std::string&)
{
    runOnMainThread(fd, []() { return Configuration::getInstance()->getInfo() + kPrompt; });
}

void Console::commandTextures(int fd, const std::string& args)
{
    if (args.empty()) {
        runOnMainThread(fd, []() {
            TextureCache* cache = Director::getInstance()->getTextureCache();
            // Without a texture cache the reply is just the prompt.
            return (cache ? cache->getCachedTextureInfo() : std::string()) + kPrompt;
        });
    } else if (args == "flush") {
        runOnMainThread(fd, []() {
            if (TextureCache* cache = Director::getInstance()->getTextureCache())
                cache->removeAllTextures();
            return std::string();
        });
    } else {
        mydprintf(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::commandResolution(int fd, const std::string& args)
{
    if (args.empty()) {
        // The values are collected when the work runs, so they all come from the same moment on
        // the main thread. Without a view the design size, policy and visible rectangle are shown
        // as zeros. Pixels are points times the content scale: 480 points at a scale of 2 give
        // 960.
        runOnMainThread(fd, []() {
            Director* director = Director::getInstance();
            GLView* view = director->getOpenGLView();
            const Size points = director->getWinSize();
            const float scale = director->getContentScaleFactor();
            const Size design = view ? view->getDesignResolutionSize() : Size::ZERO;
            const int policy = view ? static_cast<int>(view->getResolutionPolicy()) : 0;
            const Rect visible = view ? view->getVisibleRect() : Rect::ZERO;
            return format("Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                          "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                          static_cast<int>(points.width), static_cast<int>(points.height),
                          static_cast<int>(points.width * scale), static_cast<int>(points.height * scale),
                          static_cast<int>(design.width), static_cast<int>(design.height), policy,
                          static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                          static_cast<int>(visible.size.width), static_cast<int>(visible.size.height))
                + kPrompt;
        });
        return;
    }

    // A value that cannot be read counts as 0.
    std::istringstream stream(args);
    int width = 0;
    int height = 0;
    int policy = 0;
    // After the first failed read the rest are skipped and keep their 0. "960 x 640" therefore
    // gives a width of 960 and a height of 0, which the check below refuses.
    stream >> width >> height >> policy;
    if (width <= 0 || height <= 0 || policy < static_cast<int>(ResolutionPolicy::STRETCH)
        || policy > static_cast<int>(ResolutionPolicy::UNSET)) {
        mydprintf(fd, "resolution: invalid arguments.\n");
        return;
    }
    // The numbers are captured by value because the work runs after this handler has returned. The
    // view is looked up at that time and may be absent, in which case nothing happens.
    runOnMainThread(fd, [width, height, policy]() {
        if (GLView* view = Director::getInstance()->getOpenGLView())
            view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                          static_cast<ResolutionPolicy>(policy));
        return std::string();
    });
}

void Console::commandProjection(int fd, const std::string& args)
{
    if (args == "2d" || args == "3d") {
        // Translated before queuing, so the work carries only the enum value. The custom
        // projection can be reported but not selected from here.
        const Director::Projection projection = args == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        runOnMainThread(fd, [projection]() {
            Director::getInstance()->setProjection(projection);
            return std::string();
        });
    } else if (!args.empty()) {
        mydprintf(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
    } else {
        runOnMainThread(fd, []() {
            return format("Current projection: %s\n", projectionName(Director::getInstance()->getProjection()))
                + kPrompt;
        });
    }
}

void Console::commandDirector(int fd, const std::string& args)
{
    if (args == "help" || args == "-h") {
        const char help[] = "available director directives:\n"
                            "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU "
                            "consumption\n"
                            "\tend, exit this app.\n"
                            "\tresume, resume all scheduled timers\n"
                            "\tstop, Stops the animation. Nothing will be drawn.\n"
                            "\tstart, Restart the animation again, Call this function only if [director stop] "
                            "was called earlier\n";
        // The size of the array includes the terminating zero, which is left out here, unlike in
        // sendWithZero.
        sendAll(fd, help, sizeof(help) - 1);
        return;
    }

    // Every directive runs on the main thread; the frame loop drains the queue
    // while paused or stopped as well, so resume and start get through.
    std::function<void(Director*)> action;
    // An unrecognised directive, or none, returns without a message; the client sees only the
    // prompt from parseCommand.
    if (args == "pause")
        action = [](Director* director) { director->pause(); };
    else if (args == "resume")
        action = [](Director* director) { director->resume(); };
    else if (args == "stop")
        action = [](Director* director) { director->stopAnimation(); };
    else if (args == "start")
        action = [](Director* director) { director->startAnimation(); };
    else if (args == "end")
        action = [](Director* director) { director->end(); };
    else
        return;

    // The director is fetched inside the queued work, so the network thread never touches it.
    runOnMainThread(fd, [action]() {
        action(Director::getInstance());
        return std::string();
    });
}

void Console::commandTouch(int fd, const std::string& args)
{
    if (args == "help" || args == "-h") {
        const char help[] = "available touch directives:\n"
                            "\ttap x y: simulate touch tap at (x,y)\n"
                            "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";
        sendAll(fd, help, sizeof(help) - 1);
        return;
    }

    std::vector<std::string> tokens = split(args, ' ');
    if (tokens.empty())
        return;

    auto newTouchId = [this]() {
        srand(static_cast<unsigned>(time(nullptr)));
        _touchId = rand();
        return _touchId;
    };

    if (tokens[0] == "tap") {
        // The count includes the word "tap" itself. Malformed numbers are refused before the
        // conversion, so "tap 10 2x" does not become a touch at some other place.
        if (tokens.size() != 3 || !isFloat(tokens[1]) || !isFloat(tokens[2])) {
            mydprintf(fd, "touch: invalid arguments.\n");
            return;
        }
        const float x = static_cast<float>(utils::atof(tokens[1].c_str()));
        const float y = static_cast<float>(utils::atof(tokens[2].c_str()));
        // Chosen once and captured, because the begin and the end must carry the same id to count
        // as one touch.
        const intptr_t id = newTouchId();
        runOnMainThread(fd, [id, x, y]() {
            injectTouch(TouchPhase::BEGIN, id, x, y);
            injectTouch(TouchPhase::END, id, x, y);
            return std::string();
        });
        return;
    }

    if (tokens[0] == "swipe") {
        if (tokens.size() != 5 || !isFloat(tokens[1]) || !isFloat(tokens[2]) || !isFloat(tokens[3])
            || !isFloat(tokens[4])) {
            mydprintf(fd, "touch: invalid arguments.\n");
            return;
        }
        const float x1 = static_cast<float>(utils::atof(tokens[1].c_str()));
        const float y1 = static_cast<float>(utils::atof(tokens[2].c_str()));
        const float x2 = static_cast<float>(utils::atof(tokens[3].c_str()));
        const float y2 = static_cast<float>(utils::atof(tokens[4].c_str()));
        const float dx = std::fabs(x1 - x2);
        const float dy = std::fabs(y1 - y2);
        // Each point along the swipe is one queued move: refuse distances
        // that would flood the main thread.
        if (!(dx <= kMaxSwipeDistance) || !(dy <= kMaxSwipeDistance)) {
            // A NaN distance is refused here as well: comparisons with NaN are false, and the test
            // is written as "not within the limit" for that reason.
            mydprintf(fd, "touch: invalid arguments.\n");
            return;
        }

        // The whole swipe is queued as one piece of work: it always runs
        // within one frame, never split by a frame starting mid-queue.
        struct SwipePoint
        {
            TouchPhase phase;
            float x;
            float y;
        };
        std::vector<SwipePoint> points;
        points.push_back({TouchPhase::BEGIN, x1, y1});

        // The longer axis advances one point per move and the other by a fraction, which keeps the
        // path straight. For a swipe from (0,0) to (4,2), primary is 4 and stepOther is 0.5.
        const bool alongX = dx > dy;
        const float primary = alongX ? dx : dy;
        const float other = alongX ? dy : dx;
        // Equal start and end points make primary 0; the guard avoids dividing by it, and the
        // swipe is then a begin and an end with no moves.
        const float stepOther = primary > 0.0f ? other / primary : 0.0f;
        const float signX = x2 > x1 ? 1.0f : (x2 < x1 ? -1.0f : 0.0f);
        const float signY = y2 > y1 ? 1.0f : (y2 < y1 ? -1.0f : 0.0f);

        float x = x1;
        float y = y1;
        // Stops one step short, because the end event covers the last point. In the example,
        // remaining takes the values 4, 3 and 2, giving moves to (1,0.5), (2,1) and (3,1.5).
        for (float remaining = primary; remaining > 1.0f; remaining -= 1.0f) {
            if (alongX) {
                x += signX;
                y += signY * stepOther;
            } else {
                y += signY;
                x += signX * stepOther;
            }
            points.push_back({TouchPhase::MOVE, x, y});
        }
        // Uses the requested target itself, so rounding built up by the repeated additions does
        // not shift where the swipe ends.
        points.push_back({TouchPhase::END, x2, y2});
        const intptr_t id = newTouchId();
        runOnMainThread(fd, [id, points = std::move(points)]() {
            for (const SwipePoint& point : points)
                injectTouch(point.phase, id, point.x, point.y);
            return std::string();
        });
    }
}

void Console::commandAllocator(int fd, const std::string&)
{
    mydprintf(fd, "allocator diagnostics not available. KT_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in "
                  "ktConfig");
}

// Reads straight from the socket, starting after "upload ", and writes the data as it is decoded,
// so an upload is bound by _maxUploadSize and not by the line buffer. The prompt is left to the
// caller.
void Console::commandUpload(int fd)
{
    // 1. The file name, up to a space.
    std::string name;
    bool complete = false;
    while (name.size() < kLineBufferSize - 1) {
        char c;
        if (recvByte(fd, &c) != 1)
            break;
        if (c == ' ') {
            complete = true;
            break;
        }
        for (char invalid : invalid_filename_char) {
            // A NUL would end the path early wherever it is read as a C string. The newline is in
            // the list too, so a line that ends before any data is refused as a bad name.
            if (c == invalid || c == '\0') {
                sendWithZero(fd, "upload: invalid file name!\n");
                return;
            }
        }
        name += c;
    }
    if (name.size() == kLineBufferSize - 1)
        complete = true;
    // A name cut off by a broken connection leaves nothing behind.
    if (!complete)
        return;
    // Names stay inside the writable folder: no way up, no empty name.
    if (name.empty() || name == "." || name.find("..") != std::string::npos) {
        sendWithZero(fd, "upload: invalid file name!\n");
        return;
    }

    // 2. The file, never through a symbolic link nor into a file that is also
    // linked elsewhere, and only a regular file.
    const std::string path = _writablePath + name;
    FileSystem::OutputFile file;
    if (!file.openEmptied(path)) {
        sendWithZero(fd, "can't create file!\n");
        return;
    }

    // 3. Base64 groups of 4 up to the newline.
    const size_t limit = _maxUploadSize.load();
    size_t total = 0;
    bool failed = false;
    const char* failure = nullptr;
    for (;;) {
        char group[4] = {'=', '=', '=', '='};
        bool more = false;
        ssize_t n = readBytes(fd, group, 4, &more);
        // A newline or the end of the connection leaves more false and ends the data. For "QUJD"
        // and a newline, the first group decodes to "ABC" and the second read stops here.
        if (n < 0 || !more)
            break;
        unsigned char* decoded = nullptr;
        int length = base64Decode(reinterpret_cast<const unsigned char*>(group), 4, &decoded);
        if (length > 0) {
            // Checked before writing, so the file on disk never grows beyond the limit. Each group
            // adds at most 3 bytes.
            if (total + static_cast<size_t>(length) > limit) {
                failure = "upload: file too large!\n";
            } else if (!file.write(decoded, static_cast<size_t>(length))) {
                failure = "upload: can't write file!\n";
            }
            total += static_cast<size_t>(length);
        }
        // Each group gets its own buffer, which must be freed on the failure path too; freeing
        // null is harmless when nothing was decoded.
        free(decoded);
        if (failure) {
            failed = true;
            // Drop the rest of the data so it is not read as commands.
            char c;
            // Also stops when the connection ends or a receive fails, so a client that has gone
            // cannot hold the thread here.
            while (recvByte(fd, &c) == 1 && c != '\n') {
            }
            break;
        }
    }

    // 4. Done; a refused upload leaves no file.
    file.close();
    if (failed) {
        // The path is removed even if a file of that name existed before the upload began.
        FileSystem::unlinkFile(path);
        mydprintf(fd, "%s", failure);
    }
}

} // namespace kite
