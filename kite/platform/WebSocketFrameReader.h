#pragma once
// kite::WebSocketFrameReader: reads the frames a WebSocket server sends, from
// the connection's bytes in pieces of any size, and holds them to the
// protocol: no mask (only a client masks), no reserved bits or opcodes,
// control frames whole and of at most 125 bytes, continuations only inside a
// message, text messages in UTF-8, and a close frame with no status or one a
// server may send; and to the client's bound: a data frame announced longer
// fails on its header, before any of its bytes is looked at. The first fault
// ends the reading with the status the connection is failed with and a
// reason to log.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kite {

class WebSocketFrameReader
{
public:
    // The frames' opcodes (RFC 6455 5.2).
    enum Opcode : unsigned char
    {
        kContinuation = 0x0,
        kText = 0x1,
        kBinary = 0x2,
        kClose = 0x8,
        kPing = 0x9,
        kPong = 0xA,
    };

    // What the frames hold, as they come.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A piece of a data frame (bytes null and length 0 for an empty
        // frame), the bytes of the frame still to come and whether the
        // message is binary. False stops the reading.
        virtual bool onFramePiece(const char* bytes, size_t length, uint64_t remaining, bool binary) = 0;
        // A ping with its payload, to be answered by a pong with the same.
        virtual void onPing(const unsigned char* payload, size_t length) = 0;
        // The server's close frame: nothing, or its status and a UTF-8 reason.
        virtual void onClose(const unsigned char* payload, size_t length) = 0;
    };

    enum class State
    {
        READING,
        // The listener stopped it.
        STOPPED,
        // The close frame came; the bytes after it are not read.
        CLOSED,
        // The server broke the protocol: failureStatus and failureReason.
        FAILED,
    };

    // maxFrameLength: the longest data frame taken.
    WebSocketFrameReader(Listener& listener, uint64_t maxFrameLength)
        : _listener(listener)
        , _maxFrameLength(maxFrameLength)
    {
    }

    // Reads the next bytes of the connection; once it is no longer READING,
    // reads nothing more.
    State read(const unsigned char* bytes, size_t length);
    State state() const { return _state; }
    // The close status to fail the connection with: 1002 a protocol fault,
    // 1007 text that is no UTF-8, 1009 a frame over the bound.
    unsigned int failureStatus() const { return _failureStatus; }
    // What failed, to be followed by " from <host>"; a frame over the bound
    // names its length and the bound.
    const char* failureReason() const { return _failureReason.c_str(); }

    // A status a server's close frame may carry: the defined ones that go in
    // frames, and those of libraries and applications (3000-4999).
    static bool isValidCloseStatus(unsigned int status);
    // Nothing, or a valid status and a UTF-8 reason.
    static bool isValidClosePayload(const unsigned char* payload, size_t length);

private:
    // Checks a text in pieces: false at the first byte that makes it no
    // UTF-8 (overlong forms, surrogates and code points past U+10FFFF
    // included); complete() once no character is left open.
    class Utf8Check
    {
    public:
        bool read(const unsigned char* bytes, size_t length);
        bool complete() const { return _needed == 0; }

    private:
        int _needed = 0;
        unsigned char _low = 0x80;
        unsigned char _high = 0xBF;
    };

    // The header is whole: starts the frame, or fails.
    bool startFrame();
    // A control frame's payload is whole.
    void endControlFrame();
    State fail(unsigned int status, std::string reason);

    Listener& _listener;
    const uint64_t _maxFrameLength;
    State _state = State::READING;
    unsigned int _failureStatus = 0;
    std::string _failureReason;

    // The frame being read: its header bytes, then its payload.
    unsigned char _header[10] = {};
    size_t _headerHave = 0;
    size_t _headerNeed = 2;
    bool _inPayload = false;
    unsigned char _opcode = 0;
    bool _final = false;
    uint64_t _payloadLeft = 0;
    // A data message is open (its first frame came, its final one not yet),
    // and whether it is binary.
    bool _messageOpen = false;
    bool _messageBinary = false;
    // The payload of the control frame being read.
    unsigned char _control[125] = {};
    size_t _controlHave = 0;
    // The text message being read.
    Utf8Check _text;
};

} // namespace kite
