#pragma once
// kite::log: the engine's one logging call. Each line goes to standard output
// and to the console sink, when one is set.

#include <string>

namespace kite {

// Receives each logged line (with its newline). The Director sets it to its
// debug console; until then lines go to standard output only.
typedef void (*LogConsoleSink)(const char* text);

// May be called from any thread; pass nullptr to remove the sink.
void setLogConsoleSink(LogConsoleSink sink);
LogConsoleSink getLogConsoleSink();

// printf-style. The text is cut to 16,380 characters, a newline is appended,
// and the line is written to standard output and handed to the sink.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs the line the first time it is given, and never again: for what a
// script may ask for over and over (a missing file, once per name). Past
// 4,096 distinct lines one line says so, and further new lines are not shown.
void logOnce(const std::string& line);

// Outside text (a URL, a name, a server's words) made fit to quote in a log
// line: control bytes become \r, \n, \t or \xNN and a backslash is doubled, so
// such text can neither break a line nor pass for one of its own.
std::string escapeForLog(const std::string& text);

} // namespace kite
