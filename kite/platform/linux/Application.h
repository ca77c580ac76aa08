#pragma once
// kite::Application on Linux: the one application object. The app's
// backend derives from it (handing its calls to the game's delegate) and
// constructs it once before the run loop starts; run() launches the game
// and starts the frame driver (KTDirectorCaller), whose run loop then draws
// the frames.
//
// Platform answers come from the environment:
// - the language from LANG ("zh_CN.UTF-8" gives "zh"; "C", "POSIX", unset,
//   empty or unreadable give "en");
// - the device kind from the device services (DeviceLinux::getIdiom, by
//   KITE_DEVICE_KIND: "tablet" gives a tablet, anything else or unset a
//   phone);
// - URLs are opened with the program named by KITE_URL_OPENER, else
//   "xdg-open", run directly (never through a shell) with the URL as its one
//   argument.

#include <functional>
#include <string>

#include "kite/platform/ApplicationProtocol.h"

namespace kite {

class Application : public ApplicationProtocol
{
public:
    // Becomes the shared application (the last one constructed wins).
    Application();
    // Clears the shared application, then tears down the script engine
    // manager and the autorelease pools.
    ~Application() override;

    // The shared application; null before one is constructed.
    static Application* getInstance();

    // Calls applicationDidFinishLaunching(); when that returns true, starts
    // the frame driver. Returns 0 in every case, at once: the frames are
    // drawn later by KTDirectorCaller::runLoop.
    int run();

    // Hands the interval to the frame driver (which starts it when stopped).
    void setAnimationInterval(double seconds) override;

    LanguageType getCurrentLanguage() override;
    // Points at a static three-byte buffer overwritten by the next call.
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;

    // Runs the desktop's opener ($KITE_URL_OPENER, else xdg-open) with the
    // URL as its one argument, and does not wait for it: false for a URL the
    // platform could not parse (empty, no scheme, blanks or control
    // characters in it) and when the opener could not be run, else true;
    // an opener that ends with a failure is logged then.
    bool openURL(const std::string& url) override;
    // answered is called, off the calling thread, with whether the opener
    // ended with success, once it ends (never for an opener that stays open).
    bool openURL(const std::string& url, std::function<void(bool opened)> answered) override;

    // The window size changed; does nothing.
    virtual void applicationScreenSizeChanged(int width, int height);

    // The language code part of a locale identifier ("zh_CN.UTF-8" and
    // "zh-Hans" give "zh", "sv" gives "sv"), lower case; "en" for "C",
    // "POSIX", an empty identifier or one that does not start with a
    // letter code. Shared by the two language queries.
    static std::string languageCodeFromLocale(const char* identifier);
    // The language of a language code, by the table of LanguageType;
    // ENGLISH for codes not in it.
    static LanguageType languageTypeFromCode(const std::string& code);

protected:
    static Application* sm_pSharedApplication;
};

} // namespace kite
