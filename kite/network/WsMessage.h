#pragma once
// One message between a WebSocket's network thread and the main thread.

namespace kite {
namespace network {

class WsMessage
{
public:
    enum Kind : unsigned int
    {
        kSendString = 0, // main to network
        kSendBinary = 1, // main to network
        kOpen = 2, // network to main
        kMessage = 3, // network to main
        kError = 4, // network to main
        kClose = 5, // network to main
    };

    WsMessage()
        : what(0)
        , obj(nullptr)
    {
    }

    unsigned int what;
    void* obj; // a WebSocket::Data for kinds 0, 1 and 3
};

} // namespace network
} // namespace kite
