// The debug console over real loopback connections: line parsing and the
// exact replies, the main-thread queue, touch injection, uploads confined to
// the writable folder, log forwarding, client handling and listening.

#include "kite/director/Console.h"

#include "kite/2d/Node.h"
#include "kite/2d/Scene.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/base/Log.h"
#include "kite/base/ktUtils.h"
#include "kite/platform/FileUtils.h"
#include "kite/renderer/TextureCache.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace kite;
namespace fs = std::filesystem;

namespace {

const std::string kPrompt = "> ";
// Some replies carry their terminating zero byte over the socket. It is appended as a char because
// a std::string built from a C string would stop before it.
const std::string kUnknown = std::string("Unknown command. Type 'help' for options\n") + '\0';

// A loopback client with bounded reads; `pump` runs between polls (the
// test's main thread draining the console's queue).
class TestClient
{
public:
    // A failed connection is only recorded, so the test can check connected() itself. The address
    // is fixed to loopback and the caller chooses just the port.
    explicit TestClient(int port)
    {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _connected = connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~TestClient() { closeNow(); }

    bool connected() const { return _connected; }
    void closeNow()
    {
        // Resetting the descriptor to -1 makes a second call harmless, so the destructor can
        // follow an explicit close without closing a descriptor number that has since been reused.
        if (_fd >= 0)
            close(_fd);
        _fd = -1;
    }

    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the test program. The assertion needs a function returning void.
    void send(const std::string& text) { ASSERT_EQ(::send(_fd, text.data(), text.size(), MSG_NOSIGNAL), (ssize_t)text.size()); }

    // Everything up to and including the first `end`, or "" after the timeout
    // (what arrived stays buffered).
    std::string readUntil(const std::string& end, const std::function<void()>& pump = {}, int timeoutMs = 3000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The buffer is searched before the socket is read, because an earlier receive may
            // have brought several replies at once. Bytes after the match stay for the next call.
            size_t at = _buffer.find(end);
            if (at != std::string::npos) {
                std::string out = _buffer.substr(0, at + end.size());
                _buffer.erase(0, at + end.size());
                return out;
            }
            if (std::chrono::steady_clock::now() > deadline || !receive(10))
                return std::string();
            // Running the pump on each turn lets a caller drain the console's queue while it
            // waits, on the same thread. Otherwise a reply made on the main thread could never
            // arrive.
            if (pump)
                pump();
        }
    }

    // All that arrives within the period.
    std::string readFor(int ms, const std::function<void()>& pump = {})
    {
        // Waits out the whole period even when data comes early, since its main use is to show
        // that nothing more arrives. An ended connection cuts it short.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!receive(10))
                break;
            if (pump)
                pump();
        }
        std::string out;
        // Swapping with an empty string returns the text and empties the buffer in one step, so a
        // later read does not see these bytes again.
        out.swap(_buffer);
        return out;
    }

    // True when the peer closes within the timeout; the bytes received before
    // go to *before.
    bool waitClosed(std::string* before, int timeoutMs = 3000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            // Only the end of the connection gives true. Running into the deadline gives false and
            // leaves *before as it was.
            if (!receive(10)) {
                *before = _buffer;
                return true;
            }
        }
        return false;
    }

private:
    // Polls once; false when the connection ended.
    bool receive(int ms)
    {
        pollfd p {_fd, POLLIN, 0};
        // A quiet period counts as still connected, and so does a failed poll. The callers' own
        // deadlines end the wait in both cases.
        if (poll(&p, 1, ms) <= 0)
            return true;
        char chunk[4096];
        ssize_t n = recv(_fd, chunk, sizeof(chunk), 0);
        // recv gives 0 when the peer closed in order and -1 on an error. Both end the connection
        // for the callers.
        if (n <= 0)
            return false;
        _buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int _fd = -1;
    bool _connected = false;
    std::string _buffer;
};

