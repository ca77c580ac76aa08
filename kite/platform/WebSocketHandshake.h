#pragma once
// kite::WebSocketHandshake: the client's side of the WebSocket opening
// handshake: the request for a host, path and offered protocols with a key
// made of 16 random bytes, and the reading of the server's answer from the
// connection's bytes as they come. The answer is taken only with status 101,
// an upgrade to "websocket", the accept value of the key, no extension and
// no protocol that was not offered.

#include <cstddef>
#include <string>
#include <vector>

namespace kite {

class WebSocketHandshake
{
public:
    enum class State
    {
        READING,
        ACCEPTED,
        REFUSED,
    };

    // The longest answer read, its blank line included.
    static constexpr size_t kMaxAnswer = 16384;

    WebSocketHandshake(const std::string& host, const std::string& path, const std::vector<std::string>& protocols,
                       const unsigned char nonce[16]);

    const std::string& request() const { return _request; }

    // Reads the next bytes of the answer; once ACCEPTED, used tells how many
    // of them were the answer's (the frames' bytes follow).
    State read(const char* bytes, size_t length, size_t& used);
    State state() const { return _state; }
    // Why the answer was refused.
    const std::string& refusal() const { return _refusal; }

    // The Sec-WebSocket-Accept value of a key.
    static std::string acceptFor(const std::string& key);

private:
    // Empty when the whole answer (its lines up to the blank one) accepts.
    std::string check(const std::string& answer) const;

    std::vector<std::string> _protocols;
    std::string _key;
    std::string _request;
    std::string _answer;
    State _state = State::READING;
    std::string _refusal;
};

} // namespace kite
