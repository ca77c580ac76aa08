#pragma once
// An Xvfb of the test's own, so that no other test's window can cover, take
// or be taken for the windows a test looks at. It stops with the object, or
// is killed before (as a crashed server goes).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace kite {
namespace test {

class PrivateXServer
{
public:
    // Starts Xvfb with one screen of that size, with or without MIT-SHM;
    // isRunning() says whether it answered.
    explicit PrivateXServer(bool sharedMemory = true, const std::string& screen = "320x240x24")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
        if (!sharedMemory) {
            args.push_back("-extension");
            args.push_back("MIT-SHM");
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&_pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            _pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The server writes its display number once it listens.
        std::string number;
        pollfd p {fds[0], POLLIN, 0};
        char c = 0;
        while (_pid != 0 && poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        close(fds[0]);
        if (!number.empty() && c == '\n')
            _display = ":" + number;
    }
    ~PrivateXServer()
    {
        if (_pid != 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    // Ends the server by SIGKILL, with no chance to tell its clients.
    void killNow()
    {
        if (_pid == 0)
            return;
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _pid = 0;
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool isRunning() const { return !_display.empty(); }
    // The display name, ":N".
    const std::string& display() const { return _display; }

private:
    pid_t _pid = 0;
    std::string _display;
};

} // namespace test
} // namespace kite