// A listening loopback socket on a free port.
int listeningSocket(int* port)
{
    // The port stays zero in the cleared address, which asks the kernel for a free one, and
    // getsockname then reads back its choice. The caller owns the returned descriptor. On failure
    // the result is -1 and *port is not written.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

int freePort()
{
    // Opens a listener just to learn a port number and closes it again, so that a test can let the
    // console bind that port by itself.
    int port = 0;
    int fd = listeningSocket(&port);
    close(fd);
    return port;
}

// Local addresses (hex, as the kernel lists them) listening on the port.
std::vector<std::string> listeningAddresses(int port)
{
    // Reads the kernel's table of IPv4 TCP sockets. The first line holds the headings and is
    // skipped. Each row starts with the slot, the local address, the remote address and the state,
    // where 0A means listening.
    std::vector<std::string> out;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    char portHex[8];
    snprintf(portHex, sizeof(portHex), "%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 4) == portHex)
            out.push_back(local.substr(0, local.size() - 5));
    }
    return out;
}

// The count includes the descriptor that reads the directory itself. Two counts taken this way
// still compare correctly, because both include it.
size_t openDescriptors()
{
    size_t count = 0;
    for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it)
        ++count;
    return count;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so an expected empty content does not prove that the file exists.
std::string consoleReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// One touch point of one event. The phase is 'B' for begin, 'M' for move and 'E' for end.
struct TouchRecord
{
    char phase;
    intptr_t id;
    float x;
    float y;
};

// Records what reaches the view's touch entry points.
class RecordingView : public TestGLView
{
public:
    void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) override
    {
        // Notes the event first and then passes it on, so the base view still handles touches as
        // usual.
        record('B', num, ids, xs, ys);
        TestGLView::handleTouchesBegin(num, ids, xs, ys);
    }
    void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) override
    {
        record('M', num, ids, xs, ys);
        TestGLView::handleTouchesMove(num, ids, xs, ys);
    }
    void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) override
    {
        record('E', num, ids, xs, ys);
        TestGLView::handleTouchesEnd(num, ids, xs, ys);
    }

    std::vector<TouchRecord> touches;

private:
    void record(char phase, int num, intptr_t ids[], float xs[], float ys[])
    {
        // One event may carry several points, and each gets a record of its own in the order of
        // the arrays.
        for (int i = 0; i < num; ++i)
            touches.push_back(TouchRecord {phase, ids[i], xs[i], ys[i]});
    }
};

// Gives each test a new Director, a recording view, a temporary folder and a console already
// listening on a free loopback port. The console answers clients on its own thread, while the test
// plays the main thread and decides when queued work runs by calling drainMainThreadQueue().
class ConsoleTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        // Start from a fresh Director: the dumps show its defaults, and an
        // earlier test may have left one with its own projection and textures.
        Director::getInstance()->end();
        // The old Director is taken through one more loop after end(), and only then is the
        // instance fetched again. A pointer from before this point must not be kept.
        static_cast<DisplayLinkDirector*>(Director::getInstance())->mainLoop();
        director = Director::getInstance();
        view = new RecordingView();
        view->setFrameSize(GLTestContext::kWidth, GLTestContext::kHeight);
        view->setDesignResolutionSize(GLTestContext::kWidth, GLTestContext::kHeight, ResolutionPolicy::STRETCH);
        director->setOpenGLView(view);
        // Gives up the reference from new. The Director holds the view from here on, so the raw
        // member stays usable as long as the Director keeps it.
        view->release();

        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/kite-console-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // The writable folder lies one level below the root. Tests can so place files outside it
        // that are still removed with the root.
        writable = root / "w";
        fs::create_directory(writable);
        FileUtils::getInstance()->setWritablePath(writable.string() + "/");

        console = new Console();
        int fd = listeningSocket(&port);
        ASSERT_GE(fd, 0);
        // Handing over a socket that already listens avoids choosing a port first and binding it
        // later.
        ASSERT_TRUE(console->listenOnFileDescriptor(fd));
    }

    void TearDown() override
    {
        // The pointer is null when SetUp stopped early or when a test has released the console
        // itself.
        if (console) {
            // The console is stopped before the folder is removed, so no upload is still writing
            // into it.
            console->stop();
            console->release();
        }
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed removal cannot cut the rest
        // of the teardown short.
        fs::remove_all(root, ignored);
        // Leave a purged Director (and file utilities) for the next test.
        director->end();
        static_cast<DisplayLinkDirector*>(director)->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLTestFixture::TearDown();
    }

    // A connected client past its first prompt.
    std::unique_ptr<TestClient> connectClient()
    {
        // The console greets a new client with a prompt. Reading it here means that the next
        // prompt a test sees belongs to its own command.
        auto client = std::make_unique<TestClient>(port);
        EXPECT_TRUE(client->connected());
        EXPECT_EQ(client->readUntil(kPrompt), kPrompt);
        return client;
    }

    // Sends one line and returns the reply up to the prompt the network
    // thread sends after it.
    std::string exchange(TestClient& client, const std::string& line, const std::string& end = kPrompt)
    {
        // Reads only up to the first match of the end text. A reply that contains the prompt text
        // itself needs another end, or its remainder is taken for the next reply.
        client.send(line + "\n");
        return client.readUntil(end);
    }

    // Sends a line whose work runs on the main thread: checks that nothing but
    // the prompt arrives before the drain, then drains and returns the reply.
    std::string exchangeOnMainThread(TestClient& client, const std::string& line, const std::string& end = "\n> ")
    {
        client.send(line + "\n");
        EXPECT_EQ(client.readUntil(kPrompt), kPrompt) << line;
        // The network thread sends its prompt as soon as the work is queued. Thirty quiet
        // milliseconds then show that the answer itself waits for the drain.
        EXPECT_EQ(client.readFor(30), "") << line;
        // The queued reply ends with a prompt of its own. The default end includes the newline
        // before it, so a "> " in the middle of a line does not stop the read.
        return client.readUntil(end, drain());
    }

    std::function<void()> drain()
    {
        // The returned function keeps this fixture's pointer, so it must not outlive the test.
        return [this]() { console->drainMainThreadQueue(); };
    }

    Director* director = nullptr;
    RecordingView* view = nullptr;
    Console* console = nullptr;
    int port = 0;
    fs::path root;
    fs::path writable;
};

