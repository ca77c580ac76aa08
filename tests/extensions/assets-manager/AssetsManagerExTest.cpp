// The manifest-driven assets manager against a loopback file server: a whole
// update with its events in order, deletions, an archive unpacked, the search
// paths; a batch of 45 files; failed files retried; an interrupted update
// resumed with a range request; the manifest step's failures; hostile archives.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kite/director/Director.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/Scheduler.h"
#include "kite/extensions/assets-manager/AssetsManagerEx.h"
#include "kite/extensions/assets-manager/EventListenerAssetsManagerEx.h"
#include "kite/extensions/assets-manager/PackageInstaller.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/RangeServerStats.h"
#include "tests/support/TestFiles.h"
#include "kite/platform/FileUtils.h"

using kite::extension::AssetsManagerEx;
using kite::extension::EventAssetsManagerEx;
using kite::extension::EventListenerAssetsManagerEx;
using kite::extension::PackageInstaller;
using kite::test::ServedFolder;
using AssetsManagerExCode = EventAssetsManagerEx::EventCode;
using State = AssetsManagerEx::State;

using kite::test::md5Hex;
using kite::test::readFile;
namespace {

// Makes the parent folders first, because an ofstream does not create them. The path needs a slash
// in it: without one the whole name would be made a folder. Writing to an existing path replaces
// its bytes, which is how a test mends or changes a served file.
void assetsManagerExWriteFile(const std::string& path, const std::string& bytes)
{
    PackageInstaller::makeFolders(path.substr(0, path.find_last_of('/')));
    std::ofstream(path, std::ios::binary) << bytes;
}

// Uses lstat, so a symbolic link counts as present even if its target is gone.
bool assetsManagerExExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Repeatable bytes, so a test can compute the expected content again instead of keeping it. They
// depend only on the size, the length of the name and its last character: for "good" the first
// byte is (0 + 4 * 5 + 100) % 251 = 120, the next 133. The pattern repeats every 251 bytes, so
// pieces joined at a wrong offset differ unless the shift is a multiple of 251. The name may not
// be empty, because of back().
std::string contentFor(const std::string& name, size_t size = 30000)
{
    std::string bytes;
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>((i * 13 + name.size() * 5 + static_cast<unsigned char>(name.back())) % 251);
    return bytes;
}

// A copy of one event's values, taken in the listener so that tests can look at them after the
// callback has returned.
struct Heard
{
    AssetsManagerExCode code;
    std::string assetId;
    std::string message;
    float percent;
    float percentByFile;
};

// One file server serves the whole suite, while each test gets its own temporary root with the
// game's manifest in app/ and the update in storage/. Tests put their served files in differently
// named folders, so they do not overwrite each other's. A listener records the events in _heard,
// and runUntil() turns the scheduler by hand until the awaited one is there.
class AssetsManagerExTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Started once for the suite. The tests read good.zip, slip.zip and other archives from
        // this folder without writing them first.
        s_files = new ServedFolder("range_server.py", "amex-served", ServedFolder::kPackages);
    }
    static void TearDownTestSuite()
    {
        delete s_files;
        s_files = nullptr;
    }

    void SetUp() override
    {
        char pattern[] = "/tmp/kite-amex-XXXXXX";
        // mkdtemp writes the chosen name into its argument, so the pattern has to be a writable
        // array and not a pointer to a literal.
        _root = std::string(mkdtemp(pattern)) + "/";
        _storage = _root + "storage/";
        // The search paths and the dispatcher belong to the whole process and a finished update
        // changes the paths, so their earlier state is kept here for TearDown().
        _searchPaths = kite::FileUtils::getInstance()->getSearchPaths();
        _dispatcher = kite::Director::getInstance()->getEventDispatcher();
        _dispatcherWasEnabled = _dispatcher->isEnabled();
        _dispatcher->setEnabled(true);
    }
    void TearDown() override
    {
        // The manager goes first, while its listener can still be taken off the dispatcher and
        // before its storage folder is deleted.
        dropManager();
        kite::FileUtils::getInstance()->setSearchPaths(_searchPaths);
        _dispatcher->setEnabled(_dispatcherWasEnabled);
        PackageInstaller::removeTree(_root);
    }

    static std::string url(const std::string& path) { return s_files->url("/files/" + path); }

    // A manifest text: version, remote URLs (empty ones left out), assets
    // (key -> path, md5, compressed) and search paths.
    struct AssetSpec
    {
        std::string key;
        std::string md5;
        // The default lets the tests write an entry as just {key, md5}.
        bool compressed = false;
    };
    // Builds the JSON by joining text without any escaping, so the values must need none.
    // searchPaths is raw JSON and is pasted in as it stands, for example ["src", "res/"] with its
    // brackets and quotes. An empty remote path leaves its key out altogether, which is how a test
    // gets a manifest that names no place to ask.
    static std::string manifest(const std::string& version, const std::vector<AssetSpec>& assets,
                                const std::string& remoteManifest = "", const std::string& remoteVersion = "",
                                const std::string& searchPaths = "[]", const std::string& folder = "v/")
    {
        std::string text = "{\n\"packageUrl\": \"" + url(folder) + "\",\n";
        if (!remoteManifest.empty())
            text += "\"remoteManifestUrl\": \"" + url(remoteManifest) + "\",\n";
        if (!remoteVersion.empty())
            text += "\"remoteVersionUrl\": \"" + url(remoteVersion) + "\",\n";
        text += "\"version\": \"" + version + "\",\n\"assets\": {";
        for (size_t i = 0; i < assets.size(); ++i) {
            // The separator goes before each entry: a bare line break for the first and a comma
            // for the later ones, so no comma trails the last entry, which JSON forbids.
            text += (i ? ",\n" : "\n") + std::string("\"") + assets[i].key + "\": {\"md5\": \"" + assets[i].md5 + "\"";
            if (assets[i].compressed)
                text += ", \"compressed\": true";
            text += "}";
        }
        return text + "},\n\"searchPaths\": " + searchPaths + "\n}\n";
    }

    // Serves a file below the served folder and returns its asset entry.
    static AssetSpec serve(const std::string& folder, const std::string& key, const std::string& bytes)
    {
        // The md5 returned is that of the bytes just written, so entry and server agree. A test
        // that wants them to disagree builds the entry by hand.
        assetsManagerExWriteFile(s_files->folder() + folder + key, bytes);
        return {key, md5Hex(bytes)};
    }

    void makeManager(const std::string& localManifest)
    {
        // Written before the manager is made, because tests ask for its local manifest right after
        // construction.
        assetsManagerExWriteFile(_root + "app/project.manifest", localManifest);
        makeManagerOnly();
    }
    // Makes a manager on the files as they are, which plays a restart of the game: whatever the
    // previous manager left in the storage is what the new one finds. The events heard so far are
    // cleared as well.
    void makeManagerOnly()
    {
        dropManager();
        _manager = new AssetsManagerEx(_root + "app/project.manifest", _storage);
        _listener = EventListenerAssetsManagerEx::create(_manager, [this](EventAssetsManagerEx* event) {
            _heard.push_back({event->getEventCode(), event->getAssetId(), event->getMessage(), event->getPercent(),
                              event->getPercentByFile()});
            if (_onEvent)
                _onEvent(event);
        });
        _dispatcher->addEventListenerWithFixedPriority(_listener, 1);
    }
    // The listener is taken off before the manager it was made for is released. Nulling both
    // pointers makes a second call harmless, as when TearDown() follows makeManagerOnly().
    // Clearing _heard leaves any pointer obtained from find() dangling.
    void dropManager()
    {
        if (_listener)
            _dispatcher->removeEventListener(_listener);
        _listener = nullptr;
        if (_manager)
            _manager->release();
        _manager = nullptr;
        _heard.clear();
    }

    // Frames until an event of one of the codes arrives (the deadline only
    // bounds a failing run); then a few more frames, for anything that follows.
    bool runUntil(std::vector<AssetsManagerExCode> codes)
    {
        kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Looks through everything in _heard, including events from before the call. A test that
        // waits a second time for the same code with the same manager must clear _heard first, or
        // the wait ends at once.
        auto done = [&] {
            for (const Heard& heard : _heard)
                for (AssetsManagerExCode code : codes)
                    if (heard.code == code)
                        return true;
            return false;
        };
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            // Nothing else runs frames in these tests, so the manager's scheduled work moves on
            // only through these calls. The short sleep leaves the server and the transfers time
            // to work.
            scheduler->update(1.0f / 60);
            usleep(2000);
        }
        // Tests compare the whole list of codes, so a stray event just after the final one has to
        // get its chance to show up.
        for (int i = 0; i < 5; ++i)
            scheduler->update(1.0f / 60);
        // Asked again rather than remembered, so a code that came during the extra frames still
        // counts.
        return done();
    }

    // The codes heard, without byte progress.
    std::vector<AssetsManagerExCode> codes(bool withProgress = false) const
    {
        // How many progress events arrive depends on how the transfers are cut up, so they are
        // left out to make exact comparison possible.
        std::vector<AssetsManagerExCode> list;
        for (const Heard& heard : _heard)
            if (withProgress || heard.code != AssetsManagerExCode::UPDATE_PROGRESS)
                list.push_back(heard.code);
        return list;
    }
    // Returns the first match; an empty assetId matches any asset. The pointer goes into _heard,
    // so it holds only until the next event is recorded or the list is cleared.
    const Heard* find(AssetsManagerExCode code, const std::string& assetId = "") const
    {
        for (const Heard& heard : _heard)
            if (heard.code == code && (assetId.empty() || heard.assetId == assetId))
                return &heard;
        return nullptr;
    }

    // The request count runs on across tests, so tests compare a value from before with one from
    // after. Asking for it is not itself counted, as the difference of exactly one after
    // checkUpdate() below relies on.
    static rapidjson::Document stats() { return kite::test::rangeServerStats(*s_files); }
    // Tests use the size of the list as the number of requests for the file, and its last entry as
    // the range most recently asked for.
    static std::vector<std::string> rangesOf(const std::string& name)
    {
        return kite::test::rangeServerRangesOf(*s_files, name);
    }

    static ServedFolder* s_files;
    std::string _root;
    std::string _storage;
    std::vector<std::string> _searchPaths;
    kite::EventDispatcher* _dispatcher = nullptr;
    bool _dispatcherWasEnabled = false;
    // Owned by the fixture: the reference from new is given back in dropManager().
    AssetsManagerEx* _manager = nullptr;
    EventListenerAssetsManagerEx* _listener = nullptr;
    std::vector<Heard> _heard;
    std::function<void(EventAssetsManagerEx*)> _onEvent;
};

