#pragma once
// Sets (or, with no value, unsets) an environment variable for one scope and
// puts back what was there before.

#include <stdlib.h>

#include <optional>
#include <string>

namespace kite {
namespace test {

class ScopedEnv
{
public:
    ScopedEnv(const char* name, std::optional<std::string> value)
        : _name(name)
    {
        if (const char* old = getenv(name))
            _old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (_old)
            setenv(_name.c_str(), _old->c_str(), 1);
        else
            unsetenv(_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string _name;
    std::optional<std::string> _old;
};

} // namespace test
} // namespace kite
