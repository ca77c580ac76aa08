#pragma once
// A loopback test server run by python3 from tests/data/network/: started on
// 127.0.0.1 port 0 (the script prints the port), stopped by closing its stdin.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
        const std::string path = std::string(KITE_TEST_DATA_DIR) + "/network/" + script;
        _pid = fork();
        if (_pid == 0) {
            dup2(input[0], 0);
            dup2(output[1], 1);
            close(input[1]);
            close(output[0]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(KITE_PYTHON));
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

} // namespace test
} // namespace kite
