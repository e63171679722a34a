/*
 * Opens real main windows and follows their size between the screen and the stored size file. A
 * window takes its starting size from the file when it is constructed, and writes the size back
 * after a pause in resizing, on closing and on destruction; test mode cuts both directions. The
 * delayed write depends on a timer, so the tests run the message loop themselves, and between
 * those runs nothing can fire.
 */
#include "app/MainWindow.h"
#include "app/WindowSizeFile.h"
#include "ui/SynthHarnessComponent.h"

#include "support/IsolatedUserFolders.h"
#include "support/RecordingConsole.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    /** The user's folders isolated, no synthesizer to find and no JACK server in reach. */
    struct WindowFixture : testing::Test
    {
        WindowFixture()
        {
            environment.set ("JACK_DEFAULT_SERVER", "quorvella-no-server")
                       .set ("QUORVELLA_SYNTH_VST3", std::nullopt)
                       .set ("QUORVELLA_VST3_DIR", std::nullopt);
        }

        static void pump (int milliseconds)
        {
            // Timer callbacks are delivered by the message loop, so a pending store can happen
            // only while this runs.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
        }

        // Runs the message loop until the window's size change has settled (its timer has fired),
        // however long the machine takes.
        static void settle (const MainWindow& window)
        {
            // Gives up after 2000 rounds of 10 ms without failing by itself, so the caller's next
            // expectation has to notice a size that never settled.
            for (int waited = 0; window.isSizeSettling() && waited < 20000; waited += 10)
                pump (10);
        }

        juce::String storedSize() const
        {
            return windowSizeFile().loadFileAsString();
        }

        // These outlive the windows, which are locals of the test bodies; a size stored by a
        // window's destructor therefore still lands in the isolated folders.
        test::IsolatedUserFolders folders;
        test::ScopedEnvironment environment;
        test::RecordingConsole console;
    };
}

TEST_F (WindowFixture, FirstStartIsCentredAtTheDefaultSize)
{
    MainWindow window ("Quorvella Test Harness", {}, false, false, console);

    EXPECT_EQ (window.getName(), "Quorvella Test Harness");
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());
    EXPECT_EQ (window.getWidth(), 1060);
    EXPECT_EQ (window.getHeight(), 750);
    EXPECT_EQ (window.getScreenBounds().getCentre(), juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre());

    // Resized by a corner resizer, not by its border.
    auto corners = 0;

    // The cast yields null for other kinds of children, so this counts just the corner resizers.
    for (auto* child : window.getChildren())
        corners += dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr ? 1 : 0;

    EXPECT_EQ (corners, 1);
    ASSERT_NE (window.harnessComponent, nullptr);
    EXPECT_EQ (window.getContentComponent(), static_cast<juce::Component*> (window.harnessComponent));
}

TEST_F (WindowFixture, StoredSizeIsUsedAndChangesAreWrittenOnceSettled)
{
    // The file has to exist before the window is constructed, since that is when it is read.
    saveWindowSize (windowSizeFile(), 900, 640);

    MainWindow window ("Quorvella Test Harness", {}, false, false, console);
    EXPECT_EQ (window.getWidth(), 900);
    EXPECT_EQ (window.getHeight(), 640);

    // Each change starts the wait again; only the settled size is stored.
    window.setSize (800, 600);
    window.setSize (820, 610);
    EXPECT_TRUE (window.isSizeSettling());
    EXPECT_EQ (MainWindow::storeDelayMs, 200);
    // No message loop has run since the resizes, so the old content is certain here, however slow
    // the machine.
    EXPECT_EQ (storedSize(), R"({"winW": 900, "winH": 640})") << "not yet: only once the size has settled";

    settle (window);
    EXPECT_FALSE (window.isSizeSettling());
    EXPECT_EQ (storedSize(), R"({"winW": 820, "winH": 610})");

    // The width of 150 is what counts as collapsed; the file keeps the last size that was
    // accepted.
    window.setSize (150, 600);
    settle (window);
    EXPECT_EQ (storedSize(), R"({"winW": 820, "winH": 610})") << "a collapsed window is not stored";
}

TEST_F (WindowFixture, ClosingAndDestructionStoreTheSize)
{
    {
        MainWindow window ("Quorvella Test Harness", {}, false, false, console);
        window.setSize (700, 500);
        // Closing writes at once, without waiting for the pending timer: the message loop has not
        // run since the resize.
        window.closeButtonPressed();
        EXPECT_EQ (storedSize(), R"({"winW": 700, "winH": 500})");

        // With the file gone, its return after the scope proves that the destructor writes as
        // well.
        windowSizeFile().deleteFile();
    }

    EXPECT_EQ (storedSize(), R"({"winW": 700, "winH": 500})");
}

TEST_F (WindowFixture, TestModeNeitherReadsNorWritesTheFile)
{
    saveWindowSize (windowSizeFile(), 900, 640);

    {
        // The third argument switches test mode on, so the stored 900 x 640 is ignored in favour
        // of the default.
        MainWindow window ("Quorvella Test Harness", {}, true, false, console);
        EXPECT_EQ (window.getWidth(), 1060);
        EXPECT_EQ (window.getHeight(), 750);

        window.setSize (800, 600);
        // In test mode a resize does not even start the wait. The file is compared after the scope
        // so that closing and destruction are both covered.
        EXPECT_FALSE (window.isSizeSettling());
        window.closeButtonPressed();
    }

    EXPECT_EQ (storedSize(), R"({"winW": 900, "winH": 640})");
}

} // namespace quorvella
