#pragma once
// A line-oriented TCP text console for developers. Once asked to listen, a
// network thread accepts clients, reads command lines and answers with text;
// it can forward log lines to every client. Commands inspect and change the
// running engine, inject simulated touches and upload files into the
// writable folder.
//
// Threads: command handlers run on the network thread. Everything that reads
// or changes engine state (Director, view, scene graph, caches) is queued and
// run by drainMainThreadQueue(), which the frame loop calls on the main
// thread every tick, paused or not, so "director resume" and "start" work.
// The console has no login: it listens on 127.0.0.1 unless setBindAddress
// asks for another address.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kite/base/Ref.h"

namespace kite {

class Console : public Ref
{
public:
    struct Command
    {
        std::string name;
        std::string help;
        // Called on the network thread with the client's socket and the
        // argument text.
        std::function<void(int, const std::string&)> callback;
    };

    // Address listened on when none was set.
    static const char* DEFAULT_BIND_ADDRESS;
    // Largest upload accepted unless setMaxUploadSize says otherwise.
    static const size_t DEFAULT_MAX_UPLOAD_SIZE;

    Console();
    ~Console() override;

    // Listens on the port on the bind address (127.0.0.1 by default) and
    // starts the network thread. False when the address cannot be used, the
    // port cannot be bound or the console already runs.
    bool listenOnTCP(int port);
    // Serves an already listening socket, which the console then owns.
    // False when the console already runs or the descriptor is no listening
    // socket.
    bool listenOnFileDescriptor(int fd);
    // Ends the network thread and closes every connection. Not from the
    // network thread.
    void stop();
    bool isRunning() const { return _running.load(); }

    // Adds the command, replacing one of the same name.
    void addCommand(const Command& cmd);

    // Sends the text to the client connected under fd; false, and nothing
    // sent, when fd is none of the console's clients. Any thread.
    bool sendToClient(int fd, const std::string& text);

    // Queues a text for the clients when forwarding is on. Any thread.
    void log(const char* text);

    // Numeric IPv4 address used by the next listenOnTCP; "0.0.0.0" listens on
    // every interface, an empty text means the default (loopback).
    void setBindAddress(const std::string& address);
    const std::string& getBindAddress() const { return _bindAddress; }

    bool isForwardingLogs() const { return _sendDebugStrings.load(); }

    // Upload size cap in decoded bytes; a larger upload is refused and its
    // file removed.
    void setMaxUploadSize(size_t bytes) { _maxUploadSize.store(bytes); }
    size_t getMaxUploadSize() const { return _maxUploadSize.load(); }

    // Runs, on the calling (main) thread, the work queued by commands.
    void drainMainThreadQueue();

protected:
    struct Client
    {
        int fd;
        uint64_t serial;
    };

    void loop();
    bool parseCommand(int fd);
    void addClient();
    void removeClient(int fd);

    void commandHelp(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandConfig(int fd, const std::string& args);
    void commandTextures(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    void commandAllocator(int fd, const std::string& args);
    void commandUpload(int fd);

    // Queues work for the main thread; the text it returns is sent to the
    // client fd, unless that client has left by then.
    void runOnMainThread(int fd, std::function<std::string()> work);
    void sendToClient(int fd, uint64_t serial, const std::string& text);
    uint64_t serialOf(int fd);
    void setForwarding(bool on);

    int _listenfd;
    std::vector<Client> _clients;
    std::thread _thread;
    std::atomic<bool> _running;
    std::atomic<bool> _endThread;
    std::string _writablePath;
    std::map<std::string, Command> _commands;
    std::atomic<bool> _sendDebugStrings;
    std::mutex _DebugStringsMutex;
    std::vector<std::string> _DebugStrings;
    intptr_t _touchId;
    std::string _bindAddress;

    // Guards _commands between addCommand and the network thread.
    std::mutex _commandsMutex;
    // Guards the client list against sends from the main thread.
    std::mutex _clientsMutex;
    uint64_t _nextSerial;
    // Clients that ran "exit" in the current pass.
    std::vector<int> _exitingClients;
    std::atomic<size_t> _maxUploadSize;

    std::mutex _mainThreadMutex;
    std::vector<std::function<void()>> _mainThreadQueue;
};

} // namespace kite
