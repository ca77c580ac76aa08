/*
 * Turns a server's byte stream into listener calls with a state machine that can pause at any
 * byte. read gathers a header, startFrame checks it and sets the payload count, and the payload is
 * then taken in whatever pieces arrive. Data goes to the listener piece by piece without being
 * gathered, while control payloads collect in a small buffer until endControlFrame acts on them.
 * Control frames may come between the frames of one message, so message state is kept apart from
 * frame state. Once the state leaves READING it never returns.
 */
#include "kite/platform/WebSocketFrameReader.h"

#include <cstring>
#include <utility>

namespace kite {

bool WebSocketFrameReader::Utf8Check::read(const unsigned char* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = bytes[i];
        // The open character is kept in members, so it may continue in the next call. For E2 82
        // AC, _needed goes 2, 1, 0.
        if (_needed > 0) {
            if (c < _low || c > _high)
                return false;
            _low = 0x80;
            _high = 0xBF;
            --_needed;
        } else if (c >= 0x80) {
            if (c >= 0xC2 && c <= 0xDF)
                _needed = 1;
            else if (c >= 0xE0 && c <= 0xEF)
                _needed = 2;
            else if (c >= 0xF0 && c <= 0xF4)
                _needed = 3;
            else
                return false;
            // Some lead bytes narrow the range of the next byte only; the full range returns once
            // that byte is taken. E0 80 fails as overlong because A0 is the least allowed, and ED
            // A0 fails as a surrogate.
            if (c == 0xE0)
                _low = 0xA0;
            else if (c == 0xED)
                _high = 0x9F;
            else if (c == 0xF0)
                _low = 0x90;
            else if (c == 0xF4)
                _high = 0x8F;
        }
    }
    return true;
}

bool WebSocketFrameReader::isValidCloseStatus(unsigned int status)
{
    return (status >= 1000 && status <= 1003) || (status >= 1007 && status <= 1014)
        || (status >= 3000 && status <= 4999);
}

bool WebSocketFrameReader::isValidClosePayload(const unsigned char* payload, size_t length)
{
    if (length == 0)
        return true;
    Utf8Check reason;
    // The status is big-endian: 03 E8 gives 1000. A payload of one byte fails the length test
    // before payload[1] is read.
    return length >= 2 && isValidCloseStatus((payload[0] << 8) | payload[1])
        && reason.read(payload + 2, length - 2) && reason.complete();
}

WebSocketFrameReader::State WebSocketFrameReader::fail(unsigned int status, std::string reason)
{
    _failureStatus = status;
    _failureReason = std::move(reason);
    _state = State::FAILED;
    return _state;
}

bool WebSocketFrameReader::startFrame()
{
    const unsigned char first = _header[0];
    _opcode = first & 0x0F;
    _final = (first & 0x80) != 0;
    if (first & 0x70)
        return fail(1002, "a frame with reserved bits set"), false;
    const unsigned char code = _header[1] & 0x7F;
    // Codes up to 125 are the length itself; 126 and 127 announce 2 or 8 big-endian length bytes.
    // Code 126 followed by 01 00 means 256 bytes.
    _payloadLeft = code;
    if (code == 126) {
        _payloadLeft = (uint64_t(_header[2]) << 8) | _header[3];
    } else if (code == 127) {
        _payloadLeft = 0;
        for (int i = 0; i < 8; ++i)
            _payloadLeft = (_payloadLeft << 8) | _header[2 + i];
        if (_payloadLeft >> 63)
            return fail(1002, "a frame length with its top bit set"), false;
    }
    switch (_opcode) {
    case kClose:
    case kPing:
    case kPong:
        // This bound is what keeps the memcpy into _control in read within its buffer.
        if (!_final || _payloadLeft > sizeof(_control))
            return fail(1002, "a control frame in pieces or over 125 bytes"), false;
        _controlHave = 0;
        break;
    case kText:
    case kBinary:
        if (_messageOpen)
            return fail(1002, "a new message inside an unfinished one"), false;
        _messageOpen = true;
        _messageBinary = _opcode == kBinary;
        break;
    case kContinuation:
        if (!_messageOpen)
            return fail(1002, "a continuation frame outside a message"), false;
        break;
    default:
        return fail(1002, "a frame of a reserved opcode"), false;
    }
    // Whatever the payload holds and however it comes, a frame too long is
    // too long.
    if (_opcode < kClose && _payloadLeft > _maxFrameLength) {
        fail(1009, "a frame of " + std::to_string(_payloadLeft) + " bytes, over the bound of " + std::to_string(_maxFrameLength) + " bytes,");
        return false;
    }
    _inPayload = true;
    return true;
}