ServedFolder* AssetsManagerExTest::s_files = nullptr;

} // namespace

TEST_F(AssetsManagerExTest, UpdateFetchesChangesDeletesUnpacksAndPrependsTheSearchPaths)
{
    const std::string folder = "full/";
    // The four remote assets each take a different path: this one has the same md5 in both
    // manifests, the next a different one, and the last two are unknown to the local manifest.
    const AssetSpec same = serve(folder, "same.txt", contentFor("same"));
    const AssetSpec changed = serve(folder, "img/changed.png", contentFor("changed-new"));
    const AssetSpec added = serve(folder, "img/added.png", contentFor("added"));
    // The real bytes of the archive are served again, so its md5 check passes and the unpack step
    // is reached.
    std::string archive = readFile(s_files->folder() + "good.zip");
    AssetSpec packed = serve(folder, "pack/good.zip", archive);
    packed.compressed = true;
    const std::vector<AssetSpec> remoteAssets = {same, changed, added, packed};
    // The remote manifest names its own addresses, because it becomes the local one after the
    // update and the later check needs them to ask the server again.
    assetsManagerExWriteFile(s_files->folder() + folder + "project.manifest",
                             manifest("1.1", remoteAssets, folder + "project.manifest", folder + "version.manifest",
                                      "[\"src\", \"res/\"]", folder));
    assetsManagerExWriteFile(s_files->folder() + folder + "version.manifest", "{\"version\": \"1.1\"}");

    // Against the remote list this gives three downloads (changed, added, packed) and one deletion
    // (gone.txt). same.txt is deliberately not put into the storage, so its absence at the end
    // shows that it was not fetched.
    const std::vector<AssetSpec> localAssets = {same, {"img/changed.png", md5Hex("old")}, {"gone.txt", md5Hex("g")}};
    assetsManagerExWriteFile(_storage + "gone.txt", "g");
    makeManager(manifest("1.0", localAssets, folder + "project.manifest", folder + "version.manifest", "[]", folder));
    EXPECT_EQ(_manager->getState(), State::UNCHECKED);

    _manager->update();
    // Waiting for the failure code too lets a broken run end at once instead of at the deadline.
    ASSERT_TRUE(runUntil({AssetsManagerExCode::UPDATE_FINISHED, AssetsManagerExCode::UPDATE_FAILED}));

    // A new version found by the version file and again by the manifest,
    // then the three files one by one, then the end.
    EXPECT_EQ(codes(), (std::vector<AssetsManagerExCode> {AssetsManagerExCode::NEW_VERSION_FOUND, AssetsManagerExCode::NEW_VERSION_FOUND, AssetsManagerExCode::ASSET_UPDATED, AssetsManagerExCode::ASSET_UPDATED, AssetsManagerExCode::ASSET_UPDATED, AssetsManagerExCode::UPDATE_FINISHED}));
    // Finds the last progress event that carries a message, which is the one announcing the batch;
    // the checks on its text depend on byte progress having an empty message.
    const Heard* start = nullptr;
    for (const Heard& heard : _heard)
        if (heard.code == AssetsManagerExCode::UPDATE_PROGRESS && !heard.message.empty())
            start = &heard;
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->message, "Start to update 3 files from remote package.");
    EXPECT_EQ(_heard.back().percentByFile, 100.0f);
    EXPECT_EQ(_manager->getState(), State::UP_TO_DATE);

    EXPECT_EQ(readFile(_storage + "img/changed.png"), contentFor("changed-new"));
    EXPECT_EQ(readFile(_storage + "img/added.png"), contentFor("added"));
    EXPECT_FALSE(assetsManagerExExists(_storage + "same.txt")); // unchanged: not fetched
    EXPECT_FALSE(assetsManagerExExists(_storage + "gone.txt"));
    // The archive was unpacked beside itself and removed.
    EXPECT_EQ(readFile(_storage + "pack/src/start.lua").substr(0, 24), "contents of src/start.lu");
    EXPECT_FALSE(assetsManagerExExists(_storage + "pack/good.zip"));
    EXPECT_FALSE(assetsManagerExExists(_storage + "project.manifest.temp"));
    // The downloaded manifest has taken the place of the local one, and there is no remote one any
    // more.
    ASSERT_NE(_manager->getLocalManifest(), nullptr);
    EXPECT_EQ(_manager->getLocalManifest()->getVersion(), "1.1");
    EXPECT_EQ(_manager->getRemoteManifest(), nullptr);

    // root + first entry, root + last entry, root, then what was there.
    const std::vector<std::string>& paths = kite::FileUtils::getInstance()->getSearchPaths();
    // Stops the test before the indexing below could run past the end. The entries show that "src"
    // gains a slash while "res/" does not get a second one.
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(paths[0], _storage + "src/");
    EXPECT_EQ(paths[1], _storage + "res/");
    EXPECT_EQ(paths[2], _storage);

    // A new manager takes the saved manifest as its local one: up to date.
    makeManagerOnly();
    EXPECT_EQ(_manager->getLocalManifest()->getVersion(), "1.1");
    const int before = stats()["requests"].GetInt();
    _manager->checkUpdate();
    ASSERT_TRUE(runUntil({AssetsManagerExCode::ALREADY_UP_TO_DATE, AssetsManagerExCode::NEW_VERSION_FOUND}));
    EXPECT_EQ(codes(), std::vector<AssetsManagerExCode> {AssetsManagerExCode::ALREADY_UP_TO_DATE});
    const int afterCheck = stats()["requests"].GetInt();
    EXPECT_EQ(afterCheck - before, 1); // the version file
    // This check is answered within the call, with no frames run, and the request count stays
    // where it was: the result of the first check is reused.
    _manager->checkUpdate();
    EXPECT_EQ(codes(), (std::vector<AssetsManagerExCode> {AssetsManagerExCode::ALREADY_UP_TO_DATE, AssetsManagerExCode::ALREADY_UP_TO_DATE}));
    EXPECT_EQ(stats()["requests"].GetInt(), afterCheck);
}

