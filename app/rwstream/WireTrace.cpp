/*
 * Caches the trace switch in one atomic: the first query reads the environment, later ones reuse
 * the answer.
 */
#include "app/rwstream/WireTrace.h"

#include <cstdlib>
#include <cstring>

namespace kite {

std::atomic<int> WireTrace::s_state {-1};

bool WireTrace::enabled()
{
    int state = s_state.load(std::memory_order_relaxed);
    if (state < 0) {
        const char* value = std::getenv("KITE_SOCKET_DEBUG");
        // Unset, empty and exactly "0" give off; even "00" gives on.
        state = value && *value && std::strcmp(value, "0") != 0 ? 1 : 0;
        s_state.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

void WireTrace::setEnabled(bool on)
{
    s_state.store(on ? 1 : 0, std::memory_order_relaxed);
}

} // namespace kite
