#pragma once
// What the network tests share: a loopback test server run by python3 from
// tests/support/servers/ (started on 127.0.0.1 port 0, the script prints the
// port, stopped by closing its stdin), a folder such a server serves, and a
// port nothing listens on.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kite {
namespace test {

class LoopbackServer
{
public:
    LoopbackServer(const std::string& script, const std::vector<std::string>& args)
    {
        int input[2];
        int output[2];
        // Close-on-exec: a later server must not hold this one's stdin open.
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            return;
        const std::string path = std::string(KITE_TEST_SERVERS_DIR) + "/" + script;
        _pid = fork();
        if (_pid == 0) {
            dup2(input[0], 0);
            dup2(output[1], 1);
            close(input[1]);
            close(output[0]);
            // -B: the servers' shared module leaves no bytecode in the source tree.
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(KITE_PYTHON));
            argv.push_back(const_cast<char*>("-B"));
            argv.push_back(const_cast<char*>(path.c_str()));
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(KITE_PYTHON, argv.data());
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        _stdin = input[1];
        std::string line;
        char c = 0;
        while (read(output[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(output[0]);
        _port = std::atoi(line.c_str());
    }

    ~LoopbackServer()
    {
        if (_stdin >= 0)
            close(_stdin);
        if (_pid > 0) {
            int status = 0;
            waitpid(_pid, &status, 0);
        }
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return _port; }
    std::string url(const std::string& scheme, const std::string& path) const
    {
        return scheme + "://127.0.0.1:" + std::to_string(_port) + path;
    }

private:
    pid_t _pid = -1;
    int _stdin = -1;
    int _port = 0;
};

// A fresh folder /tmp/kite-<prefix>-XXXXXX served by `script` (which takes the
// folder as its argument), with the test packages of make_packages.py in it
// when asked; removed with the server. folder() ends in "/".
class ServedFolder
{
public:
    enum Contents
    {
        kEmpty,
        kPackages
    };

    ServedFolder(const std::string& script, const std::string& prefix, Contents contents)
    {
        std::string pattern = "/tmp/kite-" + prefix + "-XXXXXX";
        if (!mkdtemp(&pattern[0])) {
            ADD_FAILURE() << "cannot make " << pattern;
            return;
        }
        _folder = pattern + "/";
        if (contents == kPackages) {
            const std::string command = std::string(KITE_PYTHON) + " " + KITE_TEST_DATA_DIR
                + "/extensions/make_packages.py " + _folder;
            if (std::system(command.c_str()) != 0)
                ADD_FAILURE() << "make_packages.py failed in " << _folder;
        }
        _server.reset(new LoopbackServer(script, {_folder}));
        if (_server->port() <= 0)
            ADD_FAILURE() << script << " did not start";
    }

    ~ServedFolder()
    {
        _server.reset();
        if (!_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(_folder, ignored);
        }
    }

    const std::string& folder() const { return _folder; }
    const LoopbackServer& server() const { return *_server; }
    std::string url(const std::string& path) const { return _server->url("http", path); }

private:
    std::string _folder;
    std::unique_ptr<LoopbackServer> _server;
};

// A loopback port nothing listens on: bound, not listening, for as long as
// the object lives, so that no server of another test process can be given it
// meanwhile (a port bound once and let go can be handed out again at once).
class ClosedPort
{
public:
    ClosedPort()
    {
        _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (_fd >= 0 && bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
            && getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            _port = ntohs(address.sin_port);
    }
    ~ClosedPort()
    {
        if (_fd >= 0)
            close(_fd);
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return _port; }

private:
    int _fd = -1;
    int _port = 0;
};

// A port nothing listens on for as long as the process lives.
inline int closedLoopbackPort()
{
    static const ClosedPort port;
    return port.port();
}

} // namespace test
} // namespace kite
