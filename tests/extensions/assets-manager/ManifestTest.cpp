/*
 * Checks how a manifest is read from JSON, compared, saved and refused. The fixture writes small
 * documents into a temporary directory, and Manifest objects parse them from there, so the
 * expected roots and storage paths start with that directory. The tests follow the data from
 * document to fields, then to search paths, to differences between two manifests, and through
 * download states back to disk and into a list of units to resume. The last test feeds documents
 * that must be rejected as a whole.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kite/extensions/assets-manager/Manifest.h"
#include "kite/platform/FileUtils.h"

using kite::extension::Downloader;
using kite::extension::Manifest;

namespace {

// Next to ordinary values this holds a repeated group, a group that is not a string, assets that
// are not objects, members of the wrong type and a state out of range. The expected table in the
// first test mirrors it asset by asset.
const char kFull[] = R"({
    "packageUrl": "http://example.com/pkg",
    "remoteManifestUrl": "https://example.com/project.manifest",
    "remoteVersionUrl": "https://example.com/version.manifest",
    "version": "1.10",
    "engineVersion": "kite 3",
    "groupVersions": {"1": "1.1", "2": 7, "1": "ignored"},
    "assets": {
        "a.png": {"md5": "aa", "path": "img/a.png", "compressed": false},
        "pack": {"md5": "bb", "compressed": true, "downloadState": 1},
        "str": "not an object",
        "arr": [1, 2],
        "typed": {"md5": 5, "path": 6, "compressed": "yes", "downloadState": "2"},
        "odd": {"md5": "cc", "downloadState": 9},
        "done": {"md5": "dd", "downloadState": 2}
    },
    "searchPaths": ["first", 3, "second/"],
    "extra": {"kept": true}
})";

// Returns the bytes unchanged thanks to binary mode. A file that cannot be opened gives an empty
// string.
std::string manifestReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives a test its own directory and puts the search paths back afterwards, because FileUtils is
// one shared instance and a changed list would leak into later tests.
class ManifestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/kite-manifest-XXXXXX";
        _dir = std::string(mkdtemp(pattern)) + "/";
        _savedPaths = kite::FileUtils::getInstance()->getSearchPaths();
    }
    void TearDown() override
    {
        // Drops the reference that load() took with new. Manifests built on the stack are not in
        // this list.
        for (Manifest* manifest : _manifests)
            manifest->release();
        kite::FileUtils::getInstance()->setSearchPaths(_savedPaths);
        system(("rm -rf " + _dir).c_str());
    }
    std::string write(const std::string& name, const std::string& text)
    {
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and closed before the caller gets the path. An existing file of that name is replaced.
        std::ofstream(_dir + name, std::ios::binary) << text;
        return _dir + name;
    }
    Manifest* load(const std::string& text)
    {
        // The file name is the same for each call, so a later load overwrites the earlier text on
        // disk, while the earlier Manifest object stays alive until TearDown.
        auto* manifest = new Manifest(write("m.manifest", text));
        _manifests.push_back(manifest);
        return manifest;
    }

    std::string _dir;
    std::vector<std::string> _savedPaths;
    std::vector<Manifest*> _manifests;
};

} // namespace

TEST_F(ManifestTest, ReadsEveryPartWithItsDefaults)
{
    Manifest* m = load(kFull);
    ASSERT_TRUE(m->isLoaded());
    EXPECT_TRUE(m->isVersionLoaded());
    // The document has no slash at the end; reading adds one so that asset paths can be appended
    // directly.
    EXPECT_EQ(m->getPackageUrl(), "http://example.com/pkg/");
    EXPECT_EQ(m->getManifestFileUrl(), "https://example.com/project.manifest");
    EXPECT_EQ(m->getVersionFileUrl(), "https://example.com/version.manifest");
    EXPECT_EQ(m->getVersion(), "1.10");
    EXPECT_EQ(m->getManifestRoot(), _dir);
    // The group list keeps document order and the repeated key, while the map below holds a single
    // value for "1".
    EXPECT_EQ(m->getGroups(), (std::vector<std::string> {"1", "2", "1"}));
    EXPECT_EQ(m->getGroupVersions().at("1"), "1.1"); // the first occurrence wins
    EXPECT_EQ(m->getGroupVersions().at("2"), "0"); // not a string

    struct Case
    {
        const char* key;
        const char* md5;
        const char* path;
        bool compressed;
        Manifest::DownloadState state;
    };
    // Without a usable path the key serves as the path. In "typed" the values 5, 6, "yes" and "2"
    // all have the wrong type, so the defaults apply as if the members were absent.
    const Case cases[] = {
        {"a.png", "aa", "img/a.png", false, Manifest::DownloadState::NOT_STARTED},
        {"pack", "bb", "pack", true, Manifest::DownloadState::DOWNLOADING},
        {"str", "", "str", false, Manifest::DownloadState::NOT_STARTED},
        {"arr", "", "arr", false, Manifest::DownloadState::NOT_STARTED},
        {"typed", "", "typed", false, Manifest::DownloadState::NOT_STARTED},
        {"odd", "cc", "odd", false, Manifest::DownloadState::NOT_STARTED}, // out of range
        {"done", "dd", "done", false, Manifest::DownloadState::SUCCEEDED},
    };
    // Seven entries are expected: the two that are not objects still count as assets.
    ASSERT_EQ(m->getAssets().size(), sizeof(cases) / sizeof(cases[0]));
    for (const Case& c : cases) {
        const Manifest::Asset& asset = m->getAssets().at(c.key);
        EXPECT_EQ(asset.md5, c.md5) << c.key;
        EXPECT_EQ(asset.path, c.path) << c.key;
        EXPECT_EQ(asset.compressed, c.compressed) << c.key;
        EXPECT_EQ(asset.downloadState, c.state) << c.key;
    }

    // The manifest's root comes first, then the entries in reverse order. The number 3 is skipped,
    // and "first" gains a slash.
    EXPECT_EQ(m->getSearchPaths(), (std::vector<std::string> {_dir, _dir + "second/", _dir + "first/"}));
    // Starting from one known path shows that the manifest's paths go in front of it. Prepending
    // turns the order round once more, so "first/" ends up with the highest priority.
    kite::FileUtils::getInstance()->setSearchPaths({"/earlier/"});
    m->prependSearchPaths();
    std::vector<std::string> paths = kite::FileUtils::getInstance()->getSearchPaths();
    // Cuts off what follows the four expected paths. A shorter list would be padded with empty
    // strings and fail the comparison.
    paths.resize(4); // the default root follows
    EXPECT_EQ(paths, (std::vector<std::string> {_dir + "first/", _dir + "second/", _dir, "/earlier/"}));
}

TEST_F(ManifestTest, PackageUrlAndRootRules)
{
    Manifest* m = load(R"({"packageUrl": "http://a/b/"})");
    EXPECT_EQ(m->getPackageUrl(), "http://a/b/");
    // Absent: the earlier value stays; empty: stays empty.
    m->parse(write("n.manifest", R"({"version": "2"})"));
    EXPECT_EQ(m->getPackageUrl(), "http://a/b/");
    m->parse(write("e.manifest", R"({"packageUrl": ""})"));
    EXPECT_EQ(m->getPackageUrl(), "");

    // A backslash is a separator too; a path without one keeps the root.
    const std::string windows = _dir + "win\\m.manifest";
    // The backslash is part of the file name on this platform, so no directory "win" has to exist.
    // The root is cut after the last separator of either kind.
    std::ofstream(windows) << "{}";
    m->parse(windows);
    EXPECT_EQ(m->getManifestRoot(), _dir + "win\\");

    // A missing file reads the earlier document again.
    m->parse(_dir + "missing.manifest");
    EXPECT_TRUE(m->isLoaded());
    // The root follows the path that was passed in, even though no file was there to read.
    EXPECT_EQ(m->getManifestRoot(), _dir);
}

TEST_F(ManifestTest, VersionsAndDifferences)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool equal;
    };
    // Equality needs the same version, the same groups and the same group order: x, y against y, x
    // differs although the values agree.
    const Case cases[] = {
        {R"({"version": "1", "groupVersions": {"x": "1", "y": "2"}})",
         R"({"version": "1", "groupVersions": {"x": "1", "y": "2"}})", true},
        {R"({"version": "1"})", R"({"version": "2"})", false},
        {R"({"version": "1", "groupVersions": {"x": "1", "y": "2"}})",
         R"({"version": "1", "groupVersions": {"y": "2", "x": "1"}})", false},
        {R"({"version": "1", "groupVersions": {"x": "1"}})", R"({"version": "1", "groupVersions": {"x": "2"}})", false},
        {R"({"version": "1", "groupVersions": {"x": "1"}})", R"({"version": "1"})", false},
    };
    for (const Case& c : cases) {
        Manifest a(write("a.manifest", c.a));
        Manifest b(write("b.manifest", c.b));
        EXPECT_EQ(a.versionEquals(&b), c.equal) << c.a << " / " << c.b;
    }

    // The md5 decides whether an asset changed. "zipped" differs in its compressed flag alone and
    // therefore gives no entry, which leaves gone, new and changed.
    Manifest local(write("l.manifest", R"({"assets": {"same": {"md5": "1"}, "gone": {"md5": "2"},
        "zipped": {"md5": "3"}, "changed": {"md5": "4"}}})"));
    Manifest remote(write("r.manifest", R"({"assets": {"same": {"md5": "1"}, "new": {"md5": "5"},
        "zipped": {"md5": "3", "compressed": true}, "changed": {"md5": "6", "path": "c2"}}})"));
    EXPECT_TRUE(local.genDiff(&local).empty());
    const auto diff = local.genDiff(&remote);
    ASSERT_EQ(diff.size(), 3u);
    EXPECT_EQ(diff.at("gone").type, Manifest::DiffType::DELETED);
    // A deleted asset exists on the local side alone, so the entry carries the local data.
    EXPECT_EQ(diff.at("gone").asset.md5, "2");
    EXPECT_EQ(diff.at("new").type, Manifest::DiffType::ADDED);
    EXPECT_EQ(diff.at("changed").type, Manifest::DiffType::MODIFIED);
    EXPECT_EQ(diff.at("changed").asset.path, "c2"); // the other manifest's asset
}

TEST_F(ManifestTest, DownloadStatesAreSavedAndResumed)
{
    Manifest* m = load(kFull);
    m->setAssetDownloadState("a.png", Manifest::DownloadState::SUCCEEDED); // member added
    m->setAssetDownloadState("pack", Manifest::DownloadState::SUCCEEDED); // member set
    m->setAssetDownloadState("typed", Manifest::DownloadState::DOWNLOADING); // member of another type replaced
    m->setAssetDownloadState("str", Manifest::DownloadState::SUCCEEDED); // not an object: document untouched
    m->setAssetDownloadState("nokey", Manifest::DownloadState::SUCCEEDED);
    ASSERT_TRUE(m->saveToFile(_dir + "saved.manifest"));

    const std::string text = manifestReadFile(_dir + "saved.manifest");
    // The saved text is indented by four spaces and has the URL without the added slash, because
    // the document is written and not the parsed field.
    EXPECT_NE(text.find("\n    \"packageUrl\": \"http://example.com/pkg\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"extra\""), std::string::npos); // unknown members are written back
    EXPECT_EQ(text.back(), '\n');
    // Setting a state for an unknown key must not create an asset.
    EXPECT_EQ(text.find("nokey"), std::string::npos);
    EXPECT_NE(text.find("\"str\": \"not an object\""), std::string::npos);

    // Reading the saved file again proves that the states were stored in a form the parser
    // accepts, including "typed", whose string "2" was replaced.
    Manifest saved(_dir + "saved.manifest");
    ASSERT_TRUE(saved.isLoaded());
    EXPECT_EQ(saved.getAssets().at("a.png").downloadState, Manifest::DownloadState::SUCCEEDED);
    EXPECT_EQ(saved.getAssets().at("pack").downloadState, Manifest::DownloadState::SUCCEEDED);
    EXPECT_EQ(saved.getAssets().at("typed").downloadState, Manifest::DownloadState::DOWNLOADING);

    Downloader::DownloadUnits units;
    // A unit already present under an asset's key must survive the call below unchanged.
    Downloader::DownloadUnit kept;
    kept.srcUrl = "kept";
    units["odd"] = kept;
    // Of the seven assets, a.png, pack and done have SUCCEEDED, which leaves four units.
    saved.genResumeAssetsList(&units);
    // Every asset not SUCCEEDED: typed, str, arr, odd (kept as it was).
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(units.at("odd").srcUrl, "kept");
    const Downloader::DownloadUnit& typed = units.at("typed");
    // The URL is package URL plus path and the storage path is manifest root plus path. The resume
    // flag is set here because the state is DOWNLOADING; "str" has not started and gets false.
    EXPECT_EQ(typed.srcUrl, "http://example.com/pkg/typed");
    EXPECT_EQ(typed.storagePath, _dir + "typed");
    EXPECT_EQ(typed.customId, "typed");
    EXPECT_TRUE(typed.resumeDownload);
    EXPECT_FALSE(units.at("str").resumeDownload);
    EXPECT_EQ(units.count("done"), 0u);
}

TEST_F(ManifestTest, UnsafeManifestsAreRefusedWhole)
{
    std::string manyAssets = R"({"assets": {)";
    // The loop runs to the limit inclusive, so it produces one entry more than allowed:
    // "0":0,"1":0 and so on.
    for (size_t i = 0; i <= Manifest::kMaxAssets; ++i)
        manyAssets += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
    manyAssets += "}}";
    std::string manyPaths = R"({"searchPaths": [)";
    for (size_t i = 0; i <= Manifest::kMaxEntries; ++i)
        manyPaths += i ? ",\"p\"" : "\"p\"";
    manyPaths += "]}";
    // A reader that recursed without a limit would need 100000 nested calls for this text.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Deep nesting under a member the reader ignores: it would still be written back.
    const std::string deepMember = "{\"extra\": " + std::string(Manifest::kMaxDepth, '[') + std::string(Manifest::kMaxDepth, ']') + "}";

    // The rows cover paths that climb out of the root, absolute and drive paths, an escaped null
    // character followed by a climb, a key used as path, empty keys, other URL schemes, exceeded
    // limits, a root that is not an object, and text cut short or continued after the end.
    const std::vector<std::string> cases = {
        R"({"assets": {"x": {"path": "../outside"}}})",
        R"({"assets": {"x": {"path": "a/../../outside"}}})",
        R"({"assets": {"x": {"path": "a\\..\\..\\outside"}}})",
        R"({"assets": {"x": {"path": "/etc/passwd"}}})",
        R"({"assets": {"x": {"path": "\\server\\share"}}})",
        R"({"assets": {"x": {"path": "C:evil"}}})",
        R"({"assets": {"x": {"path": "ok\u0000/../../x"}}})",
        R"({"assets": {"..": {"md5": "no path: the key is the path"}}})",
        R"({"assets": {"": {}}})",
        R"({"searchPaths": ["../../"]})",
        R"({"searchPaths": ["/abs"]})",
        R"({"packageUrl": "file:///etc/"})",
        R"({"remoteManifestUrl": "ftp://example.com/m"})",
        R"({"remoteVersionUrl": "javascript:void"})",
        manyAssets,
        manyPaths,
        deep,
        deepMember,
        "[1, 2]",
        "\"text\"",
        R"({"version": "1", )",
        "{\"version\": \"1\"} trailing",
    };
    for (const std::string& text : cases) {
        Manifest* m = load(text);
        // Some cases are huge, so a failure prints just the first 80 characters.
        EXPECT_FALSE(m->isLoaded()) << text.substr(0, 80);
        EXPECT_TRUE(m->getAssets().empty());
        // The root itself may remain in the list, but no entry from the refused document.
        EXPECT_TRUE(m->getSearchPaths().size() <= 1);
    }

    // Safe look-alikes are fine.
    Manifest* fine = load(R"({"assets": {"x": {"path": "a..b/..c/d.."}}, "searchPaths": ["", "."],
        "packageUrl": "HTTPS://example.com"})");
    // Dots within a longer name do not form a ".." segment, "" and "." stay at the root, and the
    // URL scheme is matched regardless of case.
    EXPECT_TRUE(fine->isLoaded());
}