// ---- parsing and replies --------------------------------------------------------------

TEST_F(ConsoleTest, HelpListsEveryCommandInNameOrderWithTabAlignment)
{
    // The two names sit on the edges of the alignment rule. Names below 8 characters get three
    // tabs, 8 to 15 get two, 16 to 23 get one and 24 or more get none. So "texture" has three,
    // "debugmsg" two, and this 24-character name runs straight into its description.
    console->addCommand({"a_command_name_of_24_chr", "no tabs", {}});
    console->addCommand({"sixteen_chars_xx", "one tab", {}});
    auto client = connectClient();

    std::string reply = exchange(*client, "help");
    const std::string head = std::string("\nAvailable commands:\n") + '\0';
    ASSERT_EQ(reply.substr(0, head.size()), head);
    ASSERT_EQ(reply.substr(reply.size() - 2), kPrompt);

    std::vector<std::string> lines;
    // Cuts off the heading with its zero byte and the two characters of the prompt, leaving one
    // line per command.
    std::istringstream body(reply.substr(head.size(), reply.size() - head.size() - 2));
    for (std::string line; std::getline(body, line);)
        lines.push_back(line);

    const std::vector<std::string> expected = {
        "\ta_command_name_of_24_chrno tabs",
        "\tallocator\t\tDisplay allocator diagnostics for all allocators",
        "\tconfig\t\t\tPrint the Configuration object",
        "\tdebugmsg\t\tWhether or not to forward the debug messages on the console. Args: [on | off]",
        "\tdirector\t\tdirector commands, type -h or [director help] to list supported directives",
        "\texit\t\t\tClose connection to the console",
        "\tfileutils\t\tFlush or print the FileUtils info. Args: [flush | ] ",
        "\tfps\t\t\tTurn on / off the FPS. Args: [on | off] ",
        "\thelp\t\t\tPrint this message",
        "\tprojection\t\tChange or print the current projection. Args: [2d | 3d]",
        "\tresolution\t\tChange or print the window resolution. Args: [width height resolution_policy | ]",
        "\tscenegraph\t\tPrint the scene graph",
        "\tsixteen_chars_xx\tone tab",
        "\ttexture\t\t\tFlush or print the TextureCache info. Args: [flush | ] ",
        "\ttouch\t\t\tsimulate touch event via console, type -h or [touch help] to list supported directives",
        "\tupload\t\t\tupload file. Args: [filename base64_encoded_data]",
        "\tversion\t\t\tprint version string ",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(ConsoleTest, AddedCommandsGetTrimmedArgumentsAndReplaceBuiltIns)
{
    std::vector<std::string> seen;
    // The callback writes straight to the client's socket, and the console sends the prompt after
    // it returns, hence "E> ". It runs on the network thread, but the reply has been read before
    // the test looks at seen.
    console->addCommand({"echo", "echoes", [&seen](int fd, const std::string& args) {
                             seen.push_back(args);
                             ::send(fd, "E", 1, MSG_NOSIGNAL);
                         }});
    // The name is already taken by a built-in command, so this must replace it and not add a
    // second entry.
    console->addCommand({"version", "replaced", [](int fd, const std::string&) { ::send(fd, "V", 1, MSG_NOSIGNAL); }});
    auto client = connectClient();

    // The line splits at spaces into the command and the tokens "a", "", "b\t" and "c\r". Trimmed
    // and joined again they give "a  b c", with both spaces kept.
    EXPECT_EQ(exchange(*client, "echo a  b\t c\r"), "E> ");
    EXPECT_EQ(exchange(*client, "\techo x"), "E> ");
    EXPECT_EQ(exchange(*client, "version"), "V> ");
    // Each token is trimmed; the empty token of a double space stays.
    EXPECT_EQ(seen, (std::vector<std::string> {"a  b c", "x"}));
}

TEST_F(ConsoleTest, DirectRepliesAreExact)
{
    const std::string invalidTouch = "touch: invalid arguments.\n> ";
    // Replies are compared byte for byte, including those without a newline before the prompt. A
    // leading space makes the command name empty, so " help" is unknown. A double space adds an
    // empty argument, so "touch tap  10 20" is invalid. The value 1e39 is beyond the range of a
    // float. Unknown directives of touch and director answer with the prompt alone.
    const struct
    {
        std::string line;
        std::string reply;
    } cases[] = {
        {"HELP", kUnknown + kPrompt},
        {" help", kUnknown + kPrompt},
        {"", kUnknown + kPrompt},
        {"\t", kUnknown + kPrompt},
        {"nosuch arg", kUnknown + kPrompt},
        {"version", std::string(kiteVersion()) + "\n> "},
        {"version\r", std::string(kiteVersion()) + "\n> "},
        {"allocator",
         "allocator diagnostics not available. KT_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in ktConfig> "},
        {"debugmsg", "Debug message is: off\n> "},
        {"debugmsg maybe", "Debug message is: off\n> "},
        {"fileutils bogus", "Unsupported argument: 'bogus'. Supported arguments: 'flush' or nothing> "},
        {"texture x y", "Unsupported argument: 'x y'. Supported arguments: 'flush' or nothing> "},
        {"projection 4d", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n> "},
        {"projection 4d\r", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n> "},
        {"touch tap 10 x", invalidTouch},
        {"touch tap 10 20 30", invalidTouch},
        {"touch tap 10", invalidTouch},
        {"touch tap  10 20", invalidTouch},
        {"touch tap 10 20x", invalidTouch},
        {"touch tap 1e39 2", invalidTouch},
        {"touch swipe 1 2 3", invalidTouch},
        {"touch swipe 0 0 100000 0", invalidTouch},
        {"touch poke 1 2", kPrompt},
        {"touch", kPrompt},
        {"director bogus", kPrompt},
        {"resolution -5 10 0", "resolution: invalid arguments.\n> "},
        {"resolution 10 10 9", "resolution: invalid arguments.\n> "},
        {"resolution abc", "resolution: invalid arguments.\n> "},
        {"upload", std::string("upload: invalid args! Type 'help' for options\n") + '\0' + kPrompt},
    };
    auto client = connectClient();
    for (const auto& c : cases)
        EXPECT_EQ(exchange(*client, c.line), c.reply) << "line: '" << c.line << "'";

    // The byte after "upload" is taken; the rest of the line is a line of its own.
    EXPECT_EQ(exchange(*client, "uploadxversion"),
              std::string("upload: invalid args! Type 'help' for options\n") + '\0' + kPrompt);
    // The byte after "upload" is the x, so the rest is read as "version" and answered with a reply
    // of its own.
    EXPECT_EQ(client->readUntil(kPrompt), std::string(kiteVersion()) + "\n> ");

    // None of them queued any work.
    console->drainMainThreadQueue();
    // After the drain there is no touch, no changed resolution and no late reply, so the refused
    // lines left nothing in the queue.
    EXPECT_TRUE(view->touches.empty());
    EXPECT_TRUE(view->getDesignResolutionSize().equals(Size(GLTestContext::kWidth, GLTestContext::kHeight)));
    EXPECT_EQ(client->readFor(30), "");
}

TEST_F(ConsoleTest, HelpTextsOfDirectorAndTouchHaveTheirExactLengths)
{
    auto client = connectClient();
    // Reading up to the text's last words keeps the prompt out of the size. The bare prompt that
    // follows shows that no further byte, such as a terminating zero, was sent between them.
    std::string director = exchange(*client, "director -h", "earlier\n");
    EXPECT_EQ(director.size(), 329u);
    EXPECT_EQ(director.substr(0, 31), "available director directives:\n");
    EXPECT_EQ(client->readUntil(kPrompt), kPrompt);

    std::string touch = exchange(*client, "touch help", "(x2,y2).\n");
    EXPECT_EQ(touch.size(), 132u);
    EXPECT_EQ(touch.substr(0, 28), "available touch directives:\n");
    EXPECT_EQ(client->readUntil(kPrompt), kPrompt);
}

TEST_F(ConsoleTest, LongLinesAreCutAndTheRestIsReadAsTheNextLine)
{
    auto client = connectClient();
    // The 511 characters fill one line without a newline and are answered as an unknown command.
    // Reading then goes on at "version", so one send gives two replies.
    client->send(std::string(511, 'x') + "version\n");
    EXPECT_EQ(client->readUntil(kPrompt), kUnknown + kPrompt);
    EXPECT_EQ(client->readUntil(kPrompt), std::string(kiteVersion()) + "\n> ");
}

// ---- main-thread commands -----------------------------------------------------------------

TEST_F(ConsoleTest, DumpsAreMadeOnTheMainThread)
{
    auto client = connectClient();

    EXPECT_EQ(exchangeOnMainThread(*client, "config", kPrompt), Configuration::getInstance()->getInfo() + kPrompt);
    // A cached texture's line holds "=> ": the reply ends at the prompt after the summary line.
    EXPECT_EQ(exchangeOnMainThread(*client, "texture"),
              director->getTextureCache()->getCachedTextureInfo() + kPrompt);
    EXPECT_EQ(exchangeOnMainThread(*client, "resolution"),
              "Window Size:\n\t256 x 256 (points)\n\t256 x 256 (pixels)\n\t256 x 256 (design resolution)\n"
              "Resolution Policy: 0\nVisible Rect:\n\torigin: 0 x 0\n\tsize: 256 x 256\n> ");
    EXPECT_EQ(exchangeOnMainThread(*client, "fps"), "FPS is: off\n> ");
    EXPECT_EQ(exchangeOnMainThread(*client, "projection"), "Current projection: 3d\n> ");
    // No scene is running in this test, so the dump has only its total.
    EXPECT_EQ(exchangeOnMainThread(*client, "scenegraph"), "\nTotal Nodes: 0\n> ");

    // The read ends at the last heading, because the cache entries below it depend on what was
    // looked up before.
    std::string files = exchangeOnMainThread(*client, "fileutils", "\nFull Path Cache:\n");
    EXPECT_EQ(files.substr(0, 15), "\nSearch Paths:\n");
    EXPECT_NE(files.find("\nResolution Order:\n"), std::string::npos);
    EXPECT_NE(files.find("\nWriteble Path:\n" + writable.string() + "/\n"), std::string::npos);
}

TEST_F(ConsoleTest, SettersChangeTheEngineOnlyWhenTheQueueIsDrained)
{
    auto* dl = static_cast<DisplayLinkDirector*>(director);
    // The order of the rows matters. Each check must be false until its own line has run, so
    // "director resume" relies on the pause before it, and "projection 3d" on the switch to 2d.
    const struct
    {
        const char* line;
        std::function<bool()> done;
    } cases[] = {
        {"director pause", [&] { return director->isPaused(); }},
        {"director resume", [&] { return !director->isPaused(); }},
        {"director stop", [&] { return dl->isAnimationStopped(); }},
        {"director start", [&] { return !dl->isAnimationStopped(); }},
        {"fps on", [&] { return director->isDisplayStats(); }},
        {"fps off", [&] { return !director->isDisplayStats(); }},
        {"projection 2d", [&] { return director->getProjection() == Director::Projection::_2D; }},
        {"projection 3d", [&] { return director->getProjection() == Director::Projection::_3D; }},
        {"resolution 128 64 2",
         [&] {
             return view->getDesignResolutionSize().equals(Size(128, 64))
                 && view->getResolutionPolicy() == ResolutionPolicy::FIT_LETTERBOX;
         }},
    };
    auto client = connectClient();
    for (const auto& c : cases) {
        // The prompt only says that the command was accepted. The engine must still be unchanged
        // when it arrives, since the change itself belongs to the main thread.
        EXPECT_EQ(exchange(*client, c.line), kPrompt) << c.line;
        EXPECT_FALSE(c.done()) << c.line << " ran before the drain";
        console->drainMainThreadQueue();
        EXPECT_TRUE(c.done()) << c.line;
    }
}

TEST_F(ConsoleTest, SceneGraphIsWalkedDepthFirst)
{
    Scene* scene = Scene::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->setTag(1);
    b->setTag(2);
    c->setTag(3);
    a->addChild(b);
    scene->addChild(a);
    scene->addChild(c);
    director->runWithScene(scene);
    // The scene becomes the running one during a loop, so one turn is needed before the dump can
    // show it.
    static_cast<DisplayLinkDirector*>(director)->mainLoop();
    ASSERT_EQ(director->getRunningScene(), scene);

    // The scene's default camera is its first child.
    ASSERT_EQ(scene->getChildrenCount(), 3L);
    // The camera is not created by the test, so it is fetched from the children for its
    // description to be part of the expected text.
    Node* camera = scene->getChildren().at(0);
    ASSERT_TRUE(camera != a && camera != c);

    auto client = connectClient();
    // The number of dashes is the depth below the scene. Node b has two because it hangs under a,
    // and it comes before c because a subtree is finished before the next sibling. The total of 5
    // counts the scene and the camera too.
    EXPECT_EQ(exchangeOnMainThread(*client, "scenegraph"),
              "\n " + scene->getDescription() + "\n- " + camera->getDescription() + "\n- " + a->getDescription()
                  + "\n-- " + b->getDescription() + "\n- " + c->getDescription() + "\nTotal Nodes: 5\n> ");
}

TEST_F(ConsoleTest, TapsAndSwipesReachTheViewInOrder)
{
    // A swipe moves one unit per step along its longer axis and scales the other. From 0,0 to 10,5
    // there are ten steps of 1 and 0.5, which give a begin at the start, nine moves and an end at
    // 10,5. A swipe without length has no moves, just a begin and an end.
    const struct
    {
        const char* line;
        std::vector<TouchRecord> touches; // ids ignored
    } cases[] = {
        {"touch tap 12 34.5", {{'B', 0, 12, 34.5f}, {'E', 0, 12, 34.5f}}},
        {"touch swipe 0 0 10 5",
         {{'B', 0, 0, 0}, {'M', 0, 1, 0.5f}, {'M', 0, 2, 1}, {'M', 0, 3, 1.5f}, {'M', 0, 4, 2}, {'M', 0, 5, 2.5f}, {'M', 0, 6, 3}, {'M', 0, 7, 3.5f}, {'M', 0, 8, 4}, {'M', 0, 9, 4.5f}, {'E', 0, 10, 5}}},
        // Along y, backwards, x fixed.
        {"touch swipe 5 5 5 2", {{'B', 0, 5, 5}, {'M', 0, 5, 4}, {'M', 0, 5, 3}, {'E', 0, 5, 2}}},
        // Equal distances take y as the main axis.
        {"touch swipe 3 0 0 3", {{'B', 0, 3, 0}, {'M', 0, 2, 1}, {'M', 0, 1, 2}, {'E', 0, 0, 3}}},
        {"touch swipe 2 2 2 2", {{'B', 0, 2, 2}, {'E', 0, 2, 2}}},
    };
    auto client = connectClient();
    for (const auto& c : cases) {
        // The view keeps its records across commands, so they are dropped before each row.
        view->touches.clear();
        EXPECT_EQ(exchange(*client, c.line), kPrompt);
        EXPECT_TRUE(view->touches.empty()) << c.line << " touched before the drain";
        console->drainMainThreadQueue();

        ASSERT_EQ(view->touches.size(), c.touches.size()) << c.line;
        for (size_t i = 0; i < c.touches.size(); ++i) {
            const TouchRecord& got = view->touches[i];
            EXPECT_EQ(got.phase, c.touches[i].phase) << c.line << " #" << i;
            EXPECT_FLOAT_EQ(got.x, c.touches[i].x) << c.line << " #" << i;
            EXPECT_FLOAT_EQ(got.y, c.touches[i].y) << c.line << " #" << i;
            // The table does not fix the id, but all events of one gesture must carry the same
            // one, or the view would see separate touches.
            EXPECT_EQ(got.id, view->touches[0].id) << c.line << " #" << i;
        }
    }
}

// ---- uploads ------------------------------------------------------------------------------------

TEST_F(ConsoleTest, UploadWritesDecodedBytesIntoTheWritableFolder)
{
    // Four base64 characters stand for three bytes, so QUJD is "ABC", and RA== is the single byte
    // "D". AP8A decodes to 00 FF 00, which needs the explicit length 3 in the expected string. It
    // shows that zero bytes do not end the content.
    const struct
    {
        const char* line;
        const char* file;
        std::string content;
    } cases[] = {
        {"upload x.bin QUJD", "x.bin", "ABC"},
        {"upload y.bin QUJDRA==", "y.bin", "ABCD"},
        {"upload x.bin RA==\r", "x.bin", "D"}, // an existing file is truncated
        {"upload empty.bin ", "empty.bin", ""},
        {"upload bin.dat AP8A", "bin.dat", std::string("\0\xff\0", 3)},
    };
    auto client = connectClient();
    for (const auto& c : cases) {
        // The file is read only after the prompt has come back, which means that the upload is
        // complete.
        EXPECT_EQ(exchange(*client, c.line), kPrompt) << c.line;
        EXPECT_EQ(consoleReadFile(writable / c.file), c.content) << c.line;
    }
}

TEST_F(ConsoleTest, UploadRefusesNamesOutsideTheWritableFolder)
{
    // Two kinds of refusal are told apart. Names with a forbidden spelling fail before a file is
    // opened, while the three prepared entries have ordinary names and fail when the file is to be
    // created.
    const std::string invalid = std::string("upload: invalid file name!\n") + '\0';
    const std::string cannot = std::string("can't create file!\n") + '\0';

    // Traps inside the writable folder: a link out, a hard link to a file
    // outside, and a directory.
    std::ofstream(root / "outside.txt") << "keep";
    std::ofstream(root / "outside2.txt") << "keep";
    fs::create_symlink(root / "outside.txt", writable / "link.bin");
    // A hard link has an ordinary name inside the folder, so its path does not show that the same
    // data is also reachable outside. Writing to it would change outside2.txt.
    fs::create_hard_link(root / "outside2.txt", writable / "hard.bin");
    fs::create_directory(writable / "dir");

    const struct
    {
        const char* name;
        std::string reply;
    } cases[] = {
        {"a:b", invalid},
        {"../x", invalid},
        {"/tmp/x", invalid},
        {"..", invalid},
        {"a..b", invalid},
        {".", invalid},
        {"a|b", invalid},
        {"a\\b", invalid},
        {"link.bin", cannot},
        {"hard.bin", cannot},
        {"dir", cannot},
    };
    auto client = connectClient();
    const std::string version = std::string(kiteVersion()) + "\n> ";
    for (const auto& c : cases) {
        // The rest of a refused line may be read as further lines; "version"
        // marks the end of this case's replies.
        client->send(std::string("upload ") + c.name + " QUJD\nversion\n");
        // Reading on to the version text and not to the first prompt collects the replies to any
        // leftover part of the line, so the next row starts with nothing pending.
        std::string replies = client->readUntil(version);
        // Only the front of the collected text is compared, that is the expected message and the
        // prompt after it. How many further replies follow is left open.
        EXPECT_EQ(replies.substr(0, c.reply.size() + 2), c.reply + kPrompt) << c.name;
    }

    EXPECT_EQ(consoleReadFile(root / "outside.txt"), "keep");
    EXPECT_EQ(consoleReadFile(root / "outside2.txt"), "keep");
    // This is where "../x" would have landed, one level above the writable folder.
    EXPECT_FALSE(fs::exists(root / "x"));
    // A file of this name may exist for other reasons, so the check fails only if it holds the
    // uploaded bytes.
    EXPECT_FALSE(fs::exists("/tmp/x") && consoleReadFile("/tmp/x") == "ABC");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(writable))
        names.push_back(entry.path().filename().string());
    // A directory lists its entries in no fixed order, so the names are sorted. Only the three
    // prepared entries may be there, which also rules out empty files left by a refused upload.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> {"dir", "hard.bin", "link.bin"}));
}

TEST_F(ConsoleTest, UploadOverTheSizeCapLeavesNoFile)
{
    // The cap counts decoded bytes. QUJD has four characters but only three bytes, so it just
    // fits. The second upload decodes to the nine bytes "ABCDEFGHI" and does not.
    console->setMaxUploadSize(3);
    auto client = connectClient();

    EXPECT_EQ(exchange(*client, "upload fits.bin QUJD"), kPrompt);
    EXPECT_EQ(consoleReadFile(writable / "fits.bin"), "ABC");

    // The rest of the data is dropped, not read as commands.
    EXPECT_EQ(exchange(*client, "upload big.bin QUJDREVGR0hJ"), "upload: file too large!\n> ");
    // Part of the data may have been written before the cap was reached, and such a partial file
    // must not remain.
    EXPECT_FALSE(fs::exists(writable / "big.bin"));
    // A direct answer shows that the refused data was consumed up to the end of its line.
    EXPECT_EQ(exchange(*client, "version"), std::string(kiteVersion()) + "\n> ");
}

// ---- clients and log forwarding ------------------------------------------------------------------

TEST_F(ConsoleTest, ExitClosesOnlyTheSendingClient)
{
    auto a = connectClient();
    auto b = connectClient();

    a->send("exit\n");
    std::string before;
    // The received bytes are empty because connectClient() has already read the greeting, and
    // "exit" sends nothing before it closes.
    ASSERT_TRUE(a->waitClosed(&before));
    EXPECT_EQ(before, ""); // no prompt after exit

    EXPECT_EQ(exchange(*b, "version"), std::string(kiteVersion()) + "\n> ");
}

TEST_F(ConsoleTest, ClientsThatGoAwayAreDroppedAndTheirSocketsClosed)
{
    // Taken before any client exists. Both ends of a connection live in this process, so each
    // client adds two descriptors, its own and the console's.
    const size_t baseline = openDescriptors();
    {
        // The clients leave in three different states: idle, with a reply still queued for the
        // main thread, and in the middle of a line.
        auto quiet = connectClient();
        auto queued = connectClient();
        queued->send("scenegraph\n");
        EXPECT_EQ(queued->readUntil(kPrompt), kPrompt);
        auto halfLine = connectClient();
        halfLine->send("vers");
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The console notices a closed connection on its own thread, so the count is polled until it
    // falls or three seconds have passed.
    while (openDescriptors() > baseline && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The count must match exactly. A lower one would mean that a descriptor was closed which did
    // not belong to a client.
    EXPECT_EQ(openDescriptors(), baseline);

    // The reply queued for the departed client goes nowhere; others are served.
    console->drainMainThreadQueue();
    auto next = connectClient();
    EXPECT_EQ(exchange(*next, "version"), std::string(kiteVersion()) + "\n> ");
}

TEST_F(ConsoleTest, LogLinesReachEveryClientOnlyWhileForwarding)
{
    auto a = connectClient();
    auto b = connectClient();

    kite::log("not forwarded");
    EXPECT_EQ(a->readFor(50), "");

    // One client switches the forwarding on, but the setting belongs to the console, so both
    // clients receive the lines below.
    EXPECT_EQ(exchange(*a, "debugmsg on"), kPrompt);
    EXPECT_TRUE(console->isForwardingLogs());
    kite::log("line %d", 1);
    // The join makes sure that the second line is logged before the reads begin, and it keeps the
    // order of the two lines fixed.
    std::thread([] { kite::log("from a thread"); }).join();
    for (TestClient* client : {a.get(), b.get()}) {
        EXPECT_EQ(client->readUntil("line 1\n"), "line 1\n");
        EXPECT_EQ(client->readUntil("from a thread\n"), "from a thread\n");
    }
    EXPECT_EQ(exchange(*b, "debugmsg"), "Debug message is: on\n> ");

    // The other client switches it off again. The prompt has arrived before the next log call, so
    // that line must not be forwarded.
    EXPECT_EQ(exchange(*b, "debugmsg off"), kPrompt);
    kite::log("off again");
    EXPECT_EQ(a->readFor(50), "");
    EXPECT_EQ(getLogConsoleSink(), nullptr);

    // A console destroyed while forwarding takes its sink with it.
    EXPECT_EQ(exchange(*a, "debugmsg on"), kPrompt);
    EXPECT_NE(getLogConsoleSink(), nullptr);
    console->stop();
    console->release();
    // Keeps TearDown from stopping and releasing the console a second time.
    console = nullptr;
    EXPECT_EQ(getLogConsoleSink(), nullptr);
    // Logging must still work once the console is gone. A sink left installed would make this call
    // reach a destroyed object.
    kite::log("no console");
}

// ---- listening ---------------------------------------------------------------------------------------

TEST(ConsoleListenTest, ListensOnLoopbackByDefaultAndAgainAfterStop)
{
    // These tests use no fixture, since listening needs neither a Director nor a view.
    Console* console = new Console();
    const int port = freePort();

    ASSERT_TRUE(console->listenOnTCP(port));
    EXPECT_TRUE(console->isRunning());
    // The kernel's hex form of 127.0.0.1. Comparing the whole list also shows that there is no
    // second listener on the port.
    EXPECT_EQ(listeningAddresses(port), std::vector<std::string> {"0100007F"});
    // A running console refuses another listen call, and the first listener must survive the
    // refusal.
    EXPECT_FALSE(console->listenOnTCP(freePort()));
    EXPECT_EQ(listeningAddresses(port).size(), 1u);
    {
        TestClient client(port);
        EXPECT_EQ(client.readUntil(kPrompt), kPrompt);
    }

    console->stop();
    EXPECT_FALSE(console->isRunning());
    EXPECT_TRUE(listeningAddresses(port).empty());

    // The same console and the same port are used again right after the stop, so stopping must
    // have released the port and left the object ready for a new start.
    ASSERT_TRUE(console->listenOnTCP(port));
    {
        TestClient client(port);
        EXPECT_EQ(client.readUntil(kPrompt), kPrompt);
    }
    console->release(); // stops the running console
    EXPECT_TRUE(listeningAddresses(port).empty());
}

TEST(ConsoleListenTest, BindAddressesAndBadArguments)
{
    const struct
    {
        const char* address;
        bool listens;
        const char* listed;
    } cases[] = {
        {"", true, "0100007F"},
        {"127.0.0.2", true, "0200007F"},
        {"0.0.0.0", true, "00000000"}, // asked for explicitly
        {"not-an-address", false, ""},
        {"::1", false, ""},
        {"127.0.0.1 ", false, ""},
    };
    for (const auto& c : cases) {
        Console* console = new Console();
        console->setBindAddress(c.address);
        const int port = freePort();
        // A bad address is reported only here, by the listen call. The setter gives no result to
        // check.
        EXPECT_EQ(console->listenOnTCP(port), c.listens) << c.address;
        if (c.listens)
            EXPECT_EQ(listeningAddresses(port), std::vector<std::string> {c.listed}) << c.address;
        else
            EXPECT_TRUE(listeningAddresses(port).empty()) << c.address;
        console->release();
    }

    Console* console = new Console();
    // A TCP port has 16 bits, so -1 and 70000 lie outside its range. Passed on unchecked, 70000
    // would wrap to 70000 - 65536 = 4464.
    EXPECT_FALSE(console->listenOnTCP(-1));
    EXPECT_FALSE(console->listenOnTCP(70000));
    EXPECT_FALSE(console->listenOnFileDescriptor(-1));
    // An fd_set holds descriptors 0 to FD_SETSIZE - 1, so this is the first number that does not
    // fit.
    EXPECT_FALSE(console->listenOnFileDescriptor(FD_SETSIZE));
    // Descriptors that are no listening socket are refused and left open.
    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    const int unlistened = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(unlistened, 0);
    for (int fd : {pipeFds[0], pipeFds[1], unlistened}) {
        EXPECT_FALSE(console->listenOnFileDescriptor(fd)) << fd;
        // fcntl returns -1 for a closed descriptor, so any other result shows that it is still
        // open. After a refusal the caller keeps ownership, which is why the test closes each one
        // itself.
        EXPECT_NE(-1, fcntl(fd, F_GETFD)) << fd;
        close(fd);
    }
    EXPECT_FALSE(console->isRunning());
    console->release();
}

} // namespace
