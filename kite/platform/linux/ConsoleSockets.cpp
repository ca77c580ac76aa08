// The POSIX sockets of the developers' console (kite/platform/ConsoleSockets.h).
#include "kite/platform/ConsoleSockets.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "kite/base/Log.h"

namespace kite {

namespace {

// Sets one of the two limits that accept gives a client: option is SO_SNDTIMEO or SO_RCVTIMEO. A
// timeval needs whole seconds and a remainder in microseconds, so 1500 becomes 1 s and 500000 µs.
// Zero means no limit, and the call then blocks.
void consoleSocketTimeout(int socket, int option, int milliseconds)
{
    timeval tv;
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    setsockopt(socket, SOL_SOCKET, option, &tv, sizeof(tv));
}

} // namespace

// Answers a listening descriptor that the caller must close, or -1 after releasing what was opened
// on the way. The address must be dotted IPv4: inet_pton does no name lookup, so "localhost" is
// refused.
int ConsoleSockets::listen(const std::string& address, int port)
{
    in_addr bindAddress;
    if (inet_pton(AF_INET, address.c_str(), &bindAddress) != 1) {
        kite::log("Console: invalid bind address '%s'", address.c_str());
        return -1;
    }

    char serv[30];
    snprintf(serv, sizeof(serv), "%d", port);

    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;

    addrinfo* res = nullptr;
    int n = getaddrinfo(nullptr, serv, &hints, &res);
    if (n != 0) {
        fprintf(stderr, "net_listen error for %s: %s", serv, gai_strerror(n));
        return -1;
    }

    int listenfd = -1;
    for (addrinfo* ai = res; ai != nullptr; ai = ai->ai_next) {
        // Close-on-exec keeps the descriptor out of programs this process starts, such as the URL
        // opener, which could otherwise hold the port after it is closed here.
        listenfd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (listenfd < 0)
            continue;
        const int on = 1;
        // Has to come before bind. It lets a restarted program take the port while connections of
        // its last run are still in TIME_WAIT.
        setsockopt(listenfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        // With a null host and AI_PASSIVE, getaddrinfo answers the wildcard address. Only its port
        // is kept; without this replacement the console would listen on every interface.
        if (ai->ai_family == AF_INET)
            reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr = bindAddress;
        if (bind(listenfd, ai->ai_addr, ai->ai_addrlen) == 0)
            break;
        ::close(listenfd);
        listenfd = -1;
    }

    if (listenfd < 0) {
        perror("net_listen:");
        freeaddrinfo(res);
        return -1;
    }

    if (::listen(listenfd, 50) != 0) {
        perror("net_listen:");
        ::close(listenfd);
        freeaddrinfo(res);
        return -1;
    }

    char text[INET_ADDRSTRLEN] = "";
    if (inet_ntop(AF_INET, &bindAddress, text, sizeof(text)) != nullptr)
        kite::log("Console: listening on  %s : %d", text, port);
    else
        perror("inet_ntop");

    freeaddrinfo(res);
    return listenfd;
}

bool ConsoleSockets::isListening(int socket)
{
    // The wait's set holds descriptors 0 to FD_SETSIZE - 1 only.
    if (socket < 0 || socket >= FD_SETSIZE)
        return false;
    int listening = 0;
    socklen_t length = sizeof(listening);
    return getsockopt(socket, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening;
}

int ConsoleSockets::accept(int listener, int sendTimeoutMs, int receiveTimeoutMs)
{
    sockaddr_storage address;
    socklen_t length = sizeof(address);
    int fd = accept4(listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd < 0)
        return -1;
    // waitReadable puts descriptors into an fd_set, and FD_SET on one this high would write
    // outside it.
    if (fd >= FD_SETSIZE) {
        ::close(fd);
        return -1;
    }
    // Replies and prompts go out as separate small sends; do not hold them back.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    consoleSocketTimeout(fd, SO_SNDTIMEO, sendTimeoutMs);
    consoleSocketTimeout(fd, SO_RCVTIMEO, receiveTimeoutMs);
    return fd;
}

void ConsoleSockets::close(int socket)
{
    ::close(socket);
}

// Loops because send may take only part of the data. Any error but an interruption, the send
// timeout included, drops the rest without telling the caller. MSG_NOSIGNAL turns a closed peer
// into an error instead of a SIGPIPE.
void ConsoleSockets::sendAll(int socket, const char* data, size_t length)
{
    while (length > 0) {
        ssize_t sent = send(socket, data, length, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += sent;
        length -= static_cast<size_t>(sent);
    }
}

// Answers 1 for a byte, 0 when the peer has closed its side, and -1 on an error, which includes
// the receive timeout.
int ConsoleSockets::receiveByte(int socket, char* byte)
{
    for (;;) {
        ssize_t n = recv(socket, byte, 1, 0);
        if (n == 1)
            return 1;
        if (n == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

int ConsoleSockets::bytesWaiting(int socket)
{
    int waiting = 0;
    if (ioctl(socket, FIONREAD, &waiting) < 0)
        return -1;
    return waiting;
}

// Answers select's result: the number of ready sockets, 0 on timeout, -1 on failure, with *ready
// filled only when it is positive. Each descriptor must lie in 0 to FD_SETSIZE - 1. An interrupted
// wait is not resumed and also gives -1.
int ConsoleSockets::waitReadable(const std::vector<int>& sockets, int timeoutUs, std::vector<int>* ready)
{
    ready->clear();
    fd_set set;
    FD_ZERO(&set);
    int highest = -1;
    for (int socket : sockets) {
        FD_SET(socket, &set);
        if (socket > highest)
            highest = socket;
    }
    timeval timeout;
    timeout.tv_sec = timeoutUs / 1000000;
    timeout.tv_usec = timeoutUs % 1000000;
    const int count = select(highest + 1, &set, nullptr, nullptr, &timeout);
    if (count > 0)
        for (int socket : sockets)
            if (FD_ISSET(socket, &set))
                ready->push_back(socket);
    return count;
}

} // namespace kite
