#pragma once
// SimpleConfigParser: the application's "config.json", read once. Only
// init_cfg.isLandscape is used: whether the game runs in landscape (the root
// view controller's orientation answers). Main thread only.

#include <string>

#include <rapidjson/document.h>

class SimpleConfigParser
{
public:
    // The first call makes the parser and reads "config.json" from the file
    // search paths; never freed.
    static SimpleConfigParser* getInstance();

    // A parser that has read nothing yet: landscape.
    SimpleConfigParser() = default;

    // Reads the configuration at path ("" for "config.json" in the search
    // paths) and takes init_cfg.isLandscape when it is a boolean. A missing or
    // empty file, broken JSON (logged) or a value of another type leaves the
    // flag as it was.
    void readConfig(const std::string& path);

    bool isLanscape() const { return _isLandscape; }

private:
    SimpleConfigParser(const SimpleConfigParser&) = delete;
    SimpleConfigParser& operator=(const SimpleConfigParser&) = delete;

    bool _isLandscape = true;
    rapidjson::Document _docRootjson;
};
