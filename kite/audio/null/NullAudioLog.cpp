/*
 * Keeps the null devices' lines in one process-wide list behind a mutex and echoes each to the
 * log.
 */
#include "kite/audio/null/NullAudioLog.h"

#include "kite/base/Log.h"

#include <cstdio>
#include <mutex>

namespace kite {

namespace {

std::mutex s_nullAudioLogMutex;
std::vector<std::string> s_nullAudioLines;

} // namespace

void NullAudioLog::add(const std::string& line)
{
    {
        std::lock_guard<std::mutex> lock(s_nullAudioLogMutex);
        s_nullAudioLines.push_back(line);
    }
    // Logged after the lock is released, so logging never holds up the list. The "%s" keeps a
    // percent sign in a path from being read as a format.
    kite::log("NullAudio: %s", line.c_str());
}

std::vector<std::string> NullAudioLog::lines()
{
    // The copy is made under the lock, so the caller's list does not change with later calls.
    std::lock_guard<std::mutex> lock(s_nullAudioLogMutex);
    return s_nullAudioLines;
}

void NullAudioLog::clear()
{
    std::lock_guard<std::mutex> lock(s_nullAudioLogMutex);
    s_nullAudioLines.clear();
}

std::string NullAudioLog::volume(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(value));
    return text;
}

} // namespace kite