// The local manifest has no assets, so all 45 files count as new. With more than twice 20 files
// waiting, a manager that ignored its limit would have the chance to exceed it.
TEST_F(AssetsManagerExTest, BatchOf45RunsInGroupsOfAtMost20)
{
    const std::string folder = "many/";
    std::vector<AssetSpec> assets;
    for (int i = 0; i < 45; ++i)
        assets.push_back(serve(folder, "f" + std::to_string(i) + ".bin", contentFor("many" + std::to_string(i), 8000)));
    assetsManagerExWriteFile(s_files->folder() + folder + "project.manifest", manifest("2", assets, "", "", "[]", folder));
    makeManager(manifest("1", {}, folder + "project.manifest", "", "[]", folder));

    const int before = stats()["requests"].GetInt();
    _manager->update();
    ASSERT_TRUE(runUntil({AssetsManagerExCode::UPDATE_FINISHED, AssetsManagerExCode::UPDATE_FAILED}));
    ASSERT_NE(find(AssetsManagerExCode::UPDATE_FINISHED), nullptr);
    int updated = 0;
    for (const Heard& heard : _heard)
        updated += heard.code == AssetsManagerExCode::ASSET_UPDATED;
    EXPECT_EQ(updated, 45);
    for (const AssetSpec& asset : assets)
        EXPECT_EQ(md5Hex(readFile(_storage + asset.key)), asset.md5) << asset.key;
    rapidjson::Document json = stats();
    // There is no version address, so the update goes straight to the manifest: 1 + 1 + 45 = 47.
    EXPECT_EQ(json["requests"].GetInt() - before, 47); // manifest, range probe, 45 files
    // The server's own peak of requests open at once, which shows the limit from the receiving
    // side.
    EXPECT_LE(json["maxActive"].GetInt(), 20);
    // The byte percent rose to 100 once every file had reported its size.
    float highest = 0;
    // Only progress of real assets counts. Events without an asset and those whose id starts with
    // '@', such as "@manifest", belong to other steps.
    for (const Heard& heard : _heard)
        if (heard.code == AssetsManagerExCode::UPDATE_PROGRESS && !heard.assetId.empty() && heard.assetId[0] != '@')
            highest = std::max(highest, heard.percent);
    // A little below 100 to allow for float rounding.
    EXPECT_GE(highest, 99.0f);
}

