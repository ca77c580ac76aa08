// kite-sample run as a program: its command line (exit codes, the one-line
// reasons, the help) and its fixed-step frames, which are the same run after
// run and the same as the picture kept beside the sample.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program; run() passes it on so the sample starts with the
// test's own environment.
extern char** environ;

namespace {

#if defined(KITE_SAMPLE_EXE) && defined(KITE_SAMPLE_PICTURE)

struct SampleRun
{
    int status = -1; // the exit code; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, not as an error, so callers that need
// content check for empty. Binary mode keeps the bytes of a PNG as they are.
std::string kiteSampleReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives a test its own folder. The files run() and picture() make are named through path(), which
// also notes them for TearDown.
class KiteSampleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "kite-sample-XXXXXX";
        // mkdtemp writes the folder's real name over the six X's, so it needs a writable buffer.
        // If it fails, the test body is skipped and _dir stays empty.
        ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
        _dir = pattern + "/";
    }

    void TearDown() override
    {
        // The files go first because rmdir removes only an empty folder. A name noted twice, such
        // as stdout.txt after two runs, is unlinked twice; the second failure is ignored.
        for (const std::string& file : _files)
            unlink(file.c_str());
        rmdir(_dir.c_str());
    }

    // A file name in the test's own folder, removed at the end.
    std::string path(const std::string& name)
    {
        _files.push_back(_dir + name);
        // Returned by value, so a later call that grows _files does not disturb a name already
        // handed out.
        return _files.back();
    }

    // Runs the sample with `args` (no shell between), its output in files.
    SampleRun run(const std::vector<std::string>& args)
    {
        SampleRun result;
        const std::string outPath = path("stdout.txt");
        const std::string errPath = path("stderr.txt");
        std::vector<char*> argv;
        std::string program = KITE_SAMPLE_EXE;
        argv.push_back(&program[0]);
        // argv takes pointers to writable characters, so the arguments are copied. The copies must
        // stay alive and unmoved until posix_spawn returns.
        std::vector<std::string> copies(args);
        for (std::string& arg : copies)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Opened in the child as descriptors 1 and 2. Runs in one test share these files; without
        // O_TRUNC a short message would keep the tail of a longer one before it.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        // posix_spawn returns the error number itself rather than setting errno, hence the direct
        // use of `spawned` below.
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "could not start " << program << ": error " << spawned;
            return result;
        }
        int status = 0;
        pid_t waited = 0;
        do {
            waited = waitpid(pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        // Exit code 2 gives 2; a child ended by a signal gives -1, which matches neither of the
        // codes the tests expect, 0 and 2.
        result.status = waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read only after the wait, when the sample has finished writing.
        result.out = kiteSampleReadFile(outPath);
        result.err = kiteSampleReadFile(errPath);
        return result;
    }

    // The screenshot of a headless fixed-step run of 180 frames.
    std::string picture(const std::string& name)
    {
        const std::string file = path(name);
        const SampleRun r = run({"--frames", "180", "--fixed-dt", "--screenshot", file});
        EXPECT_EQ(0, r.status) << r.out << r.err;
        const std::string png = kiteSampleReadFile(file);
        // Without this check two runs that both saved nothing would compare as equal pictures.
        EXPECT_FALSE(png.empty()) << file;
        return png;
    }

private:
    std::string _dir;
    std::vector<std::string> _files;
};

TEST_F(KiteSampleTest, BadCommandLinesSayWhatIsWrongAndExitTwo)
{
    // The values sit just outside the range (0 and 1000001) or would be misread by a loose parser:
    // 18446744073709551617 is 2^64 + 1, which wraps to 1 in 64 bits.
    const struct
    {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--frames", "abc"}, "kite-sample: --frames needs a whole number from 1 to 1000000, got 'abc'\n"},
        // Would wrap to an endless run if read as unsigned.
        {{"--frames", "-1"}, "kite-sample: --frames needs a whole number from 1 to 1000000, got '-1'\n"},
        {{"--frames", "0"}, "kite-sample: --frames needs a whole number from 1 to 1000000, got '0'\n"},
        {{"--frames", "1000001"}, "kite-sample: --frames needs a whole number from 1 to 1000000, got '1000001'\n"},
        {{"--frames", "18446744073709551617"},
         "kite-sample: --frames needs a whole number from 1 to 1000000, got '18446744073709551617'\n"},
        {{"--frames", "+5"}, "kite-sample: --frames needs a whole number from 1 to 1000000, got '+5'\n"},
        {{"--frames", " 5"}, "kite-sample: --frames needs a whole number from 1 to 1000000, got ' 5'\n"},
        {{"--frames", "5x"}, "kite-sample: --frames needs a whole number from 1 to 1000000, got '5x'\n"},
        {{"--frames", ""}, "kite-sample: --frames needs a whole number from 1 to 1000000, got ''\n"},
        {{"--frames"}, "kite-sample: --frames needs a value, a whole number from 1 to 1000000\n"},
        {{"--screenshot", ""}, "kite-sample: --screenshot needs a file name, got an empty one\n"},
        {{"--window", "--screenshot"}, "kite-sample: --screenshot needs a file name\n"},
        {{"--frames", "3", "--fast"}, "kite-sample: unknown option '--fast' (see --help)\n"},
        {{"frames"}, "kite-sample: unknown option 'frames' (see --help)\n"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& arg : c.args)
            line += " '" + arg + "'";
        const SampleRun r = run(c.args);
        EXPECT_EQ(2, r.status) << line;
        // The whole of stderr must match, so an extra line fails too.
        EXPECT_EQ(c.message, r.err) << line;
        EXPECT_EQ("", r.out) << line;
    }
}

TEST_F(KiteSampleTest, HelpListsTheOptionsWithTheirDefaults)
{
    // A valid option before --help does not start a run: stdout must begin with the usage text.
    const SampleRun r = run({"--frames", "5", "--help"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0u, r.out.find("usage: kite-sample ")) << r.out;
    const char* mentions[] = {"--frames N", "default 180", "1000000", "--window", "--fixed-dt", "1/60 s",
                              "--screenshot FILE", "kite-sample.png", "--help"};
    for (const char* text : mentions)
        EXPECT_NE(std::string::npos, r.out.find(text)) << text;
}

TEST_F(KiteSampleTest, FixedStepRunsGiveTheSamePictureAsTheKeptOne)
{
    const std::string first = picture("first.png");
    const std::string second = picture("second.png");
    // Compared inside EXPECT_TRUE so that a failure does not print two binary pictures.
    EXPECT_TRUE(first == second) << "two fixed-step runs drew different frames";

    // The picture kept for review is what the sample draws now; after a
    // change to what it draws, regenerate it with
    //   kite-sample --frames 180 --fixed-dt --screenshot samples/native/kite-sample.png
    const std::string kept = kiteSampleReadFile(KITE_SAMPLE_PICTURE);
    // Stops here when the kept picture cannot be read, rather than reporting it as a difference in
    // drawing.
    ASSERT_FALSE(kept.empty()) << KITE_SAMPLE_PICTURE;
    EXPECT_TRUE(first == kept) << "a fresh run differs from " << KITE_SAMPLE_PICTURE;
}

#endif

} // namespace
