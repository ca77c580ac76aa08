// The shared ring of strings: full and empty are reported and change
// nothing, strings come out oldest first across the wrap, and sizes from
// scripts cost nothing until strings are stored.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dare/SharedRef.h"
#include "app/dare/StringBuffer.h"

namespace {

SharedRef<StringBuffer> bufferOf(int32_t size)
{
    return SharedRef<StringBuffer>::adopt(new StringBuffer(size));
}

// One step on a buffer: "put x", "get", and what it answers and prints.
struct Step
{
    const char* action;
    std::string answer;
    const char* printed;
};

void runSteps(StringBuffer* buffer, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        const std::string action = step.action;
        testing::internal::CaptureStdout();
        std::string answer;
        if (action.compare(0, 4, "put ") == 0)
            answer = buffer->put(action.substr(4)) ? "true" : "false";
        else if (action == "get")
            answer = buffer->get();
        else if (action == "isFull")
            answer = buffer->isFull() ? "true" : "false";
        else if (action == "isEmpty")
            answer = buffer->isEmpty() ? "true" : "false";
        else if (action == "length")
            answer = std::to_string(buffer->length());
        else if (action == "size")
            answer = std::to_string(buffer->size());
        EXPECT_EQ(answer, step.answer) << action;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), step.printed) << action;
    }
}

} // namespace

TEST(StringBuffer, FillsEmptiesAndWrapsOldestFirst)
{
    auto buffer = bufferOf(2);
    runSteps(buffer.get(), {
                               {"isEmpty", "true", ""},
                               {"put a", "true", ""},
                               {"put b", "true", ""},
                               {"isFull", "true", ""},
                               {"put c", "false", "is FULL\n"},
                               {"get", "a", ""},
                               {"length", "1", ""},
                               {"put c", "true", ""},
                               {"get", "b", ""},
                               {"get", "c", ""},
                               {"get", "", "is EMPTY\n"},
                               {"length", "0", ""},
                               {"size", "2", ""},
                           });
}

TEST(StringBuffer, EmptySizesDistroyAndCreate)
{
    // Size 0 is full and empty at once; so is a negative size, and a buffer after distroy.
    for (int32_t size : {0, -5}) {
        auto buffer = bufferOf(size);
        runSteps(buffer.get(), {{"isFull", "true", ""}, {"isEmpty", "true", ""}, {"put a", "false", "is FULL\n"}, {"get", "", "is EMPTY\n"}, {"size", "0", ""}});
    }
    auto buffer = bufferOf(3);
    buffer->put("a");
    buffer->distroy();
    runSteps(buffer.get(), {{"size", "0", ""}, {"put a", "false", "is FULL\n"}, {"get", "", "is EMPTY\n"}});
    buffer->create(1);
    runSteps(buffer.get(), {{"put x", "true", ""}, {"put y", "false", "is FULL\n"}});
    // create on a buffer that holds strings drops them.
    buffer->create(2);
    runSteps(buffer.get(), {{"isEmpty", "true", ""}, {"put z", "true", ""}, {"get", "z", ""}});
}

TEST(StringBuffer, AHugeSizeFromAScriptAllocatesOnlyWhatIsStored)
{
    auto buffer = bufferOf(0);
    buffer->create(4000000000u);
    const std::string zeroes("x\0y", 3);
    runSteps(buffer.get(), {{"isFull", "false", ""}, {"size", std::to_string(int32_t(4000000000u)), ""}});
    EXPECT_TRUE(buffer->put(zeroes));
    EXPECT_TRUE(buffer->put("second"));
    EXPECT_EQ(buffer->get(), zeroes);
    EXPECT_EQ(buffer->get(), "second");
}
