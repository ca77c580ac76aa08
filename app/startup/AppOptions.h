#pragma once
// The command line of kite-app.

#include <string>
#include <vector>

namespace kite {

struct AppOptions
{
    static constexpr unsigned long kMaxFrames = 1000000;
    static constexpr unsigned long kDefaultHeadlessFrames = 180;

    std::string bundle; // the bundle root; the sample game when not given
    std::string documents; // the writable folder; the platform's when empty
    unsigned long frames = kDefaultHeadlessFrames;
    bool framesGiven = false;
    bool fixedStep = false;
    std::string screenshot; // none when empty
    bool window = false;
    bool help = false;
    std::vector<std::string> standIns; // --stand-in events, in order

    // Fills the options from argv. False with a one-line message (no
    // program name, no newline) for an unknown option, a missing or bad
    // value, a bundle that is not a folder, or a writable folder that cannot
    // be made or written (it is made, with the folders on its way, when missing).
    static bool parse(int argc, char** argv, AppOptions* options, std::string* error);

    // The --help text: every option with its default, the signals that stand
    // for the life-cycle notifications, and the settings.
    static std::string usage();
};

} // namespace kite
