/*
 * Builds the main window around the harness component and keeps its size on disk. Each resize
 * restarts a timer whose single callback writes the size; closing and destruction write it at
 * once. saveCurrentSize holds the test-mode guard for all three paths.
 */
#include "MainWindow.h"

#include "WindowSizeFile.h"
#include "ui/SynthHarnessComponent.h"

namespace quorvella
{

namespace
{
    constexpr juce::uint32 backgroundColour = 0xff1a1a22;
    constexpr int minimiseDelayMs = 6000;
}

MainWindow::MainWindow (const juce::String& windowTitle, const juce::String& screenshotPath, bool isTestMode, bool minimized,
                        ConsoleOutput& console)
    : DocumentWindow (windowTitle, juce::Colour (backgroundColour), DocumentWindow::allButtons, true),
      harnessComponent (new SynthHarnessComponent (screenshotPath, isTestMode, console)),
      testMode (isTestMode)
{
    setUsingNativeTitleBar (true);
    // The window takes ownership and deletes the component, so harnessComponent must not be
    // deleted elsewhere. Passing true fits the window to the content first; the size set below
    // then replaces that.
    setContentOwned (harnessComponent, true);
    setResizable (true, true);

    const auto size = testMode ? WindowSize() : loadWindowSize (windowSizeFile());
    centreWithSize (size.width, size.height);
    setVisible (true);

    if (minimized)
    {
        // The window may be gone before the delay ends; the SafePointer is then null and the
        // callback does nothing.
        juce::Timer::callAfterDelay (minimiseDelayMs, [window = juce::Component::SafePointer<MainWindow> (this)]
        {
            if (window != nullptr)
                window->setMinimised (true);
        });
    }
}

MainWindow::~MainWindow()
{
    // A store still waiting is dropped here, as the next line writes the current size anyway.
    stopTimer();
    saveCurrentSize();
}

void MainWindow::resized()
{
    DocumentWindow::resized();

    // Starting a running timer begins its interval again, so a drag causes one write: resizes at
    // 0, 150 and 300 ms are stored at about 500 ms.
    if (! testMode)
        startTimer (storeDelayMs);
}

bool MainWindow::isSizeSettling() const
{
    return isTimerRunning();
}

void MainWindow::timerCallback()
{
    // The timer would otherwise repeat every 200 ms, and isSizeSettling would stay true.
    stopTimer();
    saveCurrentSize();
}

void MainWindow::closeButtonPressed()
{
    saveCurrentSize();

    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

void MainWindow::saveCurrentSize()
{
    if (! testMode)
        saveWindowSize (windowSizeFile(), getWidth(), getHeight());
}

} // namespace quorvella
