/*
 * Takes one boolean, the landscape flag, out of a JSON file and keeps it for later questions.
 * getInstance reads the default file while it builds the shared parser. readConfig goes step by
 * step from path to typed member and returns at the first step that fails.
 */
#include "app/startup/SimpleConfigParser.h"

#include <rapidjson/error/en.h>

#include "kite/base/Log.h"
#include "kite/platform/FileUtils.h"

SimpleConfigParser* SimpleConfigParser::getInstance()
{
    // The initialiser of a local static runs once, so later calls skip the file.
    static SimpleConfigParser* instance = [] {
        auto* parser = new SimpleConfigParser();
        parser->readConfig("");
        return parser;
    }();
    return instance;
}

void SimpleConfigParser::readConfig(const std::string& path)
{
    kite::FileUtils* files = kite::FileUtils::getInstance();
    if (!files)
        return;
    const std::string fullPath = path.empty() ? files->fullPathForFilename("config.json") : path;
    if (fullPath.empty())
        return;
    const std::string text = files->getStringFromFile(fullPath);
    if (text.empty())
        return;

    // Iterative parsing: a deeply nested file cannot exhaust the stack.
    _docRootjson.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    if (_docRootjson.HasParseError()) {
        kite::log("read json file %s failed because of %s", fullPath.c_str(),
                  rapidjson::GetParseError_En(_docRootjson.GetParseError()));
        return;
    }
    // FindMember may be asked of an object alone; a file holding just an array or a number stops
    // here.
    if (!_docRootjson.IsObject())
        return;
    auto settings = _docRootjson.FindMember("init_cfg");
    if (settings == _docRootjson.MemberEnd() || !settings->value.IsObject())
        return;
    auto landscape = settings->value.FindMember("isLandscape");
    if (landscape != settings->value.MemberEnd() && landscape->value.IsBool())
        _isLandscape = landscape->value.GetBool();
}
