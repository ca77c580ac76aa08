/*
 * Runs batch and single downloads against a local server and checks the files, the reports and the
 * requests that result. A test puts contents into the served folder, starts a download and drives
 * scheduler frames, since callbacks arrive through them; the recorder collects what they deliver.
 * The first part of a URL path selects how the server answers, so one file can be served whole,
 * without ranges or cut off. The server lives as long as the suite, so request counts are compared
 * as differences, while storage folder, downloader and recorder are new for each test.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kite/director/Director.h"
#include "kite/base/Scheduler.h"
#include "kite/extensions/assets-manager/Downloader.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/RangeServerStats.h"
#include "tests/support/TestFiles.h"

using kite::extension::Downloader;
using kite::test::ServedFolder;

using kite::test::md5Hex;
using kite::test::readFile;
namespace {

// Replaces an existing file and closes it before returning. The parent folder must exist.
void downloaderWriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// stat follows links, so a link whose target is missing counts as absent.
bool downloaderExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Distinct contents per name, long enough to arrive in several writes.
std::string downloaderContentFor(const std::string& name, size_t size = 40000)
{
    // Byte i is (i * 31 + 7 * name length + first character) % 251. For "b0.bin" that is 42 + 98 =
    // 140 at index 0, 171 at 1 and 264 % 251 = 13 at 4. The pattern repeats every 251 bytes, so a
    // part written at a wrong offset nearly always shows. Names with equal length and first
    // character share the pattern and differ only by size. The name must not be empty.
    std::string bytes;
    bytes.reserve(size);
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>((i * 31 + name.size() * 7 + static_cast<unsigned char>(name[0])) % 251);
    return bytes;
}

// What reached the three callbacks, in order.
struct DownloaderRecorder
{
    std::vector<std::string> successes; // custom ids ("" path for the batch)
    std::map<std::string, std::string> successPaths;
    std::vector<Downloader::Error> errors;
    // Each pair is the total size first, then the bytes received so far.
    std::vector<std::pair<double, double>> progress;
    bool batchDone = false;
    bool singleDone = false;

    // The error code of each custom id that failed.
    std::map<std::string, Downloader::ErrorCode> failedCodes() const
    {
        // A custom id that failed twice would keep its last code only; tests that care about the
        // number of errors look at the list.
        std::map<std::string, Downloader::ErrorCode> failed;
        for (const Downloader::Error& error : errors)
            failed[error.customId] = error.code;
        return failed;
    }

    // The callbacks capture this recorder's address, so it must not move or die while the
    // downloader can still report. Assigning a fresh recorder over it keeps the address and only
    // clears the results.
    void attach(Downloader* downloader, const std::string& batchId = "batch")
    {
        downloader->onSuccess = [this, batchId](const std::string& url, const std::string& path, const std::string& id) {
            // The end of a batch arrives through the same callback as its files. It is recognised
            // by the batch id together with an empty URL and path, so a file whose custom id
            // happens to be "batch" still counts as a file.
            if (id == batchId && url.empty() && path.empty()) {
                batchDone = true;
            } else {
                successes.push_back(id);
                successPaths[id] = path;
                // Set for the files of a batch as well, so a batch must be awaited through
                // batchDone.
                singleDone = true;
            }
        };
        downloader->onError = [this](const Downloader::Error& error) {
            errors.push_back(error);
            // An error ends the wait too; otherwise a failing single download would run into the
            // deadline.
            singleDone = true;
        };
        downloader->onProgress = [this](double total, double now, const std::string&, const std::string&) {
            progress.emplace_back(total, now);
        };
    }
};

// Runs frames until the condition holds (the deadline only bounds a failing run).
void runFramesUntil(const std::function<bool()>& done)
{
    // Nothing is returned on a timeout, so callers check their condition again afterwards. The
    // frames run on the test's thread, hence the recorder needs no lock.
    kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        scheduler->update(1.0f / 60);
        usleep(2000);
    }
}

// Owns the server for the suite and one storage folder and downloader per test. The helpers tie
// everything to a file name: serve writes it, url and unit address it, and rangesOf asks the
// server about it.
class DownloaderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_files = new ServedFolder("range_server.py", "downloader", ServedFolder::kEmpty);
    }
    static void TearDownTestSuite()
    {
        delete s_files;
        s_files = nullptr;
    }

    void SetUp() override
    {
        char pattern[] = "/tmp/kite-downloads-XXXXXX";
        _storage = std::string(mkdtemp(pattern)) + "/";
        // The fixture holds the only strong reference, which the last test drops on purpose while
        // a batch is still running.
        _downloader = std::make_shared<Downloader>();
        _recorder.attach(_downloader.get());
    }
    void TearDown() override { system(("rm -rf " + _storage).c_str()); }

    // Serves a file under `name` and returns its contents.
    static std::string serve(const std::string& name, size_t size = 40000)
    {
        // The name and size determine the contents, and the returned copy is what the tests hash
        // and compare with the downloaded file.
        const std::string bytes = downloaderContentFor(name, size);
        downloaderWriteFile(s_files->folder() + "" + name, bytes);
        return bytes;
    }
    static std::string url(const std::string& kind, const std::string& name)
    {
        // For example url("drop", "a.bin") gives the server's address followed by /drop/a.bin. The
        // kind is part of the request only; serve stores the file without it.
        return s_files->url("/" + kind + "/" + name);
    }
    static rapidjson::Document stats() { return kite::test::rangeServerStats(*s_files); }
    static std::vector<std::string> rangesOf(const std::string& name)
    {
        return kite::test::rangeServerRangesOf(*s_files, name);
    }

    Downloader::DownloadUnit unit(const std::string& kind, const std::string& name, const std::string& md5 = "",
                                  bool resume = false)
    {
        // The name serves as URL ending, storage name and custom id, so reports can be looked up
        // by file name. An empty digest means that the contents are not checked.
        Downloader::DownloadUnit u;
        u.srcUrl = url(kind, name);
        u.storagePath = _storage + name;
        u.customId = name;
        u.resumeDownload = resume;
        u.md5 = md5;
        return u;
    }
    void runBatch(const Downloader::DownloadUnits& units)
    {
        // Returns when the batch report has arrived, whether or not single files failed. A failed
        // ASSERT leaves only this helper, not the calling test.
        _downloader->batchDownloadAsync(units, "batch");
        runFramesUntil([this] { return _recorder.batchDone; });
        ASSERT_TRUE(_recorder.batchDone);
    }

    static ServedFolder* s_files;
    std::string _storage;
    std::shared_ptr<Downloader> _downloader;
    DownloaderRecorder _recorder;
};

ServedFolder* DownloaderTest::s_files = nullptr;

} // namespace

TEST_F(DownloaderTest, BatchOf45RunsAtMost20AtOnceAndReportsEachFileBeforeTheBatch)
{
    // Taken before the batch because earlier tests have already used the same server. Reading the
    // statistics does not raise the count, as the empty batch test shows.
    const int before = stats()["requests"].GetInt();
    Downloader::DownloadUnits units;
    std::map<std::string, std::string> contents;
    for (int i = 0; i < 45; ++i) {
        const std::string name = "b" + std::to_string(i) + ".bin";
        // Sizes run from 20000 to 24400 bytes in steps of 100. Names such as b1.bin and b2.bin
        // share their byte pattern, so the size is what tells their contents apart.
        contents[name] = serve(name, 20000 + i * 100);
        units[name] = unit("files", name, md5Hex(contents[name]));
    }
    runBatch(units);

    EXPECT_TRUE(_recorder.errors.empty());
    ASSERT_EQ(_recorder.successes.size(), 45u);
    for (const auto& entry : contents) {
        EXPECT_EQ(readFile(_storage + entry.first), entry.second) << entry.first;
        // A file grows under its name plus ".temp" and gets its final name when complete, so no
        // temporary name may be left.
        EXPECT_FALSE(downloaderExists(_storage + entry.first + ".temp"));
        EXPECT_EQ(_recorder.successPaths[entry.first], _storage + entry.first);
    }
    rapidjson::Document json = stats();
    EXPECT_EQ(json["requests"].GetInt() - before, 46); // the range probe and 45 files
    // The upper bound checks the group limit; the lower one below makes sure that files really ran
    // side by side, since one at a time would satisfy the limit as well.
    EXPECT_LE(json["maxActive"].GetInt(), Downloader::kGroupSize);
    EXPECT_GT(json["maxActive"].GetInt(), 1);
    EXPECT_FALSE(_recorder.progress.empty());
}

TEST_F(DownloaderTest, EmptyBatchMakesNoRequestAndStillReportsTheBatch)
{
    const int before = stats()["requests"].GetInt();
    runBatch({});
    EXPECT_TRUE(_recorder.successes.empty());
    EXPECT_TRUE(_recorder.errors.empty());
    // An unchanged count means that even the range probe is left out when there is nothing to
    // fetch.
    EXPECT_EQ(stats()["requests"].GetInt(), before);
}

TEST_F(DownloaderTest, ResumeContinuesATempFileWithARangeRequest)
{
    struct Case
    {
        const char* kind;
        bool resume;
        bool expectRange; // the file request continues at the partial size
    };
    const Case cases[] = {
        {"files", true, true},
        {"files", false, false}, // the unit does not ask to resume
        {"norange", true, false}, // the probe answers 200: every file from the start
    };
    int index = 0;
    for (const Case& c : cases) {
        // A new name per case keeps the server's list of ranges and the files in the storage
        // folder apart.
        const std::string name = std::string("resume") + std::to_string(index++) + ".bin";
        const std::string bytes = serve(name, 50000);
        // A partial file left by an earlier run; the tail would be wrong if appended twice.
        downloaderWriteFile(_storage + name + ".temp", bytes.substr(0, 12345));
        _recorder = DownloaderRecorder();
        _recorder.attach(_downloader.get());
        runBatch({{name, unit(c.kind, name, md5Hex(bytes), c.resume)}});

        EXPECT_TRUE(_recorder.errors.empty()) << name;
        EXPECT_EQ(readFile(_storage + name), bytes) << name;
        const std::vector<std::string> ranges = rangesOf(name);
        ASSERT_FALSE(ranges.empty());
        // The last entry belongs to the request for the file itself; a range probe may come before
        // it. An empty text is expected where the transfer starts from the beginning.
        EXPECT_EQ(ranges.back(), c.expectRange ? "bytes=12345-" : "") << name;
    }
}

TEST_F(DownloaderTest, ServerDroppingMidFileLeavesThePartForALaterResume)
{
    const std::string bytes = serve("dropped.bin", 60000);
    // The server closes the connection halfway. The batch still ends with its own report, so
    // runBatch returns as usual.
    runBatch({{"dropped.bin", unit("drop", "dropped.bin", md5Hex(bytes))}});
    ASSERT_EQ(_recorder.errors.size(), 1u);
    EXPECT_EQ(_recorder.errors[0].code, Downloader::ErrorCode::NETWORK);
    EXPECT_EQ(_recorder.errors[0].message, "Unable to download file");
    EXPECT_EQ(_recorder.errors[0].customId, "dropped.bin");
    EXPECT_TRUE(_recorder.successes.empty());
    EXPECT_FALSE(downloaderExists(_storage + "dropped.bin"));
    const std::string part = readFile(_storage + "dropped.bin.temp");
    // Exactly the first 30000 of 60000 bytes must be kept. The retry below builds on them, so a
    // mismatch ends the test here.
    ASSERT_EQ(part, bytes.substr(0, 30000));

    // The retry asks for the rest only and completes the file.
    _recorder = DownloaderRecorder();
    _recorder.attach(_downloader.get());
    // The same name under the "files" kind is now served whole, and resume is switched on. The
    // digest covers the joined file, so a bad seam between the two parts would show up as an
    // error.
    runBatch({{"dropped.bin", unit("files", "dropped.bin", md5Hex(bytes), true)}});
    EXPECT_TRUE(_recorder.errors.empty());
    EXPECT_EQ(readFile(_storage + "dropped.bin"), bytes);
    // The offset is the size of the part on disk: bytes 0 to 29999 are there, so the request
    // starts at 30000.
    EXPECT_EQ(rangesOf("dropped.bin").back(), "bytes=30000-");
}

TEST_F(DownloaderTest, FailedFilesAreReportedAndNeverPutInPlace)
{
    const std::string good = serve("good.bin");
    const std::string wrong = serve("wrong.bin");
    const std::string lying = serve("lying.bin");
    Downloader::DownloadUnits units = {
        {"good.bin", unit("files", "good.bin", md5Hex(good))},
        {"missing.bin", unit("files", "missing.bin")},
        {"wrong.bin", unit("wrong", "wrong.bin", md5Hex(wrong))},
        // An upper-case digest is the same digest; a different one is not.
        {"lying.bin", unit("files", "lying.bin", "0123456789ABCDEF0123456789ABCDEF")},
        {"upper", unit("files", "good.bin", "")},
    };
    // unit() derived id and path from good.bin. Both are changed, or this unit would report and
    // store under the same name as the first one.
    units["upper"].customId = "upper";
    units["upper"].storagePath = _storage + "upper.bin";
    // The digest is computed in lower case and turned to upper case here, so the unit succeeds
    // only if the comparison ignores case.
    std::string upperMd5 = md5Hex(good);
    for (char& c : upperMd5)
        c = static_cast<char>(toupper(c));
    units["upper"].md5 = upperMd5;
    runBatch(units);

    const std::map<std::string, Downloader::ErrorCode> failed = _recorder.failedCodes();
    const std::map<std::string, Downloader::ErrorCode> expected = {
        {"missing.bin", Downloader::ErrorCode::NETWORK},
        {"wrong.bin", Downloader::ErrorCode::MD5_MISMATCH},
        {"lying.bin", Downloader::ErrorCode::MD5_MISMATCH},
    };
    EXPECT_EQ(failed, expected);
    // Files of a batch run side by side and finish in no fixed order, so the ids are sorted before
    // the comparison.
    std::sort(_recorder.successes.begin(), _recorder.successes.end());
    EXPECT_EQ(_recorder.successes, (std::vector<std::string> {"good.bin", "upper"}));
    for (const char* name : {"missing.bin", "wrong.bin", "lying.bin"})
        EXPECT_FALSE(downloaderExists(_storage + name)) << name;
    // A file that failed its digest is not kept for a resume either.
    EXPECT_FALSE(downloaderExists(_storage + std::string("wrong.bin.temp")));
    EXPECT_EQ(readFile(_storage + "upper.bin"), good);
}

// Links already in the storage folder (a file's temporary name, a folder on
// its path) are not followed: the file fails and nothing outside changes.
TEST_F(DownloaderTest, LinksInTheStorageFolderAreNotFollowed)
{
    char pattern[] = "/tmp/kite-outside-XXXXXX";
    const std::string outside = std::string(mkdtemp(pattern)) + "/";
    downloaderWriteFile(outside + "victim", "kept");
    // The link sits exactly where temp.bin is to be written first. Opening it the ordinary way
    // would overwrite the victim file outside the storage folder.
    ASSERT_EQ(0, symlink((outside + "victim").c_str(), (_storage + "temp.bin.temp").c_str()));
    ASSERT_EQ(0, symlink(outside.c_str(), (_storage + "linked").c_str()));
    const std::string good = serve("good.bin");
    serve("temp.bin");
    serve("folder.bin");
    Downloader::DownloadUnits units = {
        {"good.bin", unit("files", "good.bin")},
        {"temp.bin", unit("files", "temp.bin")},
        {"folder.bin", unit("files", "folder.bin")},
    };
    // Only the path changes: it now leads through the linked folder, while the custom id stays
    // folder.bin for the lookup of the error.
    units["folder.bin"].storagePath = _storage + "linked/folder.bin";
    // Set before the batch starts, so that it applies to every unit in it.
    _downloader->setStorageFolder(_storage);
    runBatch(units);

    const std::map<std::string, Downloader::ErrorCode> failed = _recorder.failedCodes();
    const std::map<std::string, Downloader::ErrorCode> expected = {
        {"temp.bin", Downloader::ErrorCode::CREATE_FILE},
        {"folder.bin", Downloader::ErrorCode::CREATE_FILE},
    };
    EXPECT_EQ(failed, expected);
    // The ordinary file in the same batch still arrives, so a refused link fails its own unit and
    // not the others.
    EXPECT_EQ(_recorder.successes, (std::vector<std::string> {"good.bin"}));
    EXPECT_EQ(readFile(_storage + "good.bin"), good);
    EXPECT_EQ(readFile(outside + "victim"), "kept");
    for (const char* name : {"folder.bin", "folder.bin.temp"})
        EXPECT_FALSE(downloaderExists(outside + name)) << name;
    // This folder lies outside _storage, and removing _storage deletes only the link to it, so the
    // test removes it itself.
    system(("rm -rf " + outside).c_str());
}

TEST_F(DownloaderTest, SingleDownloads)
{
    const std::string bytes = serve("single.bin", 100000);
    _downloader->downloadAsync(url("files", "single.bin"), _storage + "single.bin", "one");
    // A single download sends no batch report, so the wait uses the flag set by its success or its
    // error.
    runFramesUntil([this] { return _recorder.singleDone; });
    ASSERT_EQ(_recorder.successes, (std::vector<std::string> {"one"}));
    EXPECT_EQ(readFile(_storage + "single.bin"), bytes);
    ASSERT_FALSE(_recorder.progress.empty());
    // The last report must show the transfer complete, with the bytes received equal to the total
    // of 100000.
    EXPECT_EQ(_recorder.progress.back(), std::make_pair(100000.0, 100000.0));

    // An HTTP error status fails the transfer and removes the partial file.
    _recorder = DownloaderRecorder();
    _recorder.attach(_downloader.get());
    _downloader->downloadAsync(url("files", "nothing.bin"), _storage + "nothing.bin", "two");
    runFramesUntil([this] { return _recorder.singleDone; });
    ASSERT_EQ(_recorder.errors.size(), 1u);
    // A single download reports the curl failure with its code, whereas the missing file of a
    // batch comes back as NETWORK.
    EXPECT_EQ(_recorder.errors[0].code, Downloader::ErrorCode::CURL_EASY_ERROR);
    EXPECT_EQ(_recorder.errors[0].curleCode, 22); // CURLE_HTTP_RETURNED_ERROR
    // Only the start of the message is compared, because the text after it comes from curl.
    EXPECT_EQ(_recorder.errors[0].message.rfind("Unable to download file: [curl error]", 0), 0u);
    EXPECT_FALSE(downloaderExists(_storage + "nothing.bin.temp"));
}

TEST_F(DownloaderTest, PreparationErrorsOfASingleDownloadArriveBeforeItReturns)
{
    struct Case
    {
        std::string storagePath;
        Downloader::ErrorCode code;
        std::string messageStart;
    };
    // The first path has no slash, so no folder can be split from the file name. The second names
    // a folder that does not exist, and the downloader does not create it.
    const std::vector<Case> cases = {
        {"no-separator.bin", Downloader::ErrorCode::INVALID_URL, "Invalid url or filename not exist error: "},
        {_storage + "no/such/folder.bin", Downloader::ErrorCode::CREATE_FILE, "Can not create file "},
    };
    for (const Case& c : cases) {
        _recorder = DownloaderRecorder();
        _recorder.attach(_downloader.get());
        _downloader->downloadAsync(url("files", "x"), c.storagePath, "id");
        // No frame has run since the call, so the error can only have been delivered inside
        // downloadAsync, on the calling thread.
        ASSERT_EQ(_recorder.errors.size(), 1u) << c.storagePath;
        EXPECT_EQ(_recorder.errors[0].code, c.code);
        EXPECT_EQ(_recorder.errors[0].message.rfind(c.messageStart, 0), 0u) << _recorder.errors[0].message;
        EXPECT_EQ(_recorder.errors[0].customId, "id");
    }
}

TEST_F(DownloaderTest, ReportsAfterTheOwnerReleasedTheDownloaderAreDropped)
{
    const std::string bytes = serve("orphan.bin");
    bool called = false;
    std::weak_ptr<Downloader> weak = _downloader;
    // Replaces the recorder's success callback, so a file report and the batch report would both
    // set the flag.
    _downloader->onSuccess = [&called](const std::string&, const std::string&, const std::string&) { called = true; };
    _downloader->batchDownloadAsync({{"orphan.bin", unit("files", "orphan.bin", md5Hex(bytes))}}, "batch");
    // Drops the last strong reference while the batch is under way, so the thread must cope with a
    // downloader that is gone.
    _downloader.reset();
    EXPECT_TRUE(weak.expired()); // the batch thread holds no strong reference
    // With no callbacks to wait for, the finished file is the only sign of progress.
    runFramesUntil([this] { return downloaderExists(_storage + "orphan.bin"); });
    // A few more frames pass while the thread posts its last reports.
    for (int frame = 0; frame < 100; ++frame) {
        kite::Director::getInstance()->getScheduler()->update(1.0f / 60);
        usleep(2000);
    }
    EXPECT_FALSE(called);
    // Releasing the downloader silences the reports but does not stop the transfer: the file is
    // still completed and put in place.
    EXPECT_EQ(readFile(_storage + "orphan.bin"), bytes);
}
