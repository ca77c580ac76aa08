// "config.json" decides the orientation: only a boolean init_cfg.isLandscape
// changes the landscape flag; anything else leaves it as it was.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/startup/RootViewController.h"
#include "app/startup/SimpleConfigParser.h"
#include "tests/app/AppProcess.h"
#include "kite/platform/FileUtils.h"

namespace kite {
namespace test {

namespace {

// The file search paths of the test: only the given folder.
class ScopedSearchPath
{
public:
    // The old paths are saved in the initializer list, before the body replaces them, so the
    // destructor can put them back.
    explicit ScopedSearchPath(const std::string& folder)
        : _saved(FileUtils::getInstance()->getSearchPaths())
    {
        FileUtils::getInstance()->setSearchPaths({folder});
    }
    ~ScopedSearchPath()
    {
        FileUtils::getInstance()->setSearchPaths(_saved);
        // Every case looks up the same name, "config.json", in a folder of its own; a remembered
        // lookup must not answer for the next folder.
        FileUtils::getInstance()->purgeCachedEntries();
    }

private:
    std::vector<std::string> _saved;
};

// What reading the file does to the landscape flag. Stays means the value from before the read, so
// it can only be checked against a known start.
enum class Effect
{
    Landscape,
    Portrait,
    Stays,
};

} // namespace

TEST(SimpleConfigParser, OnlyABooleanIsLandscapeInsideTheInitObjectSetsTheFlag)
{
    // Brackets that are opened and never closed: the parser must give this up with a logged
    // failure and not run out of stack.
    const std::string deep(200000, '[');
    const struct
    {
        const char* label;
        // An absent file and an empty one are separate cases; both leave the flag alone and log
        // nothing.
        std::optional<std::string> file; // none: no "config.json" at all
        Effect effect;
        bool logsFailure;
    } cases[] = {
        {"no file", std::nullopt, Effect::Stays, false},
        {"empty file", std::string(), Effect::Stays, false},
        {"portrait", std::string(R"({"init_cfg": {"isLandscape": false}})"), Effect::Portrait, false},
        {"landscape", std::string(R"({"init_cfg": {"isLandscape": true, "other": 1}})"), Effect::Landscape, false},
        {"the number 0", std::string(R"({"init_cfg": {"isLandscape": 0}})"), Effect::Stays, false},
        {"the text false", std::string(R"({"init_cfg": {"isLandscape": "false"}})"), Effect::Stays, false},
        {"null", std::string(R"({"init_cfg": {"isLandscape": null}})"), Effect::Stays, false},
        {"key missing", std::string(R"({"init_cfg": {}})"), Effect::Stays, false},
        {"init_cfg an array", std::string(R"({"init_cfg": [{"isLandscape": false}]})"), Effect::Stays, false},
        {"init_cfg a text", std::string(R"({"init_cfg": "isLandscape"})"), Effect::Stays, false},
        {"key at the top", std::string(R"({"isLandscape": false})"), Effect::Stays, false},
        {"root an array", std::string(R"([{"init_cfg": {"isLandscape": false}}])"), Effect::Stays, false},
        {"cut short", std::string(R"({"init_cfg": {"isLandscape": false})"), Effect::Stays, true},
        {"trailing text", std::string(R"({"init_cfg": {"isLandscape": false}} x)"), Effect::Stays, true},
        {"binary", std::string("\x01\xff\xfe{\"init_cfg\""), Effect::Stays, true},
        {"nested 200000 deep", deep, Effect::Stays, true},
    };
    for (const auto& c : cases) {
        // Both starts are needed to tell Stays from a fixed result: "the number 0" must give true
        // from landscape and false from portrait, while "portrait" gives false from both.
        for (bool startLandscape : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (startLandscape ? ", from landscape" : ", from portrait"));
            TempFolder folder;
            if (c.file)
                folder.write("config.json", *c.file);
            SimpleConfigParser parser;
            if (!startLandscape) {
                // A new parser is landscape, so the portrait start is reached by reading a file.
                // Its name is not "config.json", which keeps the "no file" case without one, and
                // it is read before the capture begins.
                parser.readConfig(folder.write("portrait.json", R"({"init_cfg": {"isLandscape": false}})"));
                ASSERT_FALSE(parser.isLanscape());
            }
            // Declared after the folder and so destroyed before it: the search paths are back to
            // the saved ones by the time the folder object goes.
            ScopedSearchPath searchPath(folder.path());
            testing::internal::CaptureStdout();
            // An empty path makes the parser look for "config.json" through the search paths, here
            // the case's folder alone.
            parser.readConfig("");
            const std::string out = testing::internal::GetCapturedStdout();

            const bool expected = c.effect == Effect::Stays ? startLandscape : c.effect == Effect::Landscape;
            EXPECT_EQ(expected, parser.isLanscape());
            // The text stops before the reason, so the test depends on the full path in the
            // message but not on the wording of the parse error.
            const std::string failure = "read json file " + folder.path() + "/config.json failed because of ";
            EXPECT_EQ(c.logsFailure, out.find(failure) != std::string::npos) << out.substr(0, 200);
        }
    }
}

TEST(SimpleConfigParser, AFreshParserIsLandscapeAndAGivenPathIsReadAsItIs)
{
    SimpleConfigParser parser;
    EXPECT_TRUE(parser.isLanscape());
    TempFolder folder;
    parser.readConfig(folder.write("settings/other.json", R"({"init_cfg": {"isLandscape": false}})"));
    EXPECT_FALSE(parser.isLanscape());
    // A folder reads as no text: the flag stays.
    parser.readConfig(folder.path() + "/settings");
    EXPECT_FALSE(parser.isLanscape());
}

TEST(RootViewController, WithoutAFlagOfItsOwnTheAnswersFollowTheConfiguration)
{
    TempFolder folder;
    SimpleConfigParser* config = SimpleConfigParser::getInstance();
    const bool before = config->isLanscape();
    // Made once, before the configuration changes, and given no flag: the answers in the loop must
    // come from the shared parser at the time of each call, not from a copy taken at construction.
    RootViewController controller;
    for (bool landscape : {false, true}) {
        config->readConfig(folder.write(landscape ? "l.json" : "p.json",
                                        std::string(R"({"init_cfg": {"isLandscape": )") + (landscape ? "true" : "false") + "}}"));
        EXPECT_EQ(landscape, controller.isLandscape());
        EXPECT_EQ(landscape, controller.shouldAutorotateToInterfaceOrientation(RootViewController::LANDSCAPE_LEFT));
        EXPECT_EQ(!landscape, controller.shouldAutorotateToInterfaceOrientation(RootViewController::PORTRAIT));
        EXPECT_EQ(landscape ? 24u : 6u, controller.supportedInterfaceOrientations());
        EXPECT_EQ(landscape, controller.shouldAutorotate());
    }
    // A flag set on the controller wins.
    config->readConfig(folder.write("p2.json", R"({"init_cfg": {"isLandscape": false}})"));
    // The configuration has just been set to portrait, so a yes to a landscape orientation can
    // only come from the controller's own flag.
    controller.setLandscape(true);
    EXPECT_TRUE(controller.shouldAutorotateToInterfaceOrientation(RootViewController::LANDSCAPE_RIGHT));
    // The parser is shared by the whole process; reading a file with the earlier value puts its
    // flag back for the tests that follow.
    config->readConfig(folder.write("restore.json", std::string(R"({"init_cfg": {"isLandscape": )") + (before ? "true" : "false") + "}}"));
}

} // namespace test
} // namespace kite
