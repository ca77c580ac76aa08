#pragma once
// The user defaults fix the folder of their legacy file at the first use for
// the whole process. Every suite that uses the user defaults takes this one
// temporary folder, made once, so suites pass in one process in any order.

#include "kite/platform/UserDefault.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace kite {
namespace test {

// The folder ("/tmp/kite-userdefault-XXXXXX/") whose "caches/" holds the
// legacy file; made, and the legacy path fixed in it, on the first call.
// Empty when a path outside such a folder was fixed earlier.
inline std::string legacyDefaultsRoot()
{
    static const std::string kPrefix = "/tmp/kite-userdefault-";
    static const std::string kTail = "caches/UserDefault.xml";
    const std::string& fixed = UserDefault::getXMLFilePath();
    if (!fixed.empty()) {
        const bool ours = fixed.compare(0, kPrefix.size(), kPrefix) == 0 && fixed.size() > kTail.size()
            && fixed.compare(fixed.size() - kTail.size(), kTail.size(), kTail) == 0;
        return ours ? fixed.substr(0, fixed.size() - kTail.size()) : std::string();
    }
    std::string pattern = kPrefix + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return std::string();
    const std::string root = std::string(buf.data()) + "/";
    const char* caches = getenv("KITE_CACHES_DIR");
    const std::string saved = caches ? caches : "";
    setenv("KITE_CACHES_DIR", (root + "caches/").c_str(), 1);
    UserDefault::initXMLFilePath();
    if (caches)
        setenv("KITE_CACHES_DIR", saved.c_str(), 1);
    else
        unsetenv("KITE_CACHES_DIR");
    return root;
}

} // namespace test
} // namespace kite
