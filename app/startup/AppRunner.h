#pragma once
// The platform's run loop for kite-app: sets the bundle and the writable
// folder, launches the application controller, then draws frames until the
// frame limit, a terminate notification or the end of the Director, taking
// the pending life-cycle notifications between frames.

#include "app/startup/AppOptions.h"

namespace kite {

class AppRunner
{
public:
    // The exit status of a run whose start script did not run to its end.
    static constexpr int kStartFailedStatus = 3;

    // The exit status: 0 for a normal end, 1 when the game could not be
    // shown or the screenshot could not be saved, kStartFailedStatus, or
    // the status the scripts gave os.exit.
    static int run(const AppOptions& options);
};

} // namespace kite
