#include "rwstream/SocketAsio.h"

#include "lua/MainLuaState.h"
#include "rwstream/AsioClient.h"
#include "rwstream/MessageRead.h"
#include "rwstream/MessageWrite.h"
#include "rwstream/ProtocolCheck.h"
#include "scripting/lua/LuaStack.h"

namespace kite {

namespace {

// Shared by every SocketAsio object; main thread only.
std::shared_ptr<AsioClient> s_asyncClient;
std::shared_ptr<MessageRead> s_messageRead;
uint32_t s_lastConnection = 0;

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

void SocketAsio::disconnectCallback()
{
    LuaStack* stack = mainLuaStack();
    if (stack)
        stack->executeFunctionByHandler(_disconnectHandler, 0);
}

void SocketAsio::breakConnection()
{
    dropConnection();
    s_messageRead->receiveStream().clear();
    disconnectCallback();
}

void SocketAsio::receive(const char* bytes, uint32_t length)
{
    // A handler may init the socket again: this chunk stays with the reader it went to.
    const std::shared_ptr<MessageRead> reader = s_messageRead;
    if (!reader || !_state || length == 0)
        return;
    RWStream& stream = reader->receiveStream();
    // A chunk that can't be kept would leave the stream out of step with the server.
    if (stream.write(bytes, length) != length) {
        breakConnection();
        return;
    }
    std::string result;
    std::string error;
    int packets = 0;
    // Parsing builds the packets' tables with the Lua API: on the main state
    // it runs protected, with the delivery.
    LuaStack* stack = mainLuaStack();
    const auto parseAndDeliver = [&](lua_State*) {
        packets = reader->parsepacket(result, error, _state, _validate);
        if (packets > 0)
            pushLua(result);
    };
    do {
        packets = MessageRead::kFailed;
        if (stack && stack->getLuaState() == _state)
            stack->callProtected(parseAndDeliver);
        else
            parseAndDeliver(_state);
        if (packets > 0) {
            if (reader != s_messageRead)
                return;
        } else if (packets == MessageRead::kFrameTooLarge) {
            breakConnection();
            return;
        }
        // A failed packet was skipped: the frames behind it are cut next.
    } while (packets == MessageRead::kFailed && stream.read_available_space() > 8);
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
