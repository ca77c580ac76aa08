#pragma once
// The hand-off from the socket's I/O thread to the main thread. The I/O
// thread adds every received chunk and every change of connection state as a
// record; once a frame the main thread drains the records oldest first into
// SocketAsio (decoding and delivering packets, calling the connect and
// disconnect handlers), so scripts only ever run on the main thread.
//
// Every record carries its kind: a received chunk is data whatever its bytes
// are, also when they spell "connectStatus". Records also carry the
// connection that added them, so the records a dropped connection still had
// queued are passed by (0: added by the scripts, always delivered).

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace kite {

class ReceiveMsgPool
{
public:
    enum class Kind : uint8_t
    {
        Data,
        Status, // length 0: connected; any other value: closed
        ConnectFailed,
    };

    struct Msg
    {
        std::string text;
        uint32_t length = 0;
        Kind kind = Kind::Data;
        uint32_t connection = 0;
    };

    static constexpr uint32_t kClosed = 0xFFFFFFFF;

    // The pool the socket feeds and the frame timer drains; never destroyed.
    static ReceiveMsgPool* getInstance();

    ReceiveMsgPool() = default;
    ReceiveMsgPool(const ReceiveMsgPool&) = delete;
    ReceiveMsgPool& operator=(const ReceiveMsgPool&) = delete;

    // The scripts' form: the text "connectStatus" is a status record with
    // length as its status; any other text is received data, its length cut
    // to the text's size. Any thread.
    void addMsg(const std::string& text, uint32_t length);
    // What the I/O thread of a connection adds. Any thread.
    void addData(uint32_t connection, const char* bytes, uint32_t length);
    void addStatus(uint32_t connection, uint32_t status);
    void addConnectFailed(uint32_t connection);

    // The drain, main thread only: every record, oldest first, also those
    // added while it runs. A call from inside a handler returns at once and
    // leaves the outer drain running.
    void pushBack();
    // Removes every record.
    void clear();
    // Removes every record and releases their storage; the pool stays usable.
    void distroy();

    size_t size() const;

private:
    void add(Msg&& msg);
    // Takes the oldest record; false when there is none.
    bool takeOldest(Msg& msg);

    mutable std::mutex _mutex;
    std::deque<Msg> _records;
    bool _draining = false;
};

} // namespace kite
