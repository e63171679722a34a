#include "support/PrivateSharedMemory.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdlib>

// The window tests run on a display of their own, started before the framework connects to X,
// and with a /dev/shm of their own (see PrivateSharedMemory.h).
int main (int argc, char** argv)
{
    quorvella::test::usePrivateSharedMemory();
    testing::InitGoogleTest (&argc, argv);
    std::unique_ptr<quorvella::test::XvfbServer> display;

    if (! testing::GTEST_FLAG (list_tests))
    {
        display = std::make_unique<quorvella::test::XvfbServer>();

        if (! display->isRunning())
        {
            std::fprintf (stderr, "could not start Xvfb\n");
            return 1;
        }

        setenv ("DISPLAY", display->display().c_str(), 1);

        // Without a window manager some of the framework's window properties name atoms that do
        // not exist yet. The harness, as an application, has the framework's forgiving X error
        // handler; a test program would otherwise get Xlib's, which ends the process.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    }

    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
    }

    return result;
}
