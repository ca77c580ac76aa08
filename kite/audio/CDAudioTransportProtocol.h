#pragma once
// Transport control of one sound.

namespace kite {

class CDAudioTransportProtocol
{
public:
    virtual ~CDAudioTransportProtocol() = default;
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};

} // namespace kite
