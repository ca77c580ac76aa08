#include "kite/base/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace kite {

namespace {

const int kMaxLogLength = 16 * 1024;

std::atomic<LogConsoleSink> s_consoleSink {nullptr};

void _log(const char* format, va_list args)
{
    char buf[kMaxLogLength];

    // Room for the newline and the terminator after at most 16,380 characters.
    int written = vsnprintf(buf, kMaxLogLength - 3, format, args);
    if (written < 0)
        buf[0] = '\0';
    strcat(buf, "\n");

    fputs(buf, stdout);
    fflush(stdout);

    if (LogConsoleSink sink = s_consoleSink.load(std::memory_order_acquire))
        sink(buf);
}

} // namespace

void setLogConsoleSink(LogConsoleSink sink)
{
    s_consoleSink.store(sink, std::memory_order_release);
}

LogConsoleSink getLogConsoleSink()
{
    return s_consoleSink.load(std::memory_order_acquire);
}

void log(const char* format, ...)
{
    if (format == nullptr)
        return;

    va_list args;
    va_start(args, format);
    _log(format, args);
    va_end(args);
}

void logOnce(const std::string& line)
{
    // Bounded, so that a script making up new names cannot grow it for ever:
    // a digest of each line is kept, not the line, and past the bound one
    // line says that the rest are not shown. Never destroyed, so that a line
    // logged at exit finds it.
    constexpr size_t kMaxRemembered = 4096;
    static std::mutex* const mutex = new std::mutex();
    static std::unordered_set<size_t>* const logged = new std::unordered_set<size_t>();
    static bool boundSaid = false;
    bool sayBound = false;
    {
        std::lock_guard<std::mutex> lock(*mutex);
        if (!logged->insert(std::hash<std::string>()(line)).second)
            return;
        if (logged->size() > kMaxRemembered) {
            logged->erase(std::hash<std::string>()(line));
            if (boundSaid)
                return;
            boundSaid = sayBound = true;
        }
    }
    if (sayBound)
        log("log: %zu different lines of the kind logged once have been written; further such lines are not shown",
            kMaxRemembered);
    else
        log("%s", line.c_str());
}

std::string escapeForLog(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\t')
            escaped += "\\t";
        else if (byte < 0x20 || byte == 0x7f) {
            escaped += "\\x";
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace kite
