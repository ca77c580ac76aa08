#include "app/rwstream/SocketAsio.h"

#include "app/platform/MainLuaState.h"
#include "app/rwstream/asio/AsioClient.h"
#include "app/rwstream/MessageRead.h"
#include "app/rwstream/MessageWrite.h"
#include "app/rwstream/ProtocolCheck.h"
#include "kite/scripting/lua/host/LuaStack.h"

namespace kite {

namespace {

// Shared by every SocketAsio object; main thread only.
std::shared_ptr<AsioClient> s_asyncClient;
std::shared_ptr<MessageRead> s_messageRead;
uint32_t s_lastConnection = 0;
// Counts the times the receive stream was emptied for a new or a broken
// connection: the rest of a chunk a handler saw that happen belongs to no one.
uint64_t s_streamResets = 0;

} // namespace

SocketAsio* SocketAsio::getInstance()
{
    static SocketAsio* instance = new SocketAsio();
    return instance;
}

SocketAsio::SocketAsio()
    : _connectHandler(0)
    , _disconnectHandler(0)
    , _receiveHandler(0)
    , _bufferSize(0)
    , _state(nullptr)
    , _blockingRead(0)
    , _validate(false)
    , _threshold(500)
{
}

bool SocketAsio::init(const std::string& schemaText, const std::string& specSeparator,
                      const std::string& pieceSeparator, uint32_t bufferSize, lua_State* L, bool validate)
{
    _schemaText = schemaText;
    _specSeparator = specSeparator;
    _pieceSeparator = pieceSeparator;
    _bufferSize = bufferSize;
    _state = L;
    _validate = validate;
    s_messageRead = std::make_shared<MessageRead>(bufferSize);
    return ProtocolCheck::getInstance()->initProtocol(schemaText, specSeparator, pieceSeparator);
}

bool SocketAsio::addHandle(int onConnect, int onDisconnect, int onReceive)
{
    if (!onConnect || !onDisconnect || !onReceive)
        return false;
    _connectHandler = onConnect;
    _disconnectHandler = onDisconnect;
    _receiveHandler = onReceive;
    return true;
}

void SocketAsio::dropConnection()
{
    if (s_asyncClient)
        s_asyncClient->close();
    s_asyncClient.reset();
}

int SocketAsio::connect(const std::string& host, int port, int blockingRead)
{
    _blockingRead = blockingRead;
    dropConnection();
    if (s_messageRead)
        s_messageRead->receiveStream().clear();
    ++s_streamResets;
    s_asyncClient = std::make_shared<AsioClient>(++s_lastConnection);
    s_asyncClient->connect(host, port, blockingRead);
    return 0;
}

bool SocketAsio::isCurrentConnection(uint32_t connection)
{
    return connection == 0 || (s_asyncClient && s_asyncClient->connection() == connection);
}

std::shared_ptr<AsioClient> SocketAsio::currentClient()
{
    return s_asyncClient;
}

std::string SocketAsio::getInfo(int messageId, lua_State* L)
{
    if (!L || !s_messageRead)
        return std::string();
    return MessageWrite::packLuaBody(L, messageId, _threshold, _bufferSize, _validate);
}

void SocketAsio::asyncSend(int messageId, int threshold, lua_State* L)
{
    _threshold = threshold;
    const std::string frame = getInfo(messageId, L ? L : _state);
    if (!frame.empty() && isConnect())
        s_asyncClient->asyncSend(frame);
}

void SocketAsio::syncSend(int messageId, int threshold, lua_State* L)
{
    _threshold = threshold;
    const std::string frame = getInfo(messageId, L ? L : _state);
    if (!frame.empty() && isConnect())
        s_asyncClient->syncSend(frame);
}

void SocketAsio::close()
{
    if (isConnect())
        s_asyncClient->close();
}

bool SocketAsio::isConnect() const
{
    return s_asyncClient && s_asyncClient->isConnected();
}

void SocketAsio::connectCallback(int status)
{
    LuaStack* stack = mainLuaStack();
    if (!stack)
        return;
    stack->pushInt(status);
    stack->executeFunctionByHandler(_connectHandler, 1);
}

void SocketAsio::disconnectCallback(const std::string& reason)
{
    LuaStack* stack = mainLuaStack();
    if (!stack)
        return;
    if (reason.empty()) {
        stack->executeFunctionByHandler(_disconnectHandler, 0);
        return;
    }
    stack->pushString(reason.c_str(), int(reason.size()));
    stack->executeFunctionByHandler(_disconnectHandler, 1);
}

void SocketAsio::breakConnection()
{
    dropConnection();
    s_messageRead->receiveStream().clear();
    ++s_streamResets;
    disconnectCallback();
}

void SocketAsio::receive(const char* bytes, uint32_t length)
{
    // A handler may init the socket again: this chunk stays with the reader it went to.
    const std::shared_ptr<MessageRead> reader = s_messageRead;
    if (!reader || !_state || length == 0)
        return;
    const uint64_t resets = s_streamResets;
    RWStream& stream = reader->receiveStream();
    std::string result;
    std::string error;
    int packets = MessageRead::kFailed;
    // Parsing builds the packets' tables with the Lua API: on the main state
    // it runs protected, with the delivery.
    LuaStack* stack = mainLuaStack();
    const auto parseAndDeliver = [&](lua_State*) {
        packets = reader->parsepacket(result, error, _state, _validate);
        if (packets > 0)
            pushLua(result);
    };
    while (length > 0) {
        // What the frames cut so far left room for. None at all: the stream
        // is too small to hold any frame.
        const uint32_t room = stream.write_available_space();
        const uint32_t piece = length < room ? length : room;
        if (piece == 0) {
            breakConnection();
            return;
        }
        stream.write(bytes, piece);
        bytes += piece;
        length -= piece;
        // A failed frame was skipped and so were only its own bytes: go on
        // with the frames behind it until nothing more can be cut.
        for (;;) {
            packets = MessageRead::kFailed;
            if (stack && stack->getLuaState() == _state) {
                // A frame that failed half way leaves the stream where nobody
                // can tell: start over with a new connection.
                if (!stack->callProtected(parseAndDeliver)) {
                    breakConnection();
                    return;
                }
            } else {
                parseAndDeliver(_state);
            }
            if (packets == MessageRead::kFrameTooLarge) {
                breakConnection();
                return;
            }
            if (packets == 0)
                break;
            if (packets > 0) {
                if (reader != s_messageRead || resets != s_streamResets)
                    return;
            }
            if (stream.read_available_space() <= 8)
                break;
        }
    }
}

void SocketAsio::pushLua(const std::string& text)
{
    LuaStack* stack = mainLuaStack();
    if (!stack || stack->getLuaState() != _state) {
        // Nobody to hand the packets to on this state: take them off again.
        lua_pop(_state, 1);
        return;
    }
    stack->pushString(text.c_str(), int(text.size()));
    stack->executeFunctionByHandler(_receiveHandler, 2);
}

} // namespace kite
