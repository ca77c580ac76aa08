// kite-model-info on the model fixtures: counts, bones and boxes of every
// form, and the exit status for a file it cannot read.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// The tool's standard output and exit status.
std::string modelInfoRun(const std::string& arguments, int* status)
{
    // The string goes through the shell, so it can hold several files separated by spaces, and a
    // path itself must contain none. Error output is dropped and only standard output is captured.
    const std::string command = std::string(KITE_MODEL_INFO_PATH) + " " + arguments + " 2>/dev/null";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    // Leaves *status untouched, which is why the caller starts it at -1.
    if (!pipe)
        return output;
    char buffer[4096];
    size_t read;
    // Reads to the end before closing, so the tool is not cut off while writing.
    while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, read);
    // pclose returns a wait status, not the exit code. A tool ended by a signal has no exit code
    // and is reported as -1.
    const int result = pclose(pipe);
    *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

} // namespace

TEST(ModelInfoTest, PrintsCountsBonesAndBoxes)
{
    const std::string data = std::string(KITE_TEST_DATA_DIR) + "/3d/";
    int status = -1;
    // Four files in one run, so the lines below are searched in the joined output and their order
    // is not checked.
    const std::string output = modelInfoRun(data + "cube.obj " + data + "cube.c3b " + data + "strip.c3t " + data
                                                + "strip_old.c3b",
                                            &status);
    EXPECT_EQ(status, 0) << output;
    for (const char* line : {
             "  format: obj\n",
             "    mesh: 24 vertices of 32 bytes, 3 attributes, 2 parts\n",
             "      part \"1\": 18 indices\n",
             "    node \"side0\": 1 parts, 0 children\n",
             "  format: c3b, version 0.5\n",
             "  box (-1, -1, -1) - (1, 1, 1)\n",
             "  format: c3t, version 0.6\n",
             "    mesh: 6 vertices of 64 bytes, 5 attributes, 1 parts\n",
             "  skeletons: 1, nodes: 1\n",
             "      node \"tip\": 0 parts, 0 children\n",
             "      part \"strip_part\" material \"strip_mat\", 2 bones\n",
             "  box (0, 0, 0) - (1, 2, 0)\n",
             "  animation: 1 s, 2 bones\n",
             "  format: c3b, version 0.2\n",
             "  skin bones: 2\n",
             "    bone \"tip\"\n",
         })
        EXPECT_NE(output.find(line), std::string::npos) << line << "\nin:\n"
                                                        << output;

    // The status still holds 0 from the first run, so a 1 must come from this one.
    modelInfoRun(data + "missing.c3b", &status);
    EXPECT_EQ(status, 1);
}
