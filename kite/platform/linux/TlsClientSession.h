#pragma once
// kite::TlsClientSession: the client side of a TLS session whose bytes the
// caller carries (OpenSSL on memory buffers): the bytes read from the
// network go in, the bytes to send come out, and plain bytes pass between.
// The server is checked as every secure connection is: its chain up to a
// trusted anchor (those of the one file given, else the system's) and its
// certificate's name or address against the host connected to.

#include <cstddef>
#include <string>

struct bio_st;
struct ssl_st;
struct ssl_ctx_st;

namespace kite {

class TlsClientSession
{
public:
    enum class State
    {
        HANDSHAKE,
        OPEN,
        // The server ended the session (its close notice came).
        CLOSED,
        // The handshake or a record failed: error() tells how.
        FAILED,
    };

    TlsClientSession() = default;
    TlsClientSession(const TlsClientSession&) = delete;
    TlsClientSession& operator=(const TlsClientSession&) = delete;
    ~TlsClientSession();

    // Sets the session up for host (a name or an address), trusting the
    // anchors of anchorFile, or the system's when it is empty; starts the
    // handshake. False, with error(), when the anchors cannot be loaded.
    bool start(const std::string& host, const std::string& anchorFile);

    // Bytes read from the network: carries the handshake on and appends
    // the plain bytes they complete to plain. Returns the state after them.
    State receive(const unsigned char* bytes, size_t length, std::string& plain);

    // Plain bytes to send, once OPEN; false when the session cannot take them.
    bool send(const unsigned char* bytes, size_t length);

    // Bytes wait to go on the network.
    bool hasOutgoing() const;
    // Moves the bytes to send on the network to out (false when none wait).
    bool takeOutgoing(std::string& out);

    State state() const { return _state; }
    const std::string& error() const { return _error; }

private:
    // Runs the handshake as far as the bytes in allow.
    void advanceHandshake();
    // Sets FAILED with what OpenSSL tells of the failure.
    void failWith(const char* what, int code);

    ssl_ctx_st* _context = nullptr;
    ssl_st* _ssl = nullptr;
    // The memory buffers the session reads from and writes to, which it owns.
    bio_st* _in = nullptr;
    bio_st* _out = nullptr;
    State _state = State::HANDSHAKE;
    std::string _error;
};

} // namespace kite
