#include "base/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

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

} // namespace kite
