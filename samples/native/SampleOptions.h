#pragma once
// The command line of kite-sample: what to draw, how long, and where the
// last frame goes. Bad values are refused with a one-line reason.

#include <string>

namespace sample {

class SampleOptions
{
public:
    // Frames a run may ask for: enough for minutes of drawing, few enough
    // that a mistyped number cannot make an endless run.
    static constexpr unsigned long MAX_FRAMES = 1000000;
    static constexpr unsigned long DEFAULT_FRAMES = 180;

    unsigned long frames = DEFAULT_FRAMES;
    bool framesGiven = false;
    bool window = false;
    // Fixed 1/60 s steps drawn without waiting, also in a window.
    bool fixedStep = false;
    bool help = false;
    // Empty: kite-sample.png in the writable folder.
    std::string screenshot;

    // Reads argv[1 .. argc-1]; later options override earlier ones and
    // "--help" ends the reading. False with the reason in *error (one line,
    // starting "kite-sample: ") for an unknown option, a missing value, a
    // frame count that is not a whole number from 1 to MAX_FRAMES, or an
    // empty screenshot name.
    bool parse(int argc, const char* const* argv, std::string* error);

    // The usage line and each option with its default, for --help.
    static std::string helpText();
};

} // namespace sample
