// The screen density a game reads in a running kite-app comes from the
// app's own device settings, the device kind and the screen's scale, and
// agrees with the platform and the view's scale the same settings give.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

TEST(DeviceDensity, TheDPIFollowsTheDeviceKindAndTheScreensScale)
{
    struct Case
    {
        std::vector<std::string> environment;
        const char* answers; // the density twice, the platform, the view's scale
    };
    const Case cases[] = {
        {{"KITE_DEVICE_KIND=tablet", "KITE_CONTENT_SCALE=2"}, "264 264 5 2"},
        {{"KITE_DEVICE_KIND=phone", "KITE_CONTENT_SCALE=2"}, "326 326 4 2"},
        {{"KITE_DEVICE_KIND=phone", "KITE_CONTENT_SCALE=3"}, "489 489 4 3"},
        {{"KITE_DEVICE_KIND=tablet", "KITE_CONTENT_SCALE="}, "132 132 5 1"},
        {{"KITE_DEVICE_KIND=", "KITE_CONTENT_SCALE=1.5"}, "244 244 4 1.5"},
        {{"KITE_DEVICE_KIND=", "KITE_CONTENT_SCALE="}, "163 163 4 1"},
    };
    TempFolder bundle;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"lua(
        local view = kt.Director:getInstance():getOpenGLView()
        release_print("device " .. kt.Device:getDPI() .. " " .. kt.Device:getDPI() .. " "
            .. kt.Application:getInstance():getTargetPlatform() .. " " .. view:getContentScaleFactor())
    )lua");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment[0] + " " + c.environment[1]);
        TempFolder documents;
        AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1"}, c.environment);
        ASSERT_EQ(0, run.status) << run.out << run.err;
        EXPECT_NE(-1, lineIndex(run.lines, std::string("[LUA-print] device ") + c.answers)) << run.out;
    }
}

} // namespace test
} // namespace kite
