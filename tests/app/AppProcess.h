#pragma once
// Runs kite-app as a child process for the application tests: its output is
// collected line by line, it can be sent signals while it runs, and its
// exit status is taken at the end. Also small helpers for test bundles.

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace kite {
namespace test {

class AppProcess
{
public:
    AppProcess() = default;
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;
    // A child still running when the test gives up is killed, never left behind.
    ~AppProcess()
    {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        closeFd(_out);
        closeFd(_err);
    }

    // Starts kite-app with the arguments; extra "NAME=value" entries are
    // added to (or replace in) the environment; a working folder other than
    // the test's when given.
    bool start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
               const std::string& workingFolder = std::string())
    {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        if (!workingFolder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

        std::vector<std::string> argvText = {KITE_APP_PATH};
        argvText.insert(argvText.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argvText)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);

        std::vector<std::string> envText;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool replaced = false;
            for (const auto& extra : extraEnv)
                replaced = replaced || entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
            if (!replaced)
                envText.push_back(entry);
        }
        envText.insert(envText.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (auto& e : envText)
            envp.push_back(&e[0]);
        envp.push_back(nullptr);

        int rc = posix_spawn(&_pid, KITE_APP_PATH, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            _pid = -1;
        close(out[1]);
        close(err[1]);
        _out = out[0];
        _err = err[0];
        return rc == 0;
    }

    // Reads output until a stdout line satisfies the predicate (true) or the
    // time is up or the output ends (false).
    bool waitForLine(const std::function<bool(const std::string&)>& match, std::string* found = nullptr,
                     int timeoutMs = 20000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (_scanned < _stdoutLines.size()) {
                const std::string& line = _stdoutLines[_scanned++];
                if (match(line)) {
                    if (found)
                        *found = line;
                    return true;
                }
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count())))
                return false;
        }
    }
    bool waitForText(const std::string& text, std::string* found = nullptr)
    {
        return waitForLine([&](const std::string& line) { return line.find(text) != std::string::npos; }, found);
    }

    void sendSignal(int signalNumber) { kill(_pid, signalNumber); }
    // Stops reading the standard output and closes it: the child's writes
    // to it from then on find no reader.
    void closeOutput() { closeFd(_out); }

    // Reads the rest of the output and reaps the child; its exit code, or
    // -1 when it did not end in time (it is killed then) or died of a signal.
    int finish(int timeoutMs = 60000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (_out >= 0 || _err >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                kill(_pid, SIGKILL);
                break;
            }
            readSome(static_cast<int>(left.count()));
        }
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
        _waitStatus = status;
        closeFd(_out);
        closeFd(_err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The signal that ended the child, 0 when it exited (after finish).
    int endingSignal() const { return WIFSIGNALED(_waitStatus) ? WTERMSIG(_waitStatus) : 0; }

    std::string out() const { return join(_stdoutLines) + _stdoutPartial; }
    std::string err() const { return _stderr; }
    const std::vector<std::string>& outLines() const { return _stdoutLines; }

private:
    static std::string join(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const auto& l : lines)
            text += l + "\n";
        return text;
    }
    static void closeFd(int& fd)
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }

    // Waits up to the time for output; false when both streams have ended.
    bool readSome(int timeoutMs)
    {
        if (_out < 0 && _err < 0)
            return false;
        pollfd fds[2] = {{_out, POLLIN, 0}, {_err, POLLIN, 0}};
        if (poll(fds, 2, timeoutMs) <= 0)
            return true;
        char buffer[4096];
        if (_out >= 0 && (fds[0].revents & (POLLIN | POLLHUP))) {
            ssize_t n = read(_out, buffer, sizeof(buffer));
            if (n <= 0)
                closeFd(_out);
            else
                appendStdout(buffer, static_cast<size_t>(n));
        }
        if (_err >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
            ssize_t n = read(_err, buffer, sizeof(buffer));
            if (n <= 0)
                closeFd(_err);
            else
                _stderr.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }
    void appendStdout(const char* data, size_t size)
    {
        _stdoutPartial.append(data, size);
        size_t newline;
        while ((newline = _stdoutPartial.find('\n')) != std::string::npos) {
            _stdoutLines.push_back(_stdoutPartial.substr(0, newline));
            _stdoutPartial.erase(0, newline + 1);
        }
    }

    pid_t _pid = -1;
    int _waitStatus = 0;
    int _out = -1;
    int _err = -1;
    std::vector<std::string> _stdoutLines;
    std::string _stdoutPartial;
    size_t _scanned = 0;
    std::string _stderr;
};

// Runs kite-app to its end.
struct AppRun
{
    int status = -1;
    std::string out;
    std::string err;
    std::vector<std::string> lines;
};

inline AppRun runApp(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                     const std::string& workingFolder = std::string())
{
    AppProcess process;
    AppRun run;
    if (!process.start(args, extraEnv, workingFolder))
        return run;
    run.status = process.finish();
    run.out = process.out();
    run.err = process.err();
    run.lines = process.outLines();
    return run;
}