// One update is taken through three stages: a first run in which one file of three succeeds, a
// restart that resumes it and still fails on one file, and a retry that completes it. The local
// version becomes "3" only after the last stage.
TEST_F(AssetsManagerExTest, FailedFilesAreRetriedAndAnInterruptedUpdateResumes)
{
    const std::string folder = "retry/";
    const AssetSpec good = serve(folder, "good.bin", contentFor("good"));
    const std::string missingBytes = contentFor("missing");
    // Listed in the manifest but not served yet, so its download fails.
    const AssetSpec missing = {"missing.bin", md5Hex(missingBytes)};
    const std::string wrongBytes = contentFor("wrong");
    const AssetSpec wrong = serve(folder, "wrong.bin", wrongBytes + "tampered");
    // The md5 of the bytes without the "tampered" ending the server sends, so the file arrives but
    // does not match.
    const AssetSpec wrongEntry = {"wrong.bin", md5Hex(wrongBytes)};
    assetsManagerExWriteFile(s_files->folder() + folder + "project.manifest", manifest("3", {good, missing, wrongEntry}, "", "", "[]", folder));
    makeManager(manifest("1", {}, folder + "project.manifest", "", "[]", folder));

    _manager->update();
    ASSERT_TRUE(runUntil({AssetsManagerExCode::UPDATE_FINISHED, AssetsManagerExCode::UPDATE_FAILED}));
    EXPECT_EQ(codes().back(), AssetsManagerExCode::UPDATE_FAILED);
    EXPECT_EQ(_manager->getState(), State::FAILED_TO_UPDATE);
    const Heard* missed = find(AssetsManagerExCode::ERROR_UPDATING, "missing.bin");
    ASSERT_NE(missed, nullptr);
    EXPECT_EQ(missed->message, "Unable to download file");
    const Heard* mismatch = find(AssetsManagerExCode::ERROR_UPDATING, "wrong.bin");
    ASSERT_NE(mismatch, nullptr);
    // rfind with position 0 matches only at the start, so this tests a prefix; the rest of the
    // message is left open.
    EXPECT_EQ(mismatch->message.rfind("File md5 mismatch", 0), 0u) << mismatch->message;
    // Neither the file nor its partial download may stay after a mismatch, or a later try could
    // continue from bad bytes.
    EXPECT_FALSE(assetsManagerExExists(_storage + "wrong.bin"));
    EXPECT_FALSE(assetsManagerExExists(_storage + "wrong.bin.temp"));
    // The download states are saved for a later run.
    rapidjson::Document saved;
    saved.Parse(readFile(_storage + "project.manifest.temp").c_str());
    ASSERT_TRUE(saved.IsObject());
    // good.bin has arrived and is stored with 2; missing.bin must have some other value, or the
    // next run would skip it.
    EXPECT_EQ(saved["assets"]["good.bin"]["downloadState"].GetInt(), 2);
    EXPECT_NE(saved["assets"]["missing.bin"]["downloadState"].GetInt(), 2);

    // A restart: the new manager resumes from the saved states, fetching
    // only what is not done and continuing a partial file with a range.
    serve(folder, "missing.bin", missingBytes);
    // Plays a download cut off after 1000 of its 30000 bytes. Offsets count from zero, so the rest
    // begins at byte 1000 and the request must say "bytes=1000-".
    assetsManagerExWriteFile(_storage + "missing.bin.temp", missingBytes.substr(0, 1000));
    {
        rapidjson::Document edited;
        edited.Parse(readFile(_storage + "project.manifest.temp").c_str());
        rapidjson::Value& asset = edited["assets"]["missing.bin"];
        // Removed before it is added again, because AddMember does not replace an existing member
        // and the object would end up with the key twice.
        asset.RemoveMember("downloadState");
        asset.AddMember("downloadState", 1, edited.GetAllocator());
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        edited.Accept(writer);
        assetsManagerExWriteFile(_storage + "project.manifest.temp", buffer.GetString());
    }
    makeManagerOnly();
    // Counted before the update starts, so that any new request for the finished file would show
    // as a larger number.
    const size_t goodRequests = rangesOf(folder + "good.bin").size();
    _manager->update();
    ASSERT_TRUE(runUntil({AssetsManagerExCode::UPDATE_FINISHED, AssetsManagerExCode::UPDATE_FAILED}));
    const Heard* resumed = nullptr;
    for (const Heard& heard : _heard)
        if (heard.code == AssetsManagerExCode::UPDATE_PROGRESS && !heard.message.empty())
            resumed = &heard;
    ASSERT_NE(resumed, nullptr);
    // Of the three files only good.bin is done, which leaves two.
    EXPECT_EQ(resumed->message, "Resuming from previous unfinished update, 2 files remains to be finished.");
    EXPECT_EQ(rangesOf(folder + "good.bin").size(), goodRequests);
    const std::vector<std::string> ranges = rangesOf(folder + "missing.bin");

    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.back(), "bytes=1000-");
    // Comparing the whole content shows that the 1000 bytes on disk and the fetched rest were
    // joined at the right place.
    EXPECT_EQ(readFile(_storage + "missing.bin"), missingBytes);
    // wrong.bin is still wrong on the server.
    EXPECT_EQ(codes().back(), AssetsManagerExCode::UPDATE_FAILED);

    // Retried once the server is mended: only that file, then the end.
    serve(folder, "wrong.bin", wrongBytes);
    // The UPDATE_FAILED from the run before is still in the list and would end the next wait
    // immediately.
    _heard.clear();
    _manager->downloadFailedAssets();
    // The state changes inside the call, before any frame has run.
    EXPECT_EQ(_manager->getState(), State::UPDATING);
    ASSERT_TRUE(runUntil({AssetsManagerExCode::UPDATE_FINISHED, AssetsManagerExCode::UPDATE_FAILED}));
    EXPECT_EQ(codes(), (std::vector<AssetsManagerExCode> {AssetsManagerExCode::ASSET_UPDATED, AssetsManagerExCode::UPDATE_FINISHED}));
    EXPECT_EQ(readFile(_storage + "wrong.bin"), wrongBytes);
    EXPECT_EQ(_manager->getState(), State::UP_TO_DATE);
    EXPECT_EQ(_manager->getLocalManifest()->getVersion(), "3");

    // Nothing left to retry after a completed update.
    _heard.clear();
    // With nothing failed the call must not start a new round: the state stays and no event is
    // sent, not even a second UPDATE_FINISHED.
    _manager->downloadFailedAssets();
    EXPECT_EQ(_manager->getState(), State::UP_TO_DATE);
    EXPECT_TRUE(_heard.empty());
}

