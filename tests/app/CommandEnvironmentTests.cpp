#include "app/CommandEnvironment.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorvella
{

#if JUCE_LINUX
// Without a display, a Qt-based plugin is told to draw off screen, unless the caller chose a
// platform for it; with a display, nothing changes.
TEST (CommandEnvironment, QtDrawsOffScreenWhereThereIsNoDisplay)
{
    struct Case
    {
        std::optional<std::string> display, wayland, qtBefore;
        const char* qtAfter;    // nullptr: still unset
    };

    const Case cases[] = {
        { std::nullopt, std::nullopt, std::nullopt, "offscreen" },
        { std::string(), std::string(), std::nullopt, "offscreen" },
        { std::nullopt, std::nullopt, std::string ("xcb"), "xcb" },
        { std::string (":0"), std::nullopt, std::nullopt, nullptr },
        { std::nullopt, std::string ("wayland-0"), std::nullopt, nullptr },
    };

    for (const auto& c : cases)
    {
        test::ScopedEnvironment environment;
        environment.set ("DISPLAY", c.display).set ("WAYLAND_DISPLAY", c.wayland).set ("QT_QPA_PLATFORM", c.qtBefore);
        prepareCommandEnvironment();

        const auto* after = std::getenv ("QT_QPA_PLATFORM");
        SCOPED_TRACE (c.display.value_or ("(unset)") + " " + c.wayland.value_or ("(unset)") + " " + c.qtBefore.value_or ("(unset)"));

        if (c.qtAfter == nullptr)
            EXPECT_EQ (after, nullptr);
        else
            EXPECT_STREQ (after != nullptr ? after : "(unset)", c.qtAfter);
    }
}
#endif

} // namespace quorvella
