#pragma once
// The switch of the game-server wire's per-packet trace lines on standard
// output (readable byte counts, "parse PACKET", "received data is not
// enough", string lengths, compression sizes and times). Off unless the
// environment sets KITE_SOCKET_DEBUG (to anything but "0"): a server that
// floods would otherwise flood standard output too. Failures are printed
// either way.

#include <atomic>

namespace kite {

class WireTrace
{
public:
    static bool enabled();
    static void setEnabled(bool on);

private:
    static std::atomic<int> s_state; // -1: not read from the environment yet
};

} // namespace kite
