/*
 * Queues received chunks and connection-state changes under one mutex and replays them into
 * SocketAsio in arrival order. The adders build a record first and lock just to append it. The
 * drain takes one record at a time and calls the socket with the lock released, so the handlers it
 * runs may add records or clear the pool. A running byte total changes together with the queue and
 * lets addData refuse a chunk that would pass the bound.
 */
#include "app/rwstream/ReceiveMsgPool.h"

#include "app/rwstream/SocketAsio.h"

#include <chrono>

namespace kite {

namespace {

const char* const kStatusText = "connectStatus";

// Adding and taking must arrive at the same cost or the running total drifts, so a record's
// strings must not change while it is queued.
size_t costOf(const ReceiveMsgPool::Msg& msg)
{
    return sizeof(ReceiveMsgPool::Msg) + msg.text.size() + msg.reason.size();
}

} // namespace

const char* const ReceiveMsgPool::kFullReason = "receive pool full";

ReceiveMsgPool* ReceiveMsgPool::getInstance()
{
    static ReceiveMsgPool* pool = new ReceiveMsgPool();
    return pool;
}

void ReceiveMsgPool::add(Msg&& msg)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _heldBytes += costOf(msg);
    _records.push_back(std::move(msg));
}

void ReceiveMsgPool::addMsg(const std::string& text, uint32_t length)
{
    Msg msg;
    msg.text = text;
    if (text == kStatusText) {
        msg.kind = Kind::Status;
        msg.length = length;
    } else {
        // Delivery passes this length along with the text's data pointer, so a larger one would
        // read past the end: "abc" with length 10 is stored as 3.
        msg.length = length > text.size() ? uint32_t(text.size()) : length;
    }
    add(std::move(msg));
}

bool ReceiveMsgPool::addData(uint32_t connection, const char* bytes, uint32_t length)
{
    Msg msg;
    msg.text.assign(bytes, length);
    msg.length = length;
    msg.connection = connection;
    std::lock_guard<std::mutex> lock(_mutex);
    const size_t cost = costOf(msg);
    // Reaching the bound exactly is still accepted. Check and append share one lock, so two
    // threads can't both claim the last room.
    if (_heldBytes + cost > _maxBytes)
        return false;
    _heldBytes += cost;
    _records.push_back(std::move(msg));
    return true;
}

void ReceiveMsgPool::addStatus(uint32_t connection, uint32_t status, const std::string& reason)
{
    Msg msg;
    msg.text = kStatusText;
    msg.length = status;
    msg.kind = Kind::Status;
    msg.connection = connection;
    msg.reason = reason;
    add(std::move(msg));
}

void ReceiveMsgPool::addConnectFailed(uint32_t connection)
{
    Msg msg;
    msg.kind = Kind::ConnectFailed;
    msg.connection = connection;
    add(std::move(msg));
}

bool ReceiveMsgPool::takeOldest(Msg& msg)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_records.empty())
        return false;
    // The cost must be subtracted before the move, which leaves the record's strings in an
    // unspecified state.
    _heldBytes -= costOf(_records.front());
    msg = std::move(_records.front());
    _records.pop_front();
    return true;
}

void ReceiveMsgPool::pushBack()
{
    if (_draining)
        return;
    _draining = true;
    SocketAsio* socket = SocketAsio::getInstance();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(_drainSeconds);
    Msg msg;
    while (takeOldest(msg)) {
        // Asked per record, not once per drain: a handler called for an earlier record may have
        // started a new connection.
        if (SocketAsio::isCurrentConnection(msg.connection)) {
            switch (msg.kind) {
            case Kind::Data:
                socket->receive(msg.text.data(), msg.length);
                break;
            case Kind::Status:
                if (msg.length == 0)
                    socket->connectCallback(0);
                else
                    socket->disconnectCallback(msg.reason);
                break;
            case Kind::ConnectFailed:
                socket->connectCallback(-1);
                break;
            }
        }
        // A flood must not hold the frame: what is left waits for the next drain.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    _draining = false;
}

void ReceiveMsgPool::clear()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _records.clear();
    _heldBytes = 0;
}

void ReceiveMsgPool::distroy()
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Swapping with a temporary hands it the old storage to free; clearing alone may keep memory.
    std::deque<Msg>().swap(_records);
    _heldBytes = 0;
}

size_t ReceiveMsgPool::size() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _records.size();
}

size_t ReceiveMsgPool::heldBytes() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _heldBytes;
}

void ReceiveMsgPool::setMaxBytes(size_t bytes)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _maxBytes = bytes;
}

void ReceiveMsgPool::setDrainBudget(double seconds)
{
    _drainSeconds = seconds;
}

} // namespace kite
