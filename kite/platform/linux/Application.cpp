#include "kite/platform/linux/Application.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "kite/base/Log.h"
#include "kite/platform/linux/DeviceLinux.h"
#include "kite/platform/linux/KTDirectorCaller.h"
#include "kite/platform/linux/ThreadPlatformLinux.h"

extern char** environ;

namespace kite {

Application* Application::sm_pSharedApplication = nullptr;

namespace {

// Language codes in the order of LanguageType.
const char* const kLanguageCodes[] = {
    "en",
    "zh",
    "fr",
    "it",
    "de",
    "es",
    "nl",
    "ru",
    "ko",
    "ja",
    "hu",
    "pt",
    "ar",
    "nb",
    "pl",
    "tr",
    "uk",
    "ro",
    "bg",
};

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether the text parses as an absolute URL: a scheme (a letter, then
// letters, digits, "+", "-" or "."), a colon, and only printable ASCII that
// URLs allow, with every "%" starting a two-digit escape.
bool isParsableURL(const std::string& url)
{
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !isAsciiLetter(url[0]))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    for (size_t i = 0; i < url.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c))
            return false;
        if (c == '%') {
            if (i + 2 >= url.size() || !isHexDigit(url[i + 1]) || !isHexDigit(url[i + 2]))
                return false;
        }
    }
    return true;
}

} // namespace

Application::Application()
{
    sm_pSharedApplication = this;
    // The engine's threads start later, with the frames.
    installThreadPlatformLinux();
}

Application::~Application()
{
    // An older instance going away leaves the newer shared one in place.
    if (sm_pSharedApplication == this)
        sm_pSharedApplication = nullptr;
}

Application* Application::getInstance()
{
    return sm_pSharedApplication;
}

ApplicationProtocol* ApplicationProtocol::getInstance()
{
    return Application::getInstance();
}

int Application::run()
{
    if (applicationDidFinishLaunching())
        KTDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

void Application::setAnimationInterval(double seconds)
{
    KTDirectorCaller::sharedDirectorCaller()->setAnimationInterval(seconds);
}

std::string Application::languageCodeFromLocale(const char* identifier)
{
    if (!identifier)
        return "en";
    // The language code ends at the territory ("_CN", "-Hans"), the
    // encoding (".UTF-8") or the modifier ("@euro").
    std::string code;
    for (const char* p = identifier; *p && !std::strchr("_-.@", *p); ++p) {
        if (!isAsciiLetter(*p))
            return "en";
        code += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    }
    if (code.empty() || code == "c" || code == "posix")
        return "en";
    return code;
}

LanguageType Application::languageTypeFromCode(const std::string& code)
{
    for (size_t i = 0; i < sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0]); ++i) {
        if (code == kLanguageCodes[i])
            return static_cast<LanguageType>(i);
    }
    return LanguageType::ENGLISH;
}

LanguageType Application::getCurrentLanguage()
{
    return languageTypeFromCode(languageCodeFromLocale(std::getenv("LANG")));
}

const char* Application::getCurrentLanguageCode()
{
    static char code[3];
    std::string language = languageCodeFromLocale(std::getenv("LANG"));
    size_t length = language.size() < 2 ? language.size() : 2;
    std::memcpy(code, language.data(), length);
    code[length] = '\0';
    return code;
}

ApplicationProtocol::Platform Application::getTargetPlatform()
{
    if (DeviceLinux::getIdiom() == DeviceLinux::Idiom::PAD)
        return Platform::TABLET;
    return Platform::PHONE;
}

bool Application::openURL(const std::string& url)
{
    return openURL(url, nullptr);
}

bool Application::openURL(const std::string& url, std::function<void(bool opened)> answered)
{
    if (!isParsableURL(url))
        return false;

    const char* opener = std::getenv("KITE_URL_OPENER");
    if (!opener || !*opener)
        opener = "xdg-open";

    // The URL is one argument of the opener, never shell text. The opener
    // starts with the signals as a program expects them, not as the engine
    // set them (SIGPIPE ignored, the notification signals blocked) nor as
    // the engine was started with (nohup's SIGHUP ignored): every signal at
    // its default action, none blocked.
    std::string program(opener);
    std::string argument(url);
    char* argv[] = {&program[0], &argument[0], nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigfillset(&defaults);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, opener, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        log("Application: cannot run the URL opener \"%s\": %s", opener, std::strerror(error));
        return false;
    }

    // The opener may take seconds, or stay in the foreground with the URL
    // open: it is waited for, and its answer told, off the caller's frame.
    std::thread([pid, program, answered = std::move(answered)] {
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        const bool opened = done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (answered)
            answered(opened);
        else if (!opened)
            log("Application: the URL opener \"%s\" did not open the URL", program.c_str());
    }).detach();
    return true;
}

void Application::applicationScreenSizeChanged(int width, int height)
{
}

} // namespace kite
