// The generator's lenient argument style (arguments=lenient): the
// descriptions it takes and the ones it refuses, with their file and line.
// What the style's readers do to script arguments is run in kite-app by
// tests/app/lua/LenientArgumentsTest.cpp.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace kite {
namespace {

// The status of the generator's --check of the text and what it wrote to
// standard error.
int checkDescription(const std::string& text, std::string* message)
{
    // Named after this process: other test runs share the temporary folder.
    const std::string stem = ::testing::TempDir() + "kite_lenient_" + std::to_string(getpid());
    const std::string path = stem + ".bindings";
    const std::string errPath = stem + ".err";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const std::string command = std::string(KITE_PYTHON) + " " + KITE_BINDINGS_GEN + " --check " + path + " 2> " + errPath;
    const int status = std::system(command.c_str());
    std::ifstream in(errPath);
    message->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!message->empty())
        message->replace(0, path.size(), "<file>");
    std::remove(path.c_str());
    std::remove(errPath.c_str());
    return status;
}

TEST(LuaLenientArguments, GeneratorTakesTheStyleAndRefusesWhatItCannotRead)
{
    const std::string lenient = "module kt binding=x types=bare arguments=lenient\n"
                                "section s \"S\"\nclass C : - header=x.h\n";
    const std::string strict = "module kt\nsection s \"S\"\nclass C : - header=x.h\n";
    const struct
    {
        std::string text;
        const char* message; // empty: accepted
    } cases[] = {
        {lenient + "method a static : pushed a(fixed(true), bytes data, path p, const char* t = nullptr, int n)\n"
                   "method b : long b(bool on, long size, any skipped = 0)\n"
                   "method c : void c(const char* text)\n",
         ""},
        {"module kt binding=x arguments=loose\n", "<file>:1: arguments= takes 'lenient'"},
        {"module kt binding=x manual=1x\n", "<file>:1: bad manual= name '1x'"},
        {lenient + "method a\n    void a(int x)\n    void a(const char* t)\n",
         "<file>:5: a method of an arguments=lenient module is one call of a native member function"},
        {lenient + "method new : C* new()\n", "<file>:4: a method of an arguments=lenient module is one call"},
        {lenient + "method a : void a(float x)\n", "<file>:4: 'float' is not a parameter of the lenient style"},
        {lenient + "method a : Vec2 a()\n", "<file>:4: 'Vec2' is not a result of the lenient style"},
        {lenient + "method a : void a(int x = 1)\n", "<file>:4: in the lenient style only a text has a default"},
        {lenient + "method a : void a(pushed p)\n", "<file>:4: 'pushed' is a result type only"},
        {lenient + "method a : bytes a()\n", "<file>:4: 'bytes' is a parameter type only"},
        {strict + "method a : void a(bytes data)\n", "<file>:4: bytes, path, fixed() and pushed belong to"},
        {strict + "method a : pushed a()\n", "<file>:4: bytes, path, fixed() and pushed belong to"},
    };
    for (const auto& c : cases) {
        std::string message;
        const int status = checkDescription(c.text, &message);
        if (std::string(c.message).empty()) {
            EXPECT_EQ(0, status) << c.text << "\n  got: " << message;
            continue;
        }
        EXPECT_NE(0, status) << c.text;
        EXPECT_EQ(0u, message.rfind(c.message, 0)) << c.text << "\n  got: " << message;
    }
}

} // namespace
} // namespace kite
