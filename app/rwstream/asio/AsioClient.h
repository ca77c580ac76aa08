#pragma once
// One game-server connection and its own I/O thread: the thread resolves the
// host (IPv4), makes the session, connects and runs the I/O service until no
// work is left. The thread is detached and keeps the client alive while it
// runs, so a client the main thread lets go of winds down by itself.

#include <boost/asio.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kite {

class session;

class AsioClient : public std::enable_shared_from_this<AsioClient>
{
public:
    // connection: the id the records of this connection carry in the pool.
    explicit AsioClient(uint32_t connection);

    AsioClient(const AsioClient&) = delete;
    AsioClient& operator=(const AsioClient&) = delete;

    // Starts the I/O thread.
    void connect(const std::string& host, int port, int blockingRead);
    void asyncSend(const std::string& frame);
    // Returns once the frame was written (true) or could not be (false).
    bool syncSend(const std::string& frame);
    // Ends the connection on its I/O thread, also while a read is pending.
    void close();

    // The session's connected flag; false before the session exists.
    bool isConnected() const;
    bool ioThreadEnded() const { return _ended.load(); }
    uint32_t connection() const { return _connection; }

private:
    void threadWork();
    std::shared_ptr<session> currentSession() const;
    // Runs work on the I/O thread; false when the thread has stopped taking work.
    bool post(std::function<void()> work);

    boost::asio::io_context _ioService;
    mutable std::mutex _mutex; // the session and the running flag
    std::shared_ptr<session> _session;
    bool _running;
    std::string _host;
    int _port;
    int _blockingRead;
    const uint32_t _connection;
    std::atomic<bool> _ended;
};

} // namespace kite
