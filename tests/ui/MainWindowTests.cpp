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
            juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
        }

        juce::String storedSize() const
        {
            return windowSizeFile().loadFileAsString();
        }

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
    ASSERT_NE (window.harnessComponent, nullptr);
    EXPECT_EQ (window.getContentComponent(), static_cast<juce::Component*> (window.harnessComponent));
}

TEST_F (WindowFixture, StoredSizeIsUsedAndChangesAreWrittenOnceSettled)
{
    saveWindowSize (windowSizeFile(), 900, 640);

    MainWindow window ("Quorvella Test Harness", {}, false, false, console);
    EXPECT_EQ (window.getWidth(), 900);
    EXPECT_EQ (window.getHeight(), 640);

    window.setSize (800, 600);
    pump (50);
    window.setSize (820, 610);
    pump (100);
    EXPECT_EQ (storedSize(), R"({"winW": 900, "winH": 640})") << "not yet: 200 ms after the last change";

    pump (250);
    EXPECT_EQ (storedSize(), R"({"winW": 820, "winH": 610})");

    window.setSize (150, 600);
    pump (300);
    EXPECT_EQ (storedSize(), R"({"winW": 820, "winH": 610})") << "a collapsed window is not stored";
}

TEST_F (WindowFixture, ClosingAndDestructionStoreTheSize)
{
    {
        MainWindow window ("Quorvella Test Harness", {}, false, false, console);
        window.setSize (700, 500);
        window.closeButtonPressed();
        EXPECT_EQ (storedSize(), R"({"winW": 700, "winH": 500})");

        windowSizeFile().deleteFile();
    }

    EXPECT_EQ (storedSize(), R"({"winW": 700, "winH": 500})");
}

TEST_F (WindowFixture, TestModeNeitherReadsNorWritesTheFile)
{
    saveWindowSize (windowSizeFile(), 900, 640);

    {
        MainWindow window ("Quorvella Test Harness", {}, true, false, console);
        EXPECT_EQ (window.getWidth(), 1060);
        EXPECT_EQ (window.getHeight(), 750);

        window.setSize (800, 600);
        pump (300);
        window.closeButtonPressed();
    }

    EXPECT_EQ (storedSize(), R"({"winW": 900, "winH": 640})");
}

} // namespace quorvella
