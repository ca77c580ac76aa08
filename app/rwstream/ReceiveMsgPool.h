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
//
// Both sides are bounded against a server that floods: one drain delivers
// records for at most its time budget (the rest waits for the next frame, in
// order), and the received data the pool holds is at most its byte bound; the
// chunk that would pass it is refused and its connection must close, with the
// reason kFullReason for the scripts' disconnect handler.

#include <cstddef>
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
        // A close's reason for the disconnect handler; empty for an ordinary close.
        std::string reason;
    };

    static constexpr uint32_t kClosed = 0xFFFFFFFF;
    static constexpr size_t kDefaultMaxBytes = 16 * 1024 * 1024;
    static constexpr double kDefaultDrainSeconds = 0.008;
    static const char* const kFullReason;

    // The pool the socket feeds and the frame timer drains; never destroyed.
    static ReceiveMsgPool* getInstance();

    ReceiveMsgPool() = default;
    ReceiveMsgPool(const ReceiveMsgPool&) = delete;
    ReceiveMsgPool& operator=(const ReceiveMsgPool&) = delete;

    // The scripts' form: the text "connectStatus" is a status record with
    // length as its status; any other text is received data, its length cut
    // to the text's size. Any thread.
    void addMsg(const std::string& text, uint32_t length);
    // What the I/O thread of a connection adds. Any thread. addData refuses
    // (false, nothing added) a chunk that would take the pool past its bound.
    bool addData(uint32_t connection, const char* bytes, uint32_t length);
    void addStatus(uint32_t connection, uint32_t status, const std::string& reason = std::string());
    void addConnectFailed(uint32_t connection);

    // The drain, main thread only: records oldest first, also those added
    // while it runs, until none is left or the drain budget is spent (at
    // least one record a call). A call from inside a handler returns at once
    // and leaves the outer drain running.
    void pushBack();
    // Removes every record.
    void clear();
    // Removes every record and releases their storage; the pool stays usable.
    void distroy();

    size_t size() const;
    // What the records take: their bytes and the record itself, each. Changes
    // of connection state are always taken, so the notice of a cut connection
    // may take this past the bound by its own record.
    size_t heldBytes() const;

    // The bytes the records may take before received data is refused.
    void setMaxBytes(size_t bytes);
    // The time one drain may deliver for, in seconds. Main thread.
    void setDrainBudget(double seconds);

private:
    void add(Msg&& msg);
    // Takes the oldest record; false when there is none.
    bool takeOldest(Msg& msg);

    mutable std::mutex _mutex;
    std::deque<Msg> _records;
    size_t _heldBytes = 0;
    size_t _maxBytes = kDefaultMaxBytes;
    double _drainSeconds = kDefaultDrainSeconds;
    bool _draining = false;
};

} // namespace kite
