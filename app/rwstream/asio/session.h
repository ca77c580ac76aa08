#pragma once
// The asio side of one game-server connection: connects over the resolved
// endpoints, reads in chunks of up to 1,024 bytes into the received-message
// pool (a pool that is full ends the connection: the server floods), and
// writes frames from a queue, one at a time, each whole. Runs on
// the connection's I/O thread; blocking sends in blocking-read mode and the
// interruption of a blocking read come from the main thread. Closing reports
// the close once, however many paths end the connection.

#include <boost/asio.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>

namespace kite {

class session : public std::enable_shared_from_this<session>
{
public:
    session(boost::asio::io_context& ioService, boost::asio::ip::tcp::resolver::results_type endpoints,
            uint32_t connection);

    // Starts connecting over the endpoints in turn; nothing when connected.
    void start(int blockingRead);
    // Clears the connected flag, closes the socket and adds the close record
    // (with the reason the scripts hear, when given), the first time only. I/O thread.
    void do_close(const std::string& reason = std::string());
    // Queues the frame on the I/O thread.
    void asyncWrite(const std::string& frame);
    // Joins the write queue; done (when given) hears whether it was written. I/O thread.
    void do_write(const std::string& frame, std::shared_ptr<std::promise<bool>> done = nullptr);
    // Writes the frame on the calling thread (blocking-read mode, where the
    // I/O thread is held by its read loop); a failure closes the connection.
    bool syncWrite(const std::string& frame);
    // Ends a blocking read from another thread: the read fails and its loop closes.
    void interruptRead();

    bool connected() const { return _connected.load(); }

private:
    struct PendingWrite
    {
        std::string frame;
        std::shared_ptr<std::promise<bool>> done;
    };

    void handle_connect(const boost::system::error_code& error);
    void handle_read(const boost::system::error_code& error, size_t bytes);
    void handle_write(const boost::system::error_code& error, size_t bytes);
    void startRead();
    void startWrite();
    void threadSyncRead();
    // Hands the chunk just read to the pool; false when the pool refused it
    // and the connection was closed.
    bool deliver(size_t bytes);

    boost::asio::io_context& _ioService;
    boost::asio::ip::tcp::socket _socket;
    boost::asio::ip::tcp::resolver::results_type _endpoints;
    std::deque<PendingWrite> _writeQueue;
    char _readBuffer[1024];
    std::atomic<bool> _connected;
    std::atomic<bool> _closed;
    int _blockingRead;
    uint32_t _connection;
    // Held to close the socket and by the calls of other threads on it.
    std::mutex _socketMutex;
};

} // namespace kite
