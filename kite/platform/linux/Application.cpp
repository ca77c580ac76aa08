#include "kite/platform/linux/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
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

// How long openURL waits for the opener's answer before taking a still
// running opener (one that stays in the foreground) as a success.
constexpr auto kOpenerAnswerWait = std::chrono::seconds(3);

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
    if (!isParsableURL(url))
        return false;

    const char* opener = std::getenv("KITE_URL_OPENER");
    if (!opener || !*opener)
        opener = "xdg-open";

    // The URL is one argument of the opener, never shell text.
    std::string program(opener);
    std::string argument(url);
    char* argv[] = {&program[0], &argument[0], nullptr};
    pid_t pid = 0;
    int error = posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ);
    if (error != 0) {
        log("Application: cannot run the URL opener \"%s\": %s", opener, std::strerror(error));
        return false;
    }

    auto deadline = std::chrono::steady_clock::now() + kOpenerAnswerWait;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The opener stays in the foreground with the URL open: collect it when
    // it ends, off the main thread.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void Application::applicationScreenSizeChanged(int width, int height)
{
}

} // namespace kite
