#pragma once
// kite::ApplicationProtocol: the engine's abstract view of the running
// application. The game's application delegate derives (through
// kite::Application) from it and answers the launch, background and
// foreground calls; the platform side answers the rest.

#include <functional>
#include <string>

#include "kite/base/AutoreleasePool.h"
#include "kite/base/ScriptSupport.h"

namespace kite {

// The language of the user's first preferred language; every language not
// listed counts as ENGLISH.
enum class LanguageType : int
{
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    RUSSIAN = 7,
    KOREAN = 8,
    JAPANESE = 9,
    HUNGARIAN = 10,
    PORTUGUESE = 11,
    ARABIC = 12,
    NORWEGIAN = 13,
    POLISH = 14,
    TURKISH = 15,
    UKRAINIAN = 16,
    ROMANIAN = 17,
    BULGARIAN = 18,
};

class ApplicationProtocol
{
public:
    // The kind of device the game runs on.
    enum class Platform : int
    {
        PHONE = 4,
        TABLET = 5,
    };

    // The shared application (the platform's Application); null before one
    // is constructed.
    static ApplicationProtocol* getInstance();

    // Tears down the script engine manager and then the autorelease pools,
    // releasing every object still waiting in a pool.
    virtual ~ApplicationProtocol()
    {
        ScriptEngineManager::destroyInstance();
        PoolManager::destroyInstance();
    }

    // Launching is done; true when the game started (the frames then run).
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Seconds between frames, handed on to the frame driver.
    virtual void setAnimationInterval(double seconds) = 0;

    // The game sets its GL context attributes here (GLView::setGLContextAttrs).
    virtual void initGLContextAttrs() {}

    virtual LanguageType getCurrentLanguage() = 0;
    // The two-letter code of the current language ("en", "zh", ...).
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;

    // Asks the platform to open the URL (UTF-8); true when it did.
    virtual bool openURL(const std::string& url) = 0;
    // The same without waiting for an answer that takes time: false at once
    // for a URL the platform refuses; otherwise true, and answered (when
    // given) is called with the platform's answer once it comes, from any
    // thread.
    virtual bool openURL(const std::string& url, std::function<void(bool opened)> answered)
    {
        const bool opened = openURL(url);
        if (answered)
            answered(opened);
        return opened;
    }
};

} // namespace kite
