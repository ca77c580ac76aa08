/*
 * Turns the arguments of kite-sample into option fields and builds the text shown for --help.
 * parse walks the arguments from left to right and writes into the object as it goes, so a refused
 * command line leaves the options before the bad one applied. Frame counts pass through
 * parseFrames, which stores a result only on success. The frame-count messages and the help text
 * quote the same limit that the check uses.
 */
#include "samples/native/SampleOptions.h"

namespace sample {

namespace {

// A whole number from 1 to SampleOptions::MAX_FRAMES in plain digits (no
// sign, blanks or exponent), else false.
bool parseFrames(const char* text, unsigned long* frames)
{
    unsigned long value = 0;
    if (*text == '\0')
        return false;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long>(*c - '0');
        // Tested after each digit, so value is at most 1000000 before a step and 10000009 after
        // it, and a long run of digits cannot overflow.
        if (value > SampleOptions::MAX_FRAMES)
            return false;
    }
    // Leading zeros are accepted, so "007" gives 7 while "000" ends up here.
    if (value == 0)
        return false;
    *frames = value;
    return true;
}

} // namespace

bool SampleOptions::parse(int argc, const char* const* argv, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Returns before later arguments are looked at: "--help --bogus" succeeds, "--bogus
        // --help" is refused.
        if (arg == "--help") {
            help = true;
            return true;
        } else if (arg == "--window") {
            window = true;
        } else if (arg == "--fixed-dt") {
            fixedStep = true;
        } else if (arg == "--frames") {
            if (!hasValue) {
                *error = "kite-sample: --frames needs a value, a whole number from 1 to "
                    + std::to_string(MAX_FRAMES);
                return false;
            }
            // The next argument is taken whatever it looks like, so "--frames --window" is refused
            // with '--window' as the bad number.
            const char* value = argv[++i];
            if (!parseFrames(value, &frames)) {
                *error = "kite-sample: --frames needs a whole number from 1 to " + std::to_string(MAX_FRAMES)
                    + ", got '" + value + "'";
                return false;
            }
            // Tells a typed 180 from the default 180, which frames alone cannot show.
            framesGiven = true;
        } else if (arg == "--screenshot") {
            if (!hasValue) {
                *error = "kite-sample: --screenshot needs a file name";
                return false;
            }
            screenshot = argv[++i];
            if (screenshot.empty()) {
                *error = "kite-sample: --screenshot needs a file name, got an empty one";
                return false;
            }
        } else {
            *error = "kite-sample: unknown option '" + arg + "' (see --help)";
            return false;
        }
    }
    return true;
}

std::string SampleOptions::helpText()
{
    return "usage: kite-sample [--frames N] [--window] [--fixed-dt] [--screenshot FILE] [--help]\n"
           "\n"
           "Draws the sample scene with the statistics on and saves its last frame.\n"
           "\n"
           "  --frames N         frames to draw, a whole number from 1 to "
        + std::to_string(MAX_FRAMES) + " (default " + std::to_string(DEFAULT_FRAMES)
        + ";\n"
          "                     with --window and no --frames, until the window closes)\n"
          "  --window           draw in an X11 window (default: headless, on an off-screen surface)\n"
          "  --fixed-dt         time every frame as exactly 1/60 s and draw without waiting, so runs give\n"
          "                     identical frames (default: on when headless, off with --window)\n"
          "  --screenshot FILE  save the last frame there as PNG (default: kite-sample.png in the writable\n"
          "                     folder; with --window only when --frames is given)\n"
          "  --help             show this help and exit\n";
}

} // namespace sample
