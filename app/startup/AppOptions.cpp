/*
 * Turns the command line into an AppOptions and holds the help text that describes it. parse
 * starts from the defaults, walks the arguments once from left to right, and checks the folders
 * after the walk, when the final values are known. It stops at the first problem with one message
 * in error. parseFrameCount and makeWritableFolder do the stricter checks for --frames and
 * --documents. A new option needs its branch in parse and its lines in usage, which are written by
 * hand.
 */
#include "app/startup/AppOptions.h"

#include <cstdlib>

#include "app/platform/LocalFiles.h"
#include "app/startup/LifecycleSignals.h"
#include "app/startup/StandInEvents.h"

#ifndef KITE_GAME_BUNDLE_DIR
// Used when the build defines no folder of its own. This path is relative, so it is looked up from
// the working directory.
#define KITE_GAME_BUNDLE_DIR "samples/game"
#endif

namespace kite {

namespace {

// Makes the folder and the folders on its way; true when it then is a
// folder this process can write in.
bool makeWritableFolder(const std::string& path)
{
    // The search starts at index 1 to skip the slash of an absolute path. For "/a/b/c" the loop
    // makes "/a" and "/a/b", and the call after it makes "/a/b/c". For "a/b" it makes "a" first.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        LocalFiles::makeFolder(path.substr(0, slash));
    // The results of these calls are not looked at, because a folder that exists already is fine;
    // the test below decides on the final state.
    LocalFiles::makeFolder(path);
    return LocalFiles::isFolder(path) && LocalFiles::canWriteIn(path);
}

// A whole decimal number from 1 to the limit, nothing around it.
bool parseFrameCount(const std::string& text, unsigned long* frames)
{
    // Seven digits give at most 9,999,999, which fits an unsigned long of 32 bits, so strtoul
    // cannot overflow. Leading zeros count towards the length: "0000060" is 60, while "00000060"
    // is refused.
    if (text.empty() || text.size() > 7)
        return false;
    // strtoul alone would let through leading blanks, a sign and trailing text, such as " 5", "+5"
    // or "5x", so each character must be a digit.
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    // Base 10 is given outright, so "010" means 10 and is not read as octal.
    unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    // Catches "0" and "000", which pass the digit test. On each refusal *frames keeps its old
    // value.
    if (value < 1 || value > AppOptions::kMaxFrames)
        return false;
    *frames = value;
    return true;
}

} // namespace

bool AppOptions::parse(int argc, char** argv, AppOptions* options, std::string* error)
{
    *options = AppOptions();
    options->bundle = KITE_GAME_BUNDLE_DIR;
    // Starts at 1 because argv[0] is the program's name. An option with a value moves i on by
    // itself: with "--frames 60 --window", i goes from 1 to 2 for the 60, and the loop continues
    // at 3 with --window.
    for (int i = 1; i < argc; ++i) {
        // Names must match in full, so "--frames=60" is an unknown option.
        const std::string arg = argv[i];
        // Each option whose branch reads argv[++i] must be listed here. Without the check below,
        // such an option in last place would build a string from the null pointer at argv[argc].
        const bool takesValue = arg == "--bundle" || arg == "--documents" || arg == "--frames" || arg == "--screenshot"
            || arg == "--stand-in";
        // Only the presence of a next argument is tested, not its look: "--bundle --help" takes
        // "--help" as the folder's name, and "--frames --window" fails because "--window" is not a
        // number.
        if (takesValue && i + 1 >= argc) {
            *error = arg + " needs a value";
            return false;
        }
        if (arg == "--help") {
            options->help = true;
        } else if (arg == "--window") {
            options->window = true;
        } else if (arg == "--fixed-dt") {
            options->fixedStep = true;
        } else if (arg == "--frames") {
            const std::string value = argv[++i];
            if (!parseFrameCount(value, &options->frames)) {
                *error = "--frames needs a whole number from 1 to " + std::to_string(kMaxFrames) + ", got '" + value
                    + "'";
                return false;
            }
            // Kept apart from the number because the default depends on the mode: a fixed count
            // off-screen, but no limit with --window.
            options->framesGiven = true;
        } else if (arg == "--screenshot") {
            options->screenshot = argv[++i];
            if (options->screenshot.empty()) {
                *error = "--screenshot needs a file name, got an empty one";
                return false;
            }
        } else if (arg == "--stand-in") {
            const std::string event = argv[++i];
            // check is given the error pointer, as this branch sets no message of its own. An
            // event is stored after it has passed, and the list keeps the order of the command
            // line.
            if (!StandInEvents::check(event, error))
                return false;
            options->standIns.push_back(event);
        } else if (arg == "--bundle") {
            options->bundle = argv[++i];
            if (options->bundle.empty()) {
                *error = "--bundle needs a folder, got an empty name";
                return false;
            }
        } else if (arg == "--documents") {
            options->documents = argv[++i];
            // An empty documents means "not given" to the check after the loop, so an empty
            // argument has to be refused here or it would pass for the default.
            if (options->documents.empty()) {
                *error = "--documents needs a folder, got an empty name";
                return false;
            }
        } else {
            *error = "unknown option '" + arg + "' (see --help)";
            return false;
        }
    }
    // Checked after the loop so that the default is tested as well, and of several --bundle
    // options just the last. Asking for help works without a bundle.
    if (!options->help && !LocalFiles::isFolder(options->bundle)) {
        *error = "--bundle needs an existing folder, got '" + options->bundle + "'";
        return false;
    }
    // Comes last because it changes the disk: folders are made once the rest of the command line
    // has been accepted. Without --documents nothing is made here.
    if (!options->help && !options->documents.empty() && !makeWritableFolder(options->documents)) {
        *error = "--documents needs a folder that can be made and written, got '" + options->documents + "'";
        return false;
    }
    return true;
}

// The frame limits and the grace time are taken from their constants, so the text follows when
// those change. Option names, events, settings and exit statuses are plain text and must be kept
// in step by hand.
std::string AppOptions::usage()
{
    // Starting with a std::string makes each + below join text; two bare literals could not be
    // added. Neighbouring literals without a + are joined by the compiler, so line ends need their
    // own \n.
    return std::string("usage: kite-app [options]\n"
                       "Starts the game in the bundle like the phone app: brings up the view, the Director and the\n"
                       "Lua engine, runs the bundle's start script, then draws frames.\n"
                       "\n"
                       "  --bundle DIR       the bundle root (default: the sample game, samples/game of the source tree\n"
                       "                     this kite-app was built from)\n"
                       "  --documents DIR    the writable folder, made when missing (default: $KITE_WRITABLE_DIR,\n"
                       "                     else $XDG_DATA_HOME/kite/, else ~/.local/share/kite/)\n"
                       "  --frames N         frames to draw, 1 to ")
        + std::to_string(kMaxFrames) + " (default: " + std::to_string(kDefaultHeadlessFrames)
        + " off-screen; with --window until the\n"
          "                     window closes)\n"
          "  --fixed-dt         one fixed 1/60 s step per frame, drawn without waiting except in the\n"
          "                     background (default: real time)\n"
          "  --screenshot FILE  save the last frame drawn as a PNG, or a JPEG when FILE ends in .jpg or\n"
          "                     .jpeg (default: none)\n"
          "  --window           draw into an X11 window on $DISPLAY (default: off-screen)\n"
          "  --stand-in EVENT   after the start script, play a platform service's event (repeatable,\n"
          "                     in order): store-loaded, store-login=TOKEN, store-logout, back-to-game,\n"
          "                     push-id=ID, push-action=ID, push=JSON, alert-click=N (default: none)\n"
          "  --help             show this text and exit\n"
          "\n"
          "Life-cycle notifications, handled on the main thread between frames:\n"
          "  SIGRTMIN    resign active (the Director pauses)    SIGRTMIN+1  become active (it resumes)\n"
          "  SIGUSR1     enter background (animation stops)    SIGUSR2     enter foreground (it restarts)\n"
          "  SIGRTMIN+2  memory warning                         SIGTERM, SIGINT  terminate (the run ends)\n"
          "A terminate signal ends the run as its last frame would, with the exit status below. The first\n"
          "SIGTERM or SIGINT also stops the running script at its next Lua instruction (a loop the JIT\n"
          "compiled has none; a native call is let finish); a run that has not ended "
        + std::to_string(LifecycleSignals::kStopGraceSeconds)
        + " s later is\n"
          "killed by the signal (a shell shows 143 for SIGTERM, 130 for SIGINT).\n"
          "\n"
          "Settings (environment; empty counts as unset):\n"
          "  KITE_SCRIPT_KEY         key of enciphered scripts and archives (default: built in)\n"
          "  KT_KTZ_KEY              key of scrambled KTZ texture containers, four numbers \"k0,k1,k2,k3\",\n"
          "                          each decimal, 0x hexadecimal or 0 octal; a malformed one is logged and\n"
          "                          not used (default: built in)\n"
          "  KITE_STORE_APP_ID, KITE_STORE_APP_KEY  the store platform's id and key (default: built in)\n"
          "  KITE_REACHABILITY_HOST  host whose reachability is watched (default: built in)\n"
          "  KITE_AUDIO_DEVICE       null: sounds go to a device that only logs what it is asked to play\n"
          "                          (\"NullAudio: ...\") (default: the sound card, or a silent device\n"
          "                          when none opens)\n"
          "  KITE_GL_THREAD          0: frames are drawn on the main thread (default: each frame is drawn\n"
          "                          on a GL thread of its own while the next one is made)\n"
          "  KITE_LUA_JIT            off, 0 or false: scripts run in LuaJIT's interpreter; on, 1 or true:\n"
          "                          compiled (default, also for other values: the \"kite.lua_jit\"\n"
          "                          configuration, on)\n"
          "  KITE_SOCKET_DEBUG       anything but 0: the game socket prints a trace line per packet\n"
          "                          (default: only failures are printed)\n"
          "  KITE_DEVICE_KIND        tablet: the device is a tablet, a 1024x768 screen (default: a phone,\n"
          "                          480x320)\n"
          "  KITE_CONTENT_SCALE      the screen's scale, a number above 0 (default: 1)\n"
          "  KITE_URL_OPENER         the program that opens URLs, given the URL as its one argument\n"
          "                          (default: xdg-open)\n"
          "  KITE_WRITABLE_DIR       the writable folder when --documents is not given (default: above)\n"
          "  KITE_CACHES_DIR         the caches folder (default: $XDG_CACHE_HOME/kite/, else\n"
          "                          ~/.cache/kite/)\n"
          "  LANG                    the device's language, its code before \"_\", \"-\", \".\" or \"@\" (default: en)\n"
          "  LP_NUM_THREADS          Mesa's rasteriser threads; unless 0, a window on its own EGL surface\n"
          "                          issues batch draws in flushed slices (default: Mesa's own, one a core)\n"
          "\n"
          "Exit status: 0 when the run ended normally, 1 when the game could not be shown or the screenshot\n"
          "could not be saved, 2 for a bad command line, 3 when the start script did not run to its end (its\n"
          "error is printed; the frames still run), 4 when the display or the window was lost (the X server\n"
          "went away or closed the connection, or another client destroyed the window); the status given\n"
          "to os.exit when the scripts ended the run with one other than 0 (the first one asked for).\n";
}

} // namespace kite
