// The WebSocket client's readers of what a server sends: the handshake's
// answer and the frames. The first byte picks the settings: bits 0-5 the size
// of the chunks the rest arrives in (0: all at once), bit 6 that the rest
// starts with the handshake's answer (where "{accept}" stands for the accept
// value of the key, so that answers get past it), its frames after it.
// Every input is read twice, in chunks and all at once: both readings must
// see the same frames, pings, close and end, under the client's frame bound.
// A frame's pieces must count its bytes down to 0, a control payload fit its
// 125 bytes, a close payload be one the reader lets through.

#include "kite/network/WebSocket.h"
#include "kite/platform/WebSocketFrameReader.h"
#include "kite/platform/WebSocketHandshake.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const unsigned char kNonce[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// What a reading saw, each frame's pieces joined.
struct Recorder : kite::WebSocketFrameReader::Listener
{
    bool onFramePiece(const char* bytes, size_t length, uint64_t remaining, bool binary) override
    {
        if (inFrame && remaining + length != left)
            abort();
        if ((bytes == nullptr) != (length == 0))
            abort();
        frame.append(bytes ? bytes : "", length);
        left = remaining;
        inFrame = remaining > 0;
        if (!inFrame) {
            events.push_back((binary ? "B:" : "T:") + frame);
            frame.clear();
        }
        return true;
    }
    void onPing(const unsigned char* payload, size_t length) override
    {
        if (length > 125)
            abort();
        events.push_back("P:" + std::string(reinterpret_cast<const char*>(payload), length));
    }
    void onClose(const unsigned char* payload, size_t length) override
    {
        if (length > 125 || !kite::WebSocketFrameReader::isValidClosePayload(payload, length))
            abort();
        events.push_back("C:" + std::string(reinterpret_cast<const char*>(payload), length));
    }

    std::vector<std::string> events;
    std::string frame;
    uint64_t left = 0;
    bool inFrame = false;
};

// Reads the bytes in chunks of the size given (0: at once); the events and
// how the reading ended.
std::vector<std::string> readAll(const std::string& bytes, size_t chunk, bool handshake)
{
    Recorder recorder;
    kite::WebSocketFrameReader frames(recorder, kite::network::WebSocket::kMaxFrameSize);
    kite::WebSocketHandshake answer("127.0.0.1", "/", {"chat"}, kNonce);
    bool opened = !handshake;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t take = chunk == 0 || chunk > bytes.size() - at ? bytes.size() - at : chunk;
        const auto* piece = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        at += take;
        size_t used = 0;
        if (!opened) {
            const auto state = answer.read(reinterpret_cast<const char*>(piece), take, used);
            if (used > take)
                abort();
            if (state == kite::WebSocketHandshake::State::REFUSED) {
                if (answer.refusal().empty())
                    abort();
                recorder.events.push_back("refused");
                break;
            }
            if (state != kite::WebSocketHandshake::State::ACCEPTED)
                continue;
            opened = true;
            recorder.events.push_back("opened");
        }
        if (frames.read(piece + used, take - used) != kite::WebSocketFrameReader::State::READING)
            break;
    }
    recorder.events.push_back("end " + std::to_string(static_cast<int>(frames.state())) + " "
                              + std::to_string(frames.failureStatus()));
    return recorder.events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = data[0] & 0x3F;
    const bool handshake = (data[0] & 0x40) != 0;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (handshake) {
        static const std::string accept = [] {
            kite::WebSocketHandshake made("127.0.0.1", "/", {}, kNonce);
            const std::string& request = made.request();
            const size_t key = request.find("Sec-WebSocket-Key: ") + 19;
            return kite::WebSocketHandshake::acceptFor(request.substr(key, request.find("\r\n", key) - key));
        }();
        for (size_t at = bytes.find("{accept}"); at != std::string::npos; at = bytes.find("{accept}", at))
            bytes.replace(at, 8, accept);
    }
    if (readAll(bytes, chunk, handshake) != readAll(bytes, 0, handshake))
        abort();
    return 0;
}
