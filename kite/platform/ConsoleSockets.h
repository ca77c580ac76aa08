#pragma once
// kite::ConsoleSockets: the TCP sockets of the developers' console: its
// listening socket, its clients, their bytes and the wait for whichever has
// something to read. Sockets are the platform's descriptor numbers, which the
// console's commands are handed. The platform backend implements them
// (kite/platform/linux/ConsoleSockets.cpp).

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kite {

class ConsoleSockets
{
public:
    // A listening IPv4 TCP socket on the numeric address and the port, or -1.
    // An address that does not parse, a port that cannot be bound and a
    // refused listen are logged; the address listened on is logged too.
    static int listen(const std::string& address, int port);

    // The socket is a listening one that the wait can watch.
    static bool isListening(int socket);

    // The next client of the listening socket, sent to without delay and with
    // time limits on its sends and receives; -1 when none is waiting or the
    // wait could not watch it (it is closed then).
    static int accept(int listener, int sendTimeoutMs, int receiveTimeoutMs);

    static void close(int socket);

    // Sends every byte, going on after a signal, until the first error; a
    // client that has gone raises no signal.
    static void sendAll(int socket, const char* data, size_t length);

    // Receives one byte, going on after a signal: 1, 0 at the end of the
    // connection, -1 on an error.
    static int receiveByte(int socket, char* byte);

    // The bytes waiting to be read; -1 when the socket cannot tell.
    static int bytesWaiting(int socket);

    // Waits up to timeoutUs microseconds for any of the sockets to be
    // readable (a closed connection is); those that are go into *ready in
    // the order given. The number ready, 0 at the timeout, -1 on an error
    // (errno EINTR when a signal ended the wait).
    static int waitReadable(const std::vector<int>& sockets, int timeoutUs, std::vector<int>* ready);
};

} // namespace kite
