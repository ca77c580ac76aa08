#include "rwstream/ReceiveMsgPool.h"

#include "rwstream/SocketAsio.h"

namespace kite {

namespace {

const char* const kStatusText = "connectStatus";

} // namespace

ReceiveMsgPool* ReceiveMsgPool::getInstance()
{
    static ReceiveMsgPool* pool = new ReceiveMsgPool();
    return pool;
}

void ReceiveMsgPool::add(Msg&& msg)
{
    std::lock_guard<std::mutex> lock(_mutex);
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
        msg.length = length > text.size() ? uint32_t(text.size()) : length;
    }
    add(std::move(msg));
}

void ReceiveMsgPool::addData(uint32_t connection, const char* bytes, uint32_t length)
{
    Msg msg;
    msg.text.assign(bytes, length);
    msg.length = length;
    msg.connection = connection;
    add(std::move(msg));
}

void ReceiveMsgPool::addStatus(uint32_t connection, uint32_t status)
{
    Msg msg;
    msg.text = kStatusText;
    msg.length = status;
    msg.kind = Kind::Status;
    msg.connection = connection;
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
    Msg msg;
    while (takeOldest(msg)) {
        if (!SocketAsio::isCurrentConnection(msg.connection))
            continue;
        switch (msg.kind) {
        case Kind::Data:
            socket->receive(msg.text.data(), msg.length);
            break;
        case Kind::Status:
            if (msg.length == 0)
                socket->connectCallback(0);
            else
                socket->disconnectCallback();
            break;
        case Kind::ConnectFailed:
            socket->connectCallback(-1);
            break;
        }
    }
    _draining = false;
}

void ReceiveMsgPool::clear()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _records.clear();
}

void ReceiveMsgPool::distroy()
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::deque<Msg>().swap(_records);
}

size_t ReceiveMsgPool::size() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _records.size();
}

} // namespace kite