// Lua that a test game's start script begins with: threadsNamed(name) counts
// the game process's threads of that name.
constexpr const char* kLuaThreadsNamed = R"(
local function threadsNamed(name)
    local count = 0
    for task in require("lfs").dir("/proc/self/task") do
        local file = io.open("/proc/self/task/" .. task .. "/comm")
        if file then
            if file:read("*l") == name then
                count = count + 1
            end
            file:close()
        end
    end
    return count
end
)";

// The cores this process may run on.
inline std::vector<int> usableCpus()
{
    cpu_set_t own;
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof(own), &own) != 0)
        return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &own))
            cpus.push_back(cpu);
    }
    return cpus;
}

// runApp with kite-app pinned to the first `cores` of usableCpus() (it starts
// with the affinity of the thread that starts it); this thread's own affinity
// is put back after.
inline AppRun runAppOnCores(size_t cores, const std::vector<std::string>& args,
                            const std::vector<std::string>& extraEnv = {})
{
    cpu_set_t own;
    AppRun run;
    const std::vector<int> cpus = usableCpus();
    if (cores > cpus.size() || sched_getaffinity(0, sizeof(own), &own) != 0)
        return run;
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    for (size_t i = 0; i < cores; ++i)
        CPU_SET(cpus[i], &pinned);
    if (sched_setaffinity(0, sizeof(pinned), &pinned) != 0)
        return run;
    run = runApp(args, extraEnv);
    sched_setaffinity(0, sizeof(own), &own);
    return run;
}

// Index of the first line holding the text, or -1.
inline int lineIndex(const std::vector<std::string>& lines, const std::string& text)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos)
            return static_cast<int>(i);
    }
    return -1;
}

// The first of the texts the scripts did not print ("[LUA-print] " and the
// text, on a line after the one of the text before); empty when all were.
inline std::string firstNotPrintedInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts)
{
    size_t from = 0;
    for (const std::string& text : texts) {
        const std::vector<std::string> rest(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
        const int at = lineIndex(rest, "[LUA-print] " + text);
        if (at < 0)
            return text;
        from += static_cast<size_t>(at) + 1;
    }
    return std::string();
}

// A folder under /tmp removed (with everything in it) at the end of the test.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/kite-app-test-XXXXXX";
        if (mkdtemp(pattern))
            _path = pattern;
    }
    ~TempFolder()
    {
        if (!_path.empty()) {
            std::string command = "rm -rf '" + _path + "'";
            if (std::system(command.c_str()) != 0) {
            }
        }
    }
    const std::string& path() const { return _path; }

    // Writes a file under the folder, making the folders on its way.
    std::string write(const std::string& relative, const std::string& contents) const
    {
        std::string full = _path + "/" + relative;
        for (size_t slash = full.find('/', _path.size() + 1); slash != std::string::npos;
             slash = full.find('/', slash + 1))
            mkdir(full.substr(0, slash).c_str(), 0755);
        std::ofstream(full, std::ios::binary) << contents;
        return full;
    }

    // Copies the file at source to a file under the folder.
    std::string copy(const std::string& relative, const std::string& source) const
    {
        std::ifstream in(source, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return write(relative, bytes.str());
    }

private:
    std::string _path;
};

// A zip archive of stored (uncompressed) entries.
inline std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string data, directory;
    auto u16 = [](std::string& s, uint16_t v) { s.push_back(char(v & 0xFF)); s.push_back(char(v >> 8)); };
    auto u32 = [&](std::string& s, uint32_t v) { u16(s, uint16_t(v & 0xFFFF)); u16(s, uint16_t(v >> 16)); };
    for (const auto& entry : entries) {
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.second.data()), static_cast<uInt>(entry.second.size())));
        const uint32_t offset = static_cast<uint32_t>(data.size());
        const uint32_t size = static_cast<uint32_t>(entry.second.size());
        u32(data, 0x04034b50);
        u16(data, 20);
        u16(data, 0);
        u16(data, 0);
        u16(data, 0);
        u16(data, 0);
        u32(data, crc);
        u32(data, size);
        u32(data, size);
        u16(data, uint16_t(entry.first.size()));
        u16(data, 0);
        data += entry.first + entry.second;

        u32(directory, 0x02014b50);
        u16(directory, 20);
        u16(directory, 20);
        u16(directory, 0);
        u16(directory, 0);
        u16(directory, 0);
        u16(directory, 0);
        u32(directory, crc);
        u32(directory, size);
        u32(directory, size);
        u16(directory, uint16_t(entry.first.size()));
        u16(directory, 0);
        u16(directory, 0);
        u16(directory, 0);
        u16(directory, 0);
        u32(directory, 0);
        u32(directory, offset);
        directory += entry.first;
    }
    std::string zip = data + directory;
    u32(zip, 0x06054b50);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, uint16_t(entries.size()));
    u16(zip, uint16_t(entries.size()));
    u32(zip, static_cast<uint32_t>(directory.size()));
    u32(zip, static_cast<uint32_t>(data.size()));
    u16(zip, 0);
    return zip;
}

} // namespace test
} // namespace kite
