// The root view controller's orientation answers follow the landscape flag.

#include <gtest/gtest.h>

#include "app/startup/RootViewController.h"

namespace kite {

TEST(RootViewController, OrientationAnswersFollowTheLandscapeFlag)
{
    const struct
    {
        bool landscape;
        bool accepts[5]; // orientation values 0 .. 4
        // One bit for each orientation value, 1 << value: 24 is 8 + 16, the bits of 3 and 4, and 6
        // is 2 + 4, the bits of 1 and 2. A row's mask must agree with the true entries of its
        // accepts.
        unsigned mask;
    } cases[] = {
        {true, {false, false, false, true, true}, 24},
        {false, {false, true, true, false, false}, 6},
    };
    for (const auto& c : cases) {
        RootViewController controller;
        controller.setLandscape(c.landscape);
        for (int orientation = 0; orientation <= 4; ++orientation)
            EXPECT_EQ(c.accepts[orientation], controller.shouldAutorotateToInterfaceOrientation(orientation))
                << "landscape " << c.landscape << ", orientation " << orientation;
        // One past the table: a value outside 0 .. 4 is refused whichever way the flag points.
        EXPECT_FALSE(controller.shouldAutorotateToInterfaceOrientation(5));
        EXPECT_EQ(c.mask, controller.supportedInterfaceOrientations());
        EXPECT_EQ(c.landscape, controller.shouldAutorotate());
        EXPECT_TRUE(controller.prefersStatusBarHidden());
    }
}

} // namespace kite
