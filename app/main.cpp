// kite-app: the game runtime. Starts like the phone app (see AppController
// for the launch order and AppRunner for the run loop); kite-app --help
// lists the options, the life-cycle signals and the settings.

#include <cstdio>
#include <memory>
#include <string>

#include "app/platform/AppPlatform.h"
#include "app/startup/AppDelegate.h"
#include "app/startup/AppOptions.h"
#include "app/startup/AppRunner.h"
#include "app/startup/LifecycleSignals.h"

// The one application object, made before main runs.
static const std::unique_ptr<kite::ApplicationProtocol> s_sharedApplication
    = kite::AppPlatform::getInstance()->makeApplication(std::make_unique<kite::AppDelegate>());

int main(int argc, char** argv)
{
    // Before any thread starts, so that every thread inherits the block.
    kite::LifecycleSignals::holdNotificationsForTheFrameLoop();
    kite::AppOptions options;
    std::string error;
    if (!kite::AppOptions::parse(argc, argv, &options, &error)) {
        std::fprintf(stderr, "kite-app: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(kite::AppOptions::usage().c_str(), stdout);
        return 0;
    }
    return kite::AppRunner::run(options);
}