void WebSocketFrameReader::endControlFrame()
{
    _inPayload = false;
    if (_opcode == kPing) {
        _listener.onPing(_control, _controlHave);
    } else if (_opcode == kClose) {
        if (!isValidClosePayload(_control, _controlHave)) {
            fail(1002, "a close frame with no valid status");
            return;
        }
        // The state changes before the call, so a listener that asks for it in onClose already
        // sees CLOSED.
        _state = State::CLOSED;
        _listener.onClose(_control, _controlHave);
    }
}

WebSocketFrameReader::State WebSocketFrameReader::read(const unsigned char* bytes, size_t length)
{
    size_t at = 0;
    while (_state == State::READING && at < length) {
        if (!_inPayload) {
            _header[_headerHave++] = bytes[at++];
            if (_headerHave == 2) {
                if (_header[1] & 0x80)
                    return fail(1002, "a masked frame, which only a client may send,");
                const unsigned char code = _header[1] & 0x7F;
                // The second byte settles the header's full size: 2, 4 or 10 bytes, which fits
                // _header.
                _headerNeed = 2 + (code == 126 ? 2 : code == 127 ? 8
                                                                 : 0);
            }
            if (_headerHave < _headerNeed)
                continue;
            _headerHave = 0;
            _headerNeed = 2;
            if (!startFrame())
                return _state;
        }
        const size_t available = length - at;
        // The comparison is made in 64 bits, so the cast applies only to a count that fits size_t.
        // An empty frame gives take 0 with nothing left and goes on below, finishing without
        // waiting for another byte.
        const size_t take = _payloadLeft < available ? static_cast<size_t>(_payloadLeft) : available;
        // A header that ends the bytes: its payload comes with the next ones.
        if (take == 0 && _payloadLeft > 0)
            break;
        const unsigned char* piece = bytes + at;
        at += take;
        _payloadLeft -= take;
        if (_opcode >= kClose) {
            if (take)
                std::memcpy(_control + _controlHave, piece, take);
            _controlHave += take;
            if (_payloadLeft == 0)
                endControlFrame();
            // Control frames stop here, so one that arrives inside a text message leaves _text and
            // _messageOpen as they were.
            continue;
        }
        const bool frameDone = _payloadLeft == 0;
        const bool messageDone = frameDone && _final;
        // A text message is UTF-8 as a whole: a character may span frames.
        if (!_messageBinary) {
            if (take && !_text.read(piece, take))
                return fail(1007, "a text message that is no UTF-8");
            if (messageDone) {
                const bool whole = _text.complete();
                // The check is reset for the next message before the result is judged, so the
                // result has to be saved first.
                _text = Utf8Check();
                if (!whole)
                    return fail(1007, "a text message that is no UTF-8");
            }
        }
        if (frameDone) {
            _inPayload = false;
            if (messageDone)
                _messageOpen = false;
        }
        if (!_listener.onFramePiece(take ? reinterpret_cast<const char*>(piece) : nullptr, take, _payloadLeft,
                                    _messageBinary))
            _state = State::STOPPED;
    }
    return _state;
}

} // namespace kite