TEST_F(AssetsManagerExTest, ManifestStepFailures)
{
    // JSON that breaks off in the middle, so the parser itself fails. The next one is well-formed,
    // and only the path in it gives a reason to refuse it.
    assetsManagerExWriteFile(s_files->folder() + "broken/project.manifest", "{\"version\": \"2\", \"assets\": {");
    assetsManagerExWriteFile(s_files->folder() + "hostile/project.manifest",
                             "{\"version\": \"2\", \"assets\": {\"x\": {\"path\": \"../../escape.txt\"}}}");
    struct Case
    {
        const char* name;
        std::string remoteManifest;
        std::string remoteVersion;
        AssetsManagerExCode expected;
        // The asset id the error event must carry: "@manifest" when the download of the manifest
        // failed, empty when no download was tried or the text was refused after it.
        std::string assetId;
    };
    const Case cases[] = {
        {"no remote urls", "", "", AssetsManagerExCode::ERROR_DOWNLOAD_MANIFEST, ""},
        {"manifest missing on the server", "nowhere/project.manifest", "", AssetsManagerExCode::ERROR_DOWNLOAD_MANIFEST,
         "@manifest"},
        // A missing version file is skipped: the manifest step follows.
        {"version missing too", "nowhere/project.manifest", "nowhere/version.manifest",
         AssetsManagerExCode::ERROR_DOWNLOAD_MANIFEST, "@manifest"},
        {"manifest unparsable", "broken/project.manifest", "", AssetsManagerExCode::ERROR_PARSE_MANIFEST, ""},
        {"manifest with an escaping path", "hostile/project.manifest", "", AssetsManagerExCode::ERROR_PARSE_MANIFEST, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeManager(manifest("1", {}, c.remoteManifest, c.remoteVersion));
        _manager->update();
        // Waits for the expected code alone, so a different error shows up as a timeout here; the
        // next check then rules out further events.
        ASSERT_TRUE(runUntil({c.expected}));
        EXPECT_EQ(codes(), std::vector<AssetsManagerExCode> {c.expected});
        EXPECT_EQ(_heard.back().assetId, c.assetId);
        // Back at the start: a later update tries again.
        EXPECT_EQ(_manager->getState(), State::UNCHECKED);
    }
    EXPECT_FALSE(assetsManagerExExists(_root + "escape.txt"));

    // No local manifest at all.
    PackageInstaller::removeTree(_root + "app");
    // Uses makeManagerOnly() because makeManager() would write the manifest again. No case above
    // completed an update, so the storage has no saved manifest to use in its place. Both calls
    // report the error directly, without a frame.
    makeManagerOnly();
    _manager->update();
    _manager->checkUpdate();
    EXPECT_EQ(codes(), (std::vector<AssetsManagerExCode> {AssetsManagerExCode::ERROR_NO_LOCAL_MANIFEST, AssetsManagerExCode::ERROR_NO_LOCAL_MANIFEST}));
}

// Each archive is served with its true md5, so all five pass the download check and are refused
// only when unpacked. They go into z/, beside a file that was there before.
TEST_F(AssetsManagerExTest, HostileArchivesFailToUnpackAndWriteNothingOutside)
{
    const std::string folder = "zips/";
    std::vector<AssetSpec> assets;
    for (const char* name : {"slip.zip", "deepslip.zip", "absolute.zip", "symlink.zip", "notzip.zip"}) {
        AssetSpec asset = serve(folder, std::string("z/") + name, readFile(s_files->folder() + name));
        asset.compressed = true;
        assets.push_back(asset);
    }
    assetsManagerExWriteFile(s_files->folder() + folder + "project.manifest", manifest("2", assets, "", "", "[]", folder));
    assetsManagerExWriteFile(_storage + "z/kept.txt", "kept");
    makeManager(manifest("1", {}, folder + "project.manifest", "", "[]", folder));
    _manager->update();
    ASSERT_TRUE(runUntil({AssetsManagerExCode::UPDATE_FINISHED, AssetsManagerExCode::UPDATE_FAILED}));

    int failures = 0;
    for (const Heard& heard : _heard) {
        if (heard.code != AssetsManagerExCode::ERROR_DECOMPRESS)
            continue;
        ++failures;
        EXPECT_EQ(heard.message.rfind("Unable to decompress file " + _storage + "z/", 0), 0u) << heard.message;
    }
    // One error for each archive: the first failure does not keep the others from being tried.
    EXPECT_EQ(failures, 5);
    // An archive that cannot be unpacked does not fail the update as a whole; it is reported by
    // its own event and the update still finishes.
    EXPECT_EQ(codes().back(), AssetsManagerExCode::UPDATE_FINISHED);
    // The archive itself is removed although unpacking it failed.
    for (const AssetSpec& asset : assets)
        EXPECT_FALSE(assetsManagerExExists(_storage + asset.key)) << asset.key;
    // The storage and the root are one and two folders above z/, where names that climb would
    // land; the fixed path under /tmp further down covers an absolute name.
    EXPECT_FALSE(assetsManagerExExists(_storage + "evil.txt"));
    EXPECT_FALSE(assetsManagerExExists(_root + "evil.txt"));
    EXPECT_FALSE(assetsManagerExExists(_storage + "z/ok.txt")); // a refused archive installs nothing
    EXPECT_FALSE(assetsManagerExExists("/tmp/kite-evil.txt"));
    // Refusing an archive must not clear out the folder it was to be unpacked into.
    EXPECT_EQ(readFile(_storage + "z/kept.txt"), "kept");
}

// A deleted asset whose folder in the storage is a symbolic link to a folder
// elsewhere is not removed there.
TEST_F(AssetsManagerExTest, DeletingAnAssetFollowsNoLinkOutOfTheStorage)
{
    const std::string folder = "links/";
    const AssetSpec fresh = serve(folder, "fresh.txt", contentFor("fresh"));
    assetsManagerExWriteFile(s_files->folder() + folder + "project.manifest", manifest("2", {fresh}, "", "", "[]", folder));
    // The real file, outside the storage, which has to survive the update.
    assetsManagerExWriteFile(_root + "outside/gone.txt", "g");
    // The storage does not exist yet at this point, and the link cannot be made without its
    // folder.
    mkdir(_storage.c_str(), 0755);
    ASSERT_EQ(symlink((_root + "outside").c_str(), (_storage + "linked").c_str()), 0);
    // The remote manifest lacks linked/gone.txt, so the update treats it as deleted. Plain removal
    // of that path would go through the link, since only the last part of a path is spared from
    // being followed, and would hit the file outside.
    makeManager(manifest("1", {{"linked/gone.txt", md5Hex("g")}}, folder + "project.manifest", "", "[]", folder));
    _manager->update();
    ASSERT_TRUE(runUntil({AssetsManagerExCode::UPDATE_FINISHED, AssetsManagerExCode::UPDATE_FAILED}));
    // The entry that leads out of the storage does not make the update fail; the new file still
    // arrives.
    EXPECT_EQ(codes().back(), AssetsManagerExCode::UPDATE_FINISHED);
    EXPECT_EQ(readFile(_storage + "fresh.txt"), contentFor("fresh"));
    EXPECT_EQ(readFile(_root + "outside/gone.txt"), "g");
}

// No update is run here: the choice between the two manifests has already been made once the
// manager exists. A tie keeps the cached manifest and the updated files.
TEST_F(AssetsManagerExTest, CachedManifestAgainstTheGamesOwn)
{
    struct Case
    {
        const char* game;
        const char* cached;
        bool wiped; // the game's manifest is newer: the update folder goes
    };
    const Case cases[] = {
        {"1.9", "1.10", false}, // numbers per component: the update is newer
        {"1.10", "1.9", true},
        {"2.0", "2.0", false},
        {"1.0.1", "1.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " vs " + c.cached);
        // Each case starts from an empty storage, so that files left by the case before cannot
        // affect it.
        PackageInstaller::removeTree(_storage);
        assetsManagerExWriteFile(_storage + "project.manifest", manifest(c.cached, {}));
        // Stands for the files of an earlier update; whether it is still there tells if the folder
        // was wiped.
        assetsManagerExWriteFile(_storage + "updated.txt", "u");
        makeManager(manifest(c.game, {}));
        EXPECT_EQ(_manager->getLocalManifest()->getVersion(), c.wiped ? c.game : c.cached);
        EXPECT_EQ(assetsManagerExExists(_storage + "updated.txt"), !c.wiped);
        // Even after a wipe the folder itself has to be there.
        EXPECT_TRUE(assetsManagerExExists(_storage));
    }
    // As text "1.10" would come before "1.9"; compared as numbers, 9 is less than 10. The next
    // line shows that a missing component counts like a zero.
    EXPECT_LT(AssetsManagerEx::compareVersions("1.9", "1.10"), 0);
    EXPECT_EQ(AssetsManagerEx::compareVersions("1.0", "1"), 0);
    EXPECT_GT(AssetsManagerEx::compareVersions("1.0.0b", "1.0.0a"), 0);
}

// Version texts are in one total order: every pair answers the same both
// ways round, and the answers chain, whatever mix of numbers and text.
TEST(AssetsManagerExVersionOrder, IsATotalOrder)
{
    // Chosen to mix plain numbers, leading zeros, letters, empty components and the empty text.
    // The loops run over all triples, so another entry here is checked against all the others
    // without more code.
    const char* versions[] = {"1", "1.0", "01", "1.0.0", "1.0.1a", "1.0.9", "1.0.10", "1.0.0a", "1.0.0b", "9", "10",
                              "1a", "a", "", "1.a", "1..2", "2.0", "1.00", "1.0.10a", "1.0.1b"};
    auto cmp = [](const char* a, const char* b) { return AssetsManagerEx::compareVersions(a, b); };
    for (const char* a : versions) {
        EXPECT_EQ(cmp(a, a), 0) << a;
        for (const char* b : versions) {
            // Comparing with the negated value asks for the same size both ways round, not just
            // opposite signs: an answer of 1 one way and -2 the other would fail.
            EXPECT_EQ(cmp(a, b), -cmp(b, a)) << a << " / " << b;
            // The chain rule: 1.0.1a before 1.0.9 and 1.0.9 before 1.0.10 requires 1.0.1a not to
            // come after 1.0.10.
            for (const char* c : versions)
                if (cmp(a, b) <= 0 && cmp(b, c) <= 0)
                    EXPECT_LE(cmp(a, c), 0) << a << " <= " << b << " <= " << c;
        }
    }
    // What the old pairwise rules got wrong: a cached 1.0.1a beat a shipped
    // 1.0.10, and 9 < 10 < 1a < 9 went round.
    EXPECT_LT(cmp("1.0.1a", "1.0.9"), 0);
    EXPECT_LT(cmp("1.0.9", "1.0.10"), 0);
    // A component with a letter sorts before a plain number, whatever digits it starts with, which
    // gives 1a < 9 < 10 with no way back round.
    EXPECT_LT(cmp("1a", "9"), 0);
    EXPECT_LT(cmp("9", "10"), 0);
    // Equal as numbers but still told apart, unlike "1.0" and "1", which compare as equal.
    EXPECT_NE(cmp("1", "01"), 0);
}
